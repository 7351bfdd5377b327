#ifndef TESSALINE_TABLE_WIDTH_ESCAPE_SEQUENCES_H_
#define TESSALINE_TABLE_WIDTH_ESCAPE_SEQUENCES_H_

#include <cstddef>
#include <string_view>

namespace tessaline::width {

// Hands out the bytes of a text that are not part of a complete terminal
// escape sequence, a piece at a time, so that measuring needs no copy of the
// text. Two kinds of sequence are dropped: a control sequence (ESC '[',
// parameter bytes 0x30..0x3F, intermediate bytes 0x20..0x2F, one final byte
// 0x40..0x7E) and an operating system command (ESC ']', then the shortest run
// without a line feed that is followed by BEL or ESC '\', and that
// terminator). Sequences are found from the left and do not overlap; an ESC
// that starts no complete one is kept. Every byte is looked at a bounded
// number of times, so a text takes time in proportion to its length whatever
// it holds. `text` must outlive the remover.
class EscapeRemover {
 public:
  // How a tab is read. kAsBlanks reads the text as if each tab were the
  // blanks it expands to (AppendExpandingTabs): blanks are intermediate
  // bytes, so a tab inside a control sequence no longer ends it. Nothing else
  // tells a tab from blanks here: an operating system command takes in both.
  // A tab that is kept is handed out as the one byte it is either way.
  enum class Tabs { kAsTabs, kAsBlanks };

  explicit EscapeRemover(std::string_view text, Tabs tabs = Tabs::kAsTabs)
      : text_(reinterpret_cast<const unsigned char*>(text.data())),
        size_(text.size()),
        tabs_(tabs) {}

  // Copies up to `room` kept bytes to `out`; fewer only when the text ends.
  std::size_t Take(unsigned char* out, std::size_t room);

  // Whether every kept byte has been taken.
  bool done() const { return next_ == size_; }

 private:
  // Length of the control sequence or operating system command that starts
  // with the ESC at `start`; 0 when no complete one starts there.
  std::size_t EscapeLength(std::size_t start);
  bool IsIntermediate(unsigned char byte) const;

  const unsigned char* text_;
  std::size_t size_;
  Tabs tabs_;
  std::size_t next_ = 0;
  // An ESC ']' before this offset starts no complete command.
  std::size_t unterminated_until_ = 0;
};

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_ESCAPE_SEQUENCES_H_
