/*
 * Holds the notify hooks in one function-local static; each set replaces them whole.
 */
#include "launcher/transfer/http_notify.h"

namespace {
HttpNotifyHooks& Hooks() {
  static HttpNotifyHooks hooks;
  return hooks;
}
}  // namespace

void SetHttpNotifyHooks(HttpNotifyHooks hooks) { Hooks() = std::move(hooks); }
const HttpNotifyHooks& GetHttpNotifyHooks() { return Hooks(); }
