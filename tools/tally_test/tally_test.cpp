// "doAdd": appends the report line and a line feed to the file named by the
// environment variable TALLY_OUTPUT; one write per line, and one caller at a
// time, so lines from several threads stay whole and none is lost (the C
// library's append mode on Windows seeks to the end and then writes, which
// two threads can do at once). Returns the bytes written, -1 on failure.
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#ifdef _WIN32
#define TALLY_EXPORT __declspec(dllexport)
#else
#define TALLY_EXPORT __attribute__((visibility("default")))
#endif

extern "C" TALLY_EXPORT int doAdd(const char* line) {
  static std::mutex appending;
  const std::lock_guard<std::mutex> lock(appending);
  const char* output = std::getenv("TALLY_OUTPUT");
  if (!output || !line) return -1;
  std::FILE* file = std::fopen(output, "ab");
  if (!file) return -1;
  std::string record = std::string(line) + "\n";
  // Unbuffered: the record reaches the file in one append.
  std::setvbuf(file, nullptr, _IONBF, 0);
  size_t n = std::fwrite(record.data(), 1, record.size(), file);
  std::fclose(file);
  return n == record.size() ? static_cast<int>(n) : -1;
}
