#ifndef TESSALINE_TESTS_SUPPORT_TABLE_SUPPORT_H_
#define TESSALINE_TESTS_SUPPORT_TABLE_SUPPORT_H_

// What the table tests, benchmarks and fuzz target share. Header only, so
// that the fuzz build, which makes no test libraries, can use it too.

#include <cstddef>
#include <string>
#include <string_view>

#include "table/line_sink.h"
#include "table/table.h"

namespace tessaline::testing {

// Collects the lines in memory; never loses one.
class MemorySink final : public table::LineSink {
 public:
  bool Write(std::string_view line) override {
    text_.append(line);
    ++writes_;
    return true;
  }
  const std::string& text() const { return text_; }
  int writes() const { return writes_; }
  // Empties the text but keeps its buffer, so repeated use allocates nothing.
  void Clear() {
    text_.clear();
    writes_ = 0;
  }
  void Reserve(std::size_t bytes) { text_.reserve(bytes); }

 private:
  std::string text_;
  int writes_ = 0;
};

// Prepares the table, then draws it; returns what Draw returns.
inline table::Delivery Render(table::Table& table) {
  table.Prepare();
  return table.Draw();
}

}  // namespace tessaline::testing

#endif  // TESSALINE_TESTS_SUPPORT_TABLE_SUPPORT_H_
