#include "table/line_sink.h"

#include <unistd.h>

#include <cerrno>

namespace tessaline::table {

void FdSink::Write(std::string_view line) {
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // write errors are deliberately not reported
    }
    if (written == 0) return;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void MemorySink::Write(std::string_view line) {
  text_.append(line);
  ++writes_;
}

void MemorySink::Clear() {
  text_.clear();
  writes_ = 0;
}

}  // namespace tessaline::table
