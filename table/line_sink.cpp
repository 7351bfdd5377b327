#include "table/line_sink.h"

#include "util/fd.h"

namespace tessaline::table {

void FdSink::Write(std::string_view line) {
  // A failed write is deliberately not reported: the caller cannot act on it.
  util::WriteAll(fd_, line);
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
