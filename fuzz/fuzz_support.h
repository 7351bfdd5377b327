#ifndef TESSALINE_FUZZ_FUZZ_SUPPORT_H_
#define TESSALINE_FUZZ_FUZZ_SUPPORT_H_

// Helpers shared by the fuzz targets; they use nothing of the program, so a
// fault in the program cannot hide behind them.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tessaline::fuzz {

// Length of the well-formed UTF-8 sequence at text[pos], or 0 when the byte
// there starts none (stray continuation, overlong form, surrogate, value above
// U+10FFFF, sequence cut short). `cp` receives the code point.
inline std::size_t WellFormedLength(std::string_view text, std::size_t pos, char32_t& cp) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(pos);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  std::size_t length = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned next = byte(pos + i);
    if (next < (i == 1 ? low : 0x80u) || next > (i == 1 ? high : 0xBFu)) return 0;
    cp = (cp << 6) | (next & 0x3Fu);
  }
  return length;
}

inline bool IsValidUtf8(std::string_view text) {
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = WellFormedLength(text, pos, cp);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

// Reports a broken invariant and stops, so libFuzzer records the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}

inline void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

}  // namespace tessaline::fuzz

#endif  // TESSALINE_FUZZ_FUZZ_SUPPORT_H_
