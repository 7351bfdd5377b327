#ifndef TESSALINE_TABLE_LINE_SINK_H_
#define TESSALINE_TABLE_LINE_SINK_H_

#include <string>
#include <string_view>

namespace tessaline::table {

// Where the table's lines go. Each call hands over one complete line,
// line feed included.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Write(std::string_view line) = 0;
};

// Writes each line whole to a file descriptor (util::WriteAll: on after an
// interruption, a partial write or a full non-blocking descriptor). Errors are
// ignored: the caller cannot act on them. Allocates nothing.
class FdSink final : public LineSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void Write(std::string_view line) override;

 private:
  int fd_;
};

// Collects the lines in memory, for tests and benchmarks.
class MemorySink final : public LineSink {
 public:
  void Write(std::string_view line) override;
  const std::string& text() const { return text_; }
  int writes() const { return writes_; }
  // Empties the text but keeps its buffer, so repeated use allocates nothing.
  void Clear();
  void Reserve(std::size_t bytes) { text_.reserve(bytes); }

 private:
  std::string text_;
  int writes_ = 0;
};

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_LINE_SINK_H_
