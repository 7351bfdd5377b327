#ifndef TESSALINE_TABLE_LINE_SINK_H_
#define TESSALINE_TABLE_LINE_SINK_H_

#include <string_view>

namespace tessaline::table {

// What reached a sink of the lines handed to it.
enum class Delivery {
  kWhole,     // every line
  kCutShort,  // the lines up to one the sink lost for good, and none after it
};

// Where the table's lines go. Each call hands over one complete line,
// line feed included.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // False when the line was lost for good: the reader has gone or the output
  // can take nothing more, so no later line can reach it either.
  [[nodiscard]] virtual bool Write(std::string_view line) = 0;
};

// Writes each line whole to a file descriptor (util::WriteAll). An
// interruption, a partial write or a full non-blocking descriptor is waited
// out and is no failure; any other error of the write (a closed pipe, a full
// disk, a descriptor that is not open) loses the line for good. Allocates
// nothing.
class FdSink final : public LineSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool Write(std::string_view line) override;

 private:
  int fd_;
};

}  // namespace tessaline::table

#endif  // TESSALINE_TABLE_LINE_SINK_H_
