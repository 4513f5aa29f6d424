/*
 * Turns an adapter's hardware address bytes into dash-joined hex text, and copies the text of the
 * first adapter that is up and not loopback into a caller's fixed buffer, querying the platform's
 * adapter list on each call.
 */
#include "common/adapter_address.h"

#include <cstdio>
#include <cstring>

std::string FormatAdapterAddress(const std::vector<uint8_t>& bytes) {
  constexpr size_t kMaxBytes = 8;
  std::string text;
  for (size_t i = 0; i < bytes.size() && i < kMaxBytes; ++i) {
    char piece[4];
    std::snprintf(piece, sizeof piece, "%02x-", bytes[i]);
    text += piece;
  }
  // Drops the trailing dash; an empty byte list gives empty text.
  if (text.size() > 1) text.pop_back();
  return text;
}

std::string FirstAdapterAddressText(const std::vector<platform::NetworkAdapter>& adapters) {
  for (const platform::NetworkAdapter& adapter : adapters) {
    if (!adapter.loopback && adapter.up) return FormatAdapterAddress(adapter.address);
  }
  return {};
}

bool GetFirstMacAddress(char* buffer, size_t capacity) {
  std::vector<platform::NetworkAdapter> adapters;
  if (!buffer || capacity == 0 || !platform::QueryNetworkAdapters(adapters)) return false;
  std::string text = FirstAdapterAddressText(adapters);
  // Keeps room for the terminator: capacity 10 with 17 characters copies 9. No matching adapter
  // writes empty text and still returns true.
  size_t length = text.size() < capacity ? text.size() : capacity - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return true;
}
