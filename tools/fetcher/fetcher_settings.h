// The settings file beside the program, "Fetcher.ini", section "[Download]":
//   SpeedLimit=<KiB per second over all transfers>     (default 0: none)
//   MinSpeed=<bytes per second>, MinSpeedTime=<seconds>: a transfer slower
//     than MinSpeed for MinSpeedTime is given up on (default 1024, 60)
//   FileTime=<seconds>, FileTimeRate=<bytes per second>: a file may take
//     FileTime plus its size at FileTimeRate (default 600, 1024)
// An absent file, section or key keeps the default.
#pragma once

#include <cstdint>
#include <string>

#include "tools/fetcher/transfer_bounds.h"

inline constexpr char kSettingsFileName[] = "Fetcher.ini";

struct FetcherSettings {
  uint64_t speedLimitKiB = 0;  // KiB per second, 0 unlimited
  TransferPace pace;
};

// Reads the settings from the text of the file. A value that is not a plain
// decimal number (or is 0 where a pace needs more) keeps the default, and
// `note` tells why.
FetcherSettings ParseFetcherSettings(const std::string& text, std::string* note);
