#include "util/ascii.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tessaline::util {
namespace {

constexpr std::size_t kBlock = 16;

// The index of the first byte from `from` on, among the kBlock bytes at p,
// that is not printable ASCII; kBlock when there is none. With the vector
// extension of GCC and Clang this is a handful of instructions; elsewhere a
// byte loop.
std::size_t FirstOddByte(const unsigned char* p, std::size_t from) {
#if defined(__GNUC__) || defined(__clang__)
  using Bytes = signed char __attribute__((vector_size(kBlock)));
  using Words = std::uint64_t __attribute__((vector_size(kBlock)));
  constexpr Bytes kIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  Bytes x;
  std::memcpy(&x, p, sizeof x);
  // Bytes from 0x80 are negative, so one comparison finds them and the
  // controls below the blank. Each odd byte becomes 0xFF.
  const Bytes odd = ((x < 0x20) | (x == 0x7F)) & (kIndex >= static_cast<signed char>(from));
  const auto words = reinterpret_cast<Words>(odd);
  const auto first_in = [](std::uint64_t word) -> std::size_t {
    if constexpr (std::endian::native == std::endian::little) {
      return static_cast<std::size_t>(std::countr_zero(word)) / 8;
    } else {
      return static_cast<std::size_t>(std::countl_zero(word)) / 8;
    }
  };
  if (words[0] != 0) return first_in(words[0]);
  if (words[1] != 0) return 8 + first_in(words[1]);
  return kBlock;
#else
  std::size_t k = from;
  while (k < kBlock && IsPrintableAsciiByte(p[k])) ++k;
  return k;
#endif
}

}  // namespace

// Checked a block at a time; the last, partial block is checked as the
// text's last kBlock bytes, ignoring those before `from`.
std::size_t EndOfPrintableAscii(const unsigned char* p, std::size_t from, std::size_t size) {
  std::size_t i = from;
  if (size < kBlock) {
    while (i < size && IsPrintableAsciiByte(p[i])) ++i;
    return i;
  }
  for (; size - i >= kBlock; i += kBlock) {
    const std::size_t k = FirstOddByte(p + i, 0);
    if (k != kBlock) return i + k;
  }
  if (i == size) return size;
  const std::size_t last = size - kBlock;
  return last + FirstOddByte(p + last, i - last);
}

bool IsPrintableAscii(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  return EndOfPrintableAscii(p, 0, text.size()) == text.size();
}

std::string AsciiLowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimAscii(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return text.substr(0, 0);
  return TrimAsciiEnd(text.substr(first), blanks);
}

std::string_view TrimAsciiEnd(std::string_view text, std::string_view blanks) {
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

}  // namespace tessaline::util
