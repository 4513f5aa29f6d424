/*
 * Gives the same interface over the project's CMd5: ready starts true, and FinalHex hands out
 * CMd5's hex once, after which every call does nothing.
 */
#include "common/md5.h"
#include "tools/bulk_md5/bulk_md5.h"

struct BulkMd5::State {
  CMd5 md5;
  bool ready = true;
};

BulkMd5::BulkMd5() : state_(std::make_unique<State>()) {}

BulkMd5::~BulkMd5() = default;

bool BulkMd5::Ready() const { return state_->ready; }

void BulkMd5::Update(const void* data, size_t size) {
  if (state_->ready) state_->md5.Update(data, size);
}

std::string BulkMd5::FinalHex() {
  if (!state_->ready) return {};
  state_->ready = false;
  return state_->md5.FinalHex();
}
