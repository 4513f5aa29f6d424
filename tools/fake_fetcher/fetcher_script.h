// The script of the fake downloader: what it answers to each message.
//
//   # comment
//   target class NAME | target title TEXT   the window the actions address
//                                           (default: class VESK_LAUNCHER_TARN)
//   start                                   actions run once at start-up
//   on MESSAGE                              actions run after MESSAGE arrives
//   result N                                the answer to MESSAGE (default 0)
//   post MESSAGE WPARAM LPARAM
//   send MESSAGE WPARAM LPARAM
//   copydata KIND text NAME                 a zero-terminated file name
//   copydata KIND progress DONE SPEED RECEIVED [nospeed]   a progress record
//   copydata KIND hex BYTES
//   copy FROM TO                            copies a file (working-folder paths)
//   sleep MS
//   exit CODE                               ends the program
// Numbers are decimal or 0x hexadecimal. WM_CLOSE ends the program unless the
// script handles it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ScriptAction {
  std::string verb;                // post, send, copydata, copy, sleep, exit
  std::vector<std::string> words;  // the rest of the line
  int line = 0;
};

struct ScriptHandler {
  int64_t result = 0;
  std::vector<ScriptAction> actions;
};

struct FetcherScript {
  bool targetByClass = true;
  std::string target = "VESK_LAUNCHER_TARN";
  std::vector<ScriptAction> start;
  std::map<uint32_t, ScriptHandler> handlers;
};

// False with a message naming the line when the script cannot be read.
bool ParseFetcherScript(const std::string& text, FetcherScript& script, std::string& error);
bool ParseNumber(const std::string& word, int64_t& value);
// The 276-byte progress record of FM_FILE_PROGRESS and FM_BYTES.
std::string ProgressRecord(uint32_t done, uint32_t speed, int32_t received, bool noSpeed);
