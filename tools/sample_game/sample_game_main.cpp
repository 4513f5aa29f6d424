// The sample game: started by the launcher (as "Game.exe", in the launcher's
// folder), it prints the version it finds in its resource packs, the client
// version it was installed at, and every pack entry with its size and MD5,
// so a player or a test sees what the update left behind. The same text goes
// to the file named by SAMPLE_GAME_OUTPUT when that is set.
// Exit status: 0 when every entry inflates and the version entry is there.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "tools/sample_game/game_contents.h"

namespace {

std::string Report(const GameContents& contents, int argc, char** argv) {
  std::string text = "Tarn sample game, version " + contents.version + "\n";
  text += "installed client version " + contents.clientVersion + "\n";
  text += "started with:";
  for (int i = 1; i < argc; ++i) text += std::string(" ") + argv[i];
  text += "\n";
  for (const GameEntry& entry : contents.entries) {
    text += "entry " + entry.pack + " " + (entry.md5.empty() ? "-" : entry.md5) + " " +
            std::to_string(entry.size) + " " + platform::text::AnsiToUtf8(entry.name) + "\n";
  }
  for (const std::string& problem : contents.problems)
    text += "problem " + platform::text::AnsiToUtf8(problem) + "\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const GameContents contents = ReadGameContents();
  const std::string text = Report(contents, argc, argv);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  if (const char* output = std::getenv("SAMPLE_GAME_OUTPUT"); output && *output) {
    // Written whole, then renamed, so a reader never sees half of it.
    const std::string temporary = std::string(output) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (!file || std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), output) != 0) {
      std::fprintf(stderr, "sample_game: cannot write %s\n", output);
      return 1;
    }
  }
  return contents.problems.empty() ? 0 : 1;
}
