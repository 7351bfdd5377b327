#include "table/width/text_width.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "table/width/escape_sequences.h"
#include "table/width/tab_width.h"
#include "table/width/unicode_widths.h"
#include "table/width/width_cache.h"
#include "table/width/width_settings.h"
#include "util/ascii.h"

namespace tessaline::width {
namespace {

constexpr std::size_t kWidthCacheCapacity = 8192;
static_assert(kWidthCacheCapacity <= WidthCache::kMaxCapacity);

// A text longer than this is measured afresh every time instead of being
// kept in WidthCache. Measuring it takes time in proportion to its length,
// as hashing and comparing it for a lookup would, while keeping it copies
// it: 8192 texts of megabytes from a hostile answer would be kept for
// nothing. Cells of real tables are a few dozen bytes.
constexpr std::size_t kMaxCachedTextBytes = 1024;

constexpr unsigned char kEscape = 0x1B;
// U+2500..U+257F in UTF-8: E2 94 80 .. E2 95 BF.
constexpr unsigned char kBoxDrawingLead = 0xE2;
constexpr unsigned char kBoxDrawingSecondFirst = 0x94;
constexpr unsigned char kBoxDrawingSecondLast = 0x95;

// Both settings in one word, so a reader never sees half of an update.
constexpr unsigned kWideAmbiguousBit = 1;
constexpr unsigned kNarrowBoxDrawingBit = 2;
std::atomic<unsigned> settings_bits{0};

// The process's cache, with a key of its own, made when start-up applies the
// width settings (InitializeWidth). Without memory for it, it holds nothing,
// and every text is measured afresh: no failure, widths are only measured
// more often.
WidthCache& Cache() {
  static WidthCache cache(kWidthCacheCapacity);
  return cache;
}

WidthSettings LoadSettings() {
  const unsigned bits = settings_bits.load(std::memory_order_acquire);
  return WidthSettings{(bits & kWideAmbiguousBit) != 0, (bits & kNarrowBoxDrawingBit) != 0};
}

std::size_t AsciiWidth(unsigned char c) {
  if (c == static_cast<unsigned char>(kTab)) return static_cast<std::size_t>(TabColumns());
  return util::IsPrintableAsciiByte(c) ? 1 : 0;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Adds up the columns of a UTF-8 text without escape sequences. Each byte
// that does not start a well-formed sequence counts as U+FFFD, one column.
class Measurer {
 public:
  explicit Measurer(WidthSettings settings)
      : ambiguous_columns_(settings.wide_ambiguous ? 2 : 1),
        narrow_box_drawing_(settings.narrow_box_drawing),
        uniform_columns_(UniformColumns(settings.wide_ambiguous)) {}

  // What Measure does on meeting an ESC: stop, because escape sequences must
  // be removed before measuring, or count it as the control character it is.
  enum class OnEscape { kStop, kCount };
  // Whether the bytes given are the whole text, or a piece that more bytes
  // follow; a sequence cut off by the end of a piece is then left unmeasured.
  enum class Piece { kLast, kMoreFollow };

  struct Measured {
    std::size_t used;   // bytes measured
    std::size_t width;  // their columns
  };

  // The columns of p[0..n), or of its first bytes when it stops before an ESC
  // (OnEscape::kStop) or before a sequence cut off by the end of the piece
  // (Piece::kMoreFollow).
  Measured Measure(const unsigned char* p, std::size_t n, OnEscape on_escape, Piece piece) const {
    std::size_t width = 0;
    std::size_t i = 0;
    while (i < n) {
      if (p[i] < 0x80) {
        const std::size_t end = util::EndOfPrintableAscii(p, i, n);
        width += end - i;
        i = end;
        if (i == n || p[i] >= 0x80) continue;
        if (p[i] == kEscape && on_escape == OnEscape::kStop) return {i, width};
        width += AsciiWidth(p[i]);
        ++i;
        continue;
      }
      const std::size_t run = MeasureUniformRun(p + i, n - i, width);
      if (run != 0) {
        i += run;
        continue;
      }
      if (piece == Piece::kMoreFollow && n - i < SequenceLength(p[i])) return {i, width};
      i += MeasureSequence(p + i, n - i, width);
    }
    return {n, width};
  }

 private:
  // Measures the sequence at p (lead byte >= 0x80, `left` bytes available)
  // into `width`; returns the number of bytes it used. It validates the
  // UTF-8 itself rather than through util's decoder: the width table is
  // indexed by the very bytes being checked, so no code point is assembled.
  std::size_t MeasureSequence(const unsigned char* p, std::size_t left, std::size_t& width) const {
    const unsigned char lead = p[0];
    if (lead >= 0xC2 && lead <= 0xDF) {
      if (left < 2 || !IsContinuation(p[1])) return Malformed(width);
      width += Columns(unicode::LeafClass(unicode::kTwoByteLeaf[lead & 0x1F], p[1]));
      return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
      // E0 needs A0..BF (no overlong form), ED needs 80..9F (no surrogate).
      const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
      if (left < 3 || p[1] < low || p[1] > high || !IsContinuation(p[2])) {
        return Malformed(width);
      }
      const std::uint16_t leaf = unicode::kThreeByteLeaf[lead & 0x0F][p[1] & 0x3F];
      const unsigned cls = unicode::LeafClass(leaf, p[2]);
      width += cls == unicode::kAmbiguous && IsBoxDrawing(lead, p[1]) ? 1 : Columns(cls);
      return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
      // F0 needs 90..BF (no overlong form), F4 needs 80..8F (<= U+10FFFF).
      const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
      if (left < 4 || p[1] < low || p[1] > high || !IsContinuation(p[2]) || !IsContinuation(p[3])) {
        return Malformed(width);
      }
      const std::uint16_t row = unicode::kFourByteRow[lead & 0x07][p[1] & 0x3F];
      width += Columns(unicode::LeafClass(unicode::kRows[row][p[2] & 0x3F], p[3]));
      return 4;
    }
    return Malformed(width);
  }

  // Han and Hangul text: measures the run of well-formed three-byte
  // sequences at p whose lead byte alone fixes the columns, two characters
  // per step where the byte order allows; returns the bytes it used. Leads
  // E0 and ED are never uniform, so the second byte needs no range check,
  // and neither is E2, so the box drawing rule needs no check either.
  std::size_t MeasureUniformRun(const unsigned char* p, std::size_t left,
                                std::size_t& width) const {
    std::size_t used = 0;
    if constexpr (std::endian::native == std::endian::little) {
      constexpr std::uint64_t kPairMask = 0xC0C0F0C0C0F0u;
      constexpr std::uint64_t kPairBits = 0x8080E08080E0u;
      while (left - used >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p + used, sizeof x);
        if ((x & kPairMask) != kPairBits) break;
        const int first = uniform_columns_[p[used] & 0x0F];
        const int second = uniform_columns_[p[used + 3] & 0x0F];
        if ((first | second) < 0) break;
        width += static_cast<std::size_t>(first + second);
        used += 6;
      }
    }
    while (left - used >= 3) {
      const unsigned char* q = p + used;
      if ((q[0] & 0xF0) != 0xE0 || !IsContinuation(q[1]) || !IsContinuation(q[2])) {
        break;
      }
      const int columns = uniform_columns_[q[0] & 0x0F];
      if (columns < 0) break;
      width += static_cast<std::size_t>(columns);
      used += 3;
    }
    return used;
  }

  // The bytes a sequence with this lead byte takes when it is well formed.
  static std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
  }

