// "doAdd": appends the report line and a line feed to the file named by the
// environment variable TALLY_OUTPUT; one write per line, so lines from
// several threads stay whole. Returns the bytes written, -1 on failure.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern "C" __attribute__((visibility("default"))) int doAdd(const char* line) {
  const char* output = std::getenv("TALLY_OUTPUT");
  if (!output || !line) return -1;
  int fd = open(output, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  std::string record = std::string(line) + "\n";
  ssize_t n = write(fd, record.data(), record.size());
  close(fd);
  return static_cast<int>(n);
}
