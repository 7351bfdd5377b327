#include "table/width/escape_sequences.h"

#include <algorithm>
#include <cstring>

#include "table/width/tab_width.h"

namespace tessaline::width {
namespace {

constexpr unsigned char kBell = 0x07;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kEscape = 0x1B;

}  // namespace

std::size_t EscapeRemover::Take(unsigned char* out, std::size_t room) {
  std::size_t taken = 0;
  while (taken < room && next_ < size_) {
    if (text_[next_] == kEscape) {
      const std::size_t length = EscapeLength(next_);
      if (length != 0) {
        next_ += length;
      } else {
        out[taken++] = kEscape;
        ++next_;
      }
      continue;
    }
    // The bytes up to the next ESC, looked for only as far as they fit.
    const std::size_t span = std::min(size_ - next_, room - taken);
    const void* escape = std::memchr(text_ + next_, kEscape, span);
    const std::size_t count =
        escape == nullptr
            ? span
            : static_cast<std::size_t>(static_cast<const unsigned char*>(escape) - (text_ + next_));
    std::memcpy(out + taken, text_ + next_, count);
    taken += count;
    next_ += count;
  }
  return taken;
}

// The search for the terminator of an operating system command runs at most
// once over any byte: a command that finds none before a line feed (or the
// end) tells that every later one starting before that line feed finds none
// either.
std::size_t EscapeRemover::EscapeLength(std::size_t start) {
  std::size_t i = start + 1;
  if (i >= size_) return 0;
  if (text_[i] == '[') {
    for (++i; i < size_ && text_[i] >= 0x30 && text_[i] <= 0x3F; ++i) {
    }
    for (; i < size_ && IsIntermediate(text_[i]); ++i) {
    }
    if (i < size_ && text_[i] >= 0x40 && text_[i] <= 0x7E) return i + 1 - start;
    return 0;
  }
  if (text_[i] != ']' || start < unterminated_until_) return 0;
  // The shortest run of non-line-feed bytes up to the first terminator.
  for (++i; i < size_ && text_[i] != kLineFeed; ++i) {
    if (text_[i] == kBell) return i + 1 - start;
    if (text_[i] == kEscape && i + 1 < size_ && text_[i + 1] == '\\') return i + 2 - start;
  }
  unterminated_until_ = i;
  return 0;
}

// One tab or many blanks are alike to the control sequence: a run of
// intermediate bytes of any length, which the final byte (never a blank)
// ends.
bool EscapeRemover::IsIntermediate(unsigned char byte) const {
  return (byte >= 0x20 && byte <= 0x2F) ||
         (tabs_ == Tabs::kAsBlanks && byte == static_cast<unsigned char>(kTab));
}

}  // namespace tessaline::width