  static std::size_t Malformed(std::size_t& width) {
    width += 1;
    return 1;
  }

  bool IsBoxDrawing(unsigned char lead, unsigned char second) const {
    return narrow_box_drawing_ && lead == kBoxDrawingLead && second >= kBoxDrawingSecondFirst &&
           second <= kBoxDrawingSecondLast;
  }

  std::size_t Columns(unsigned cls) const {
    return cls == unicode::kAmbiguous ? ambiguous_columns_ : cls;
  }

  // Columns of each three-byte lead & 0x0F whose code points share a class;
  // -1 for the others. Built once per value of WideAmbiguous.
  using LeadColumns = std::array<int, 16>;
  static const LeadColumns& UniformColumns(bool wide_ambiguous) {
    static const std::array<LeadColumns, 2> tables = {BuildUniformColumns(1),
                                                      BuildUniformColumns(2)};
    return tables[wide_ambiguous ? 1 : 0];
  }
  static LeadColumns BuildUniformColumns(int ambiguous_columns) {
    LeadColumns columns{};
    for (std::size_t lead = 0; lead < columns.size(); ++lead) {
      const unsigned cls = unicode::kThreeByteUniform[lead];
      columns[lead] = cls == unicode::kMixed       ? -1
                      : cls == unicode::kAmbiguous ? ambiguous_columns
                                                   : static_cast<int>(cls);
    }
    return columns;
  }

