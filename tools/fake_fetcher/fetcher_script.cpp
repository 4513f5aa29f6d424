/*
 * Reads a line-based script into start actions and per-message handlers, checking each action's
 * word count and numbers as it goes, and builds the fixed-layout progress record the fake fetcher
 * sends. A '#' starts a comment; "target" names the window to talk to, "start" and "on N" open
 * blocks that the following actions append to, and "result N" sets the answer of the current on
 * block.
 */
#include "tools/fake_fetcher/fetcher_script.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// Little-endian: 0x01020304 at offset 4 fills bytes 4 to 7 with 04 03 02 01.
void PutU32(std::string& record, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

// Base 0 accepts "16", "0x10" and "010" (octal, 8); any trailing character makes it false.
bool ParseNumber(const std::string& word, int64_t& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(word.c_str(), &end, 0);
  return end && *end == '\0';
}

// 276 zero bytes with done at offset 4, the nospeed flag byte at 264, speed at 268 and received at
// 272 as its 32-bit pattern, so -1 becomes ff ff ff ff.
std::string ProgressRecord(uint32_t done, uint32_t speed, int32_t received, bool noSpeed) {
  std::string record(276, '\0');
  PutU32(record, 4, done);
  record[264] = noSpeed ? 1 : 0;
  PutU32(record, 268, speed);
  PutU32(record, 272, static_cast<uint32_t>(received));
  return record;
}

bool ParseFetcherScript(const std::string& text, FetcherScript& script, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::vector<ScriptAction>* current = nullptr;
  ScriptHandler* handler = nullptr;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    const std::string& verb = w[0];
    int64_t value = 0;
    if (verb == "target") {
      if (w.size() < 3 || (w[1] != "class" && w[1] != "title")) return fail("target class|title NAME");
      script.targetByClass = w[1] == "class";
      // The name is cut from the raw line so it may contain spaces; trailing spaces and a carriage
      // return are trimmed.
      size_t at = line.find(w[1]) + w[1].size();
      script.target = line.substr(line.find_first_not_of(" \t", at));
      while (!script.target.empty() && (script.target.back() == ' ' || script.target.back() == '\r')) {
        script.target.pop_back();
      }
    } else if (verb == "start") {
      current = &script.start;
      handler = nullptr;
    } else if (verb == "on") {
      if (w.size() != 2 || !ParseNumber(w[1], value)) return fail("on MESSAGE");
      // A second "on" for the same message reopens its handler, so new actions append to the old
      // ones.
      handler = &script.handlers[static_cast<uint32_t>(value)];
      current = &handler->actions;
    } else if (verb == "result") {
      // A start block clears handler, so result is accepted only inside an on block.
      if (!handler || w.size() != 2 || !ParseNumber(w[1], value)) return fail("result N inside an on block");
      handler->result = value;
    } else {
      if (!current) return fail("action before start or on");
      bool ok = false;
      if (verb == "post" || verb == "send") {
        int64_t a, b, c;
        ok = w.size() == 4 && ParseNumber(w[1], a) && ParseNumber(w[2], b) && ParseNumber(w[3], c);
      } else if (verb == "copydata") {
        // For text and hex, extra words pass the check but only the word after the form is sent;
        // progress needs exactly three values plus an optional "nospeed".
        ok = w.size() >= 4 && ParseNumber(w[1], value) &&
             (w[2] == "text" || w[2] == "hex" ||
              (w[2] == "progress" && (w.size() == 6 || (w.size() == 7 && w[6] == "nospeed"))));
      } else if (verb == "copy") {
        ok = w.size() == 3;
      } else if (verb == "sleep" || verb == "exit") {
        ok = w.size() == 2 && ParseNumber(w[1], value);
      }
      if (!ok) return fail("cannot read \"" + line + "\"");
      // Stored words drop the verb; the line number is kept for the "failed" record.
      current->push_back({verb, std::vector<std::string>(w.begin() + 1, w.end()), number});
    }
  }
  return true;
}
