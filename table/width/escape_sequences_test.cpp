#include "table/width/escape_sequences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaline::width {
namespace {

// All kept bytes of `text`, taken `room` bytes at a time.
std::string Kept(std::string_view text, std::size_t room,
                 EscapeRemover::Tabs tabs = EscapeRemover::Tabs::kAsTabs) {
  EscapeRemover remover(text, tabs);
  std::string kept;
  std::vector<unsigned char> buffer(room);
  while (!remover.done()) {
    const std::size_t taken = remover.Take(buffer.data(), room);
    EXPECT_TRUE(taken == room || remover.done()) << "a short piece before the end";
    kept.append(reinterpret_cast<const char*>(buffer.data()), taken);
  }
  return kept;
}

struct RemovalCase {
  std::string text;
  std::string kept;
};

TEST(EscapeRemoverTest, KeepsWhatNoCompleteSequenceCovers) {
  const RemovalCase cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\x1b[31m美元\x1b[0m", "美元"},
      {"\x1b[1;2 q!", "!"},  // parameters, intermediate, final
      {"\x1b[2~x\x1b[@", "x"},
      {"\x1b[31", "\x1b[31"},  // no final byte
      {"\x1b[2\x7f", "\x1b[2\x7f"},
      {"\x1b]0;title\ax", "x"},
      {"\x1b]0;title\x1b\\x", "x"},
      {"\x1b]0;title", "\x1b]0;title"},  // no terminator
      {"\x1b]0;ti\ntle\a", "\x1b]0;ti\ntle\a"},
      {"\x1b]a\x1b]b\nc\x1b]d\a", "\x1b]a\x1b]b\nc"},
      {"\x1b"
       "c",
       "\x1b"
       "c"},
      {"\x1b", "\x1b"},
      {"a\x1b[0m\x1b[0mb\x1b", "ab\x1b"},
  };
  for (const RemovalCase& c : cases) {
    for (const std::size_t room : {1u, 2u, 3u, 4096u}) {
      EXPECT_EQ(Kept(c.text, room), c.kept) << "room " << room << ", text " << c.text;
    }
  }
}

// Read as the blanks it expands to, a tab is an intermediate byte of a control
// sequence; read as itself, it ends one. Kept tabs come out as tabs.
TEST(EscapeRemoverTest, TabsReadAsBlanksJoinControlSequences) {
  struct TabCase {
    std::string text;
    std::string as_tabs;
    std::string as_blanks;
  };
  const TabCase cases[] = {
      {"\x1b[\tm", "\x1b[\tm", ""},
      {"\x1b[0\t \tqx\t", "\x1b[0\t \tqx\t", "x\t"},
      {"\x1b[\t0m", "\x1b[\t0m", "\x1b[\t0m"},  // no parameter after an intermediate
      {"\t\x1b]0;\t\a\t", "\t\t", "\t\t"},      // commands take in either
  };
  for (const TabCase& c : cases) {
    for (const std::size_t room : {1u, 4096u}) {
      EXPECT_EQ(Kept(c.text, room), c.as_tabs) << "room " << room << ", text " << c.text;
      EXPECT_EQ(Kept(c.text, room, EscapeRemover::Tabs::kAsBlanks), c.as_blanks)
          << "room " << room << ", text " << c.text;
    }
  }
}

}  // namespace
}  // namespace tessaline::width