  std::size_t ambiguous_columns_;
  bool narrow_box_drawing_;
  const LeadColumns& uniform_columns_;
};

// Kept bytes measured at a time when a text holds escape sequences.
constexpr std::size_t kPieceBytes = 4096;

std::size_t MeasureText(std::string_view text, WidthSettings settings,
                        EscapeRemover::Tabs tabs = EscapeRemover::Tabs::kAsTabs) {
  const Measurer measurer(settings);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const Measurer::Measured whole =
      measurer.Measure(bytes, text.size(), Measurer::OnEscape::kStop, Measurer::Piece::kLast);
  if (whole.used == text.size()) return whole.width;
  // Removing a sequence may join bytes on either side of it into one
  // character, so the text is measured again from its start, on the kept
  // bytes only. A piece ends where the kept bytes fill the buffer; a sequence
  // cut off there moves to the front of the next piece.
  std::size_t width = 0;
  EscapeRemover remover(text, tabs);
  unsigned char piece[kPieceBytes];
  std::size_t filled = 0;
  for (;;) {
    filled += remover.Take(piece + filled, kPieceBytes - filled);
    const bool last = remover.done();
    const Measurer::Measured measured =
        measurer.Measure(piece, filled, Measurer::OnEscape::kCount,
                         last ? Measurer::Piece::kLast : Measurer::Piece::kMoreFollow);
    width += measured.width;
    if (last) return width;
    std::memmove(piece, piece + measured.used, filled - measured.used);
    filled -= measured.used;
  }
}

}  // namespace

void ApplyWidthSettings(WidthSettings settings) {
  const unsigned bits = (settings.wide_ambiguous ? kWideAmbiguousBit : 0u) |
                        (settings.narrow_box_drawing ? kNarrowBoxDrawingBit : 0u);
  settings_bits.store(bits, std::memory_order_release);
  Cache().Clear();
}

void InitializeWidth() { ApplyWidthSettings(DecideWidthSettings(util::RealEnvironment)); }

std::size_t TextWidth(std::string_view text) {
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) {
    return AsciiWidth(static_cast<unsigned char>(text[0]));
  }
  // Printable ASCII (prices, codes, dates) measures its length. Counting is
  // cheaper than a cache lookup, and far cheaper than a miss that evicts, so
  // such texts do not go through WidthCache; no width changes by it.
  if (util::IsPrintableAscii(text)) return text.size();
  const WidthSettings settings = LoadSettings();
  if (text.size() > kMaxCachedTextBytes) return MeasureText(text, settings);
  return Cache().FindOrMeasure(WidthCache::Key(settings.wide_ambiguous, text),
                               [text, settings] { return MeasureText(text, settings); });
}

std::size_t ExpandedWidth(std::string_view text) {
  // Without an ESC a tab measures what its blanks would; without a tab there
  // is nothing to expand.
  const bool escaped = text.find(static_cast<char>(kEscape)) != std::string_view::npos;
  if (!escaped || text.find(kTab) == std::string_view::npos) return TextWidth(text);
  // Not kept in WidthCache, whose key is the text as TextWidth reads it.
  return MeasureText(text, LoadSettings(), EscapeRemover::Tabs::kAsBlanks);
}

}  // namespace tessaline::width
