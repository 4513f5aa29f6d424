// The hardware address of the machine's first network adapter, as the launcher
// log and the usage reports show it: "00-1a-2b-3c-4d-5e".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system_info.h"

// Each byte (at most 8) as two lower-case hex digits, joined by "-".
std::string FormatAdapterAddress(const std::vector<uint8_t>& bytes);

// The address text of the first adapter that is up and not the loopback
// link (the target system lists only such adapters); empty when none.
std::string FirstAdapterAddressText(const std::vector<platform::NetworkAdapter>& adapters);

// Writes the address text into buffer (cut to capacity, always terminated);
// false when no adapter list could be read, leaving the buffer unchanged.
bool GetFirstMacAddress(char* buffer, size_t capacity);
