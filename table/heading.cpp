/*
 * Rewrites a heading as separate upper-case words, working on decoded code points so that indexes
 * never fall inside a character. Well-formed text is cut into runs of one letter class, the run
 * boundaries are adjusted, and the kept runs are joined with blanks; malformed text skips those
 * steps. Both paths then share the replacing of "_" and ".", the trimming and the upper-casing,
 * which comes last because the splitting depends on the original case.
 */
#include "table/heading.h"

#include <algorithm>
#include <vector>

#include "table/unicode_letters.h"
#include "util/ascii.h"
#include "util/code_point_ranges.h"
#include "util/utf8.h"

namespace tessaline::table {
namespace {

std::u32string DecodeAll(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const util::Decoded d = util::DecodeAt(text, pos);
    out += d.code_point;
    pos += d.length;
  }
  return out;
}

// A half-open range of code points; neighbouring runs share their boundary,
// so moving a character from one run to the next moves that boundary.
struct Run {
  std::size_t begin;
  std::size_t end;
};

// The runs cover the text without gaps, and neighbours differ in class: "aB1" gives [0,1), [1,2),
// [2,3). An empty text gives no runs.
std::vector<Run> SplitCaseRuns(const std::u32string& text) {
  std::vector<Run> runs;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 0 || LetterClassOf(text[i]) != LetterClassOf(text[i - 1])) {
      runs.push_back({i, i});
    }
    runs.back().end = i + 1;
  }
  return runs;
}

// The emptiness test comes first because MoveCapitalsToWords can leave a run with no characters,
// whose begin then belongs to the next run.
bool RunBeginsWith(const std::u32string& text, const Run& run, LetterClass letter_class) {
  return run.begin < run.end && LetterClassOf(text[run.begin]) == letter_class;
}

// "PDFLoader" -> "PDF" "Loader": the last capital of an upper-case run belongs
// to the lower-case word that follows it.
void MoveCapitalsToWords(const std::u32string& text, std::vector<Run>& runs) {
  for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
    if (RunBeginsWith(text, runs[k], LetterClass::kUpper) &&
        RunBeginsWith(text, runs[k + 1], LetterClass::kLower)) {
      // "PDFLoader" goes from [0,4) [4,9) to [0,3) [3,9). In "Load" the capital's run becomes
      // empty and is dropped later. The lengthened run now begins with a capital, but the run
      // after it is never lower-case, so no second move follows.
      --runs[k].end;
      runs[k + 1].begin = runs[k].end;
    }
  }
}

bool IsDroppedRun(const std::u32string& text, const Run& run) {
  if (run.begin == run.end) return true;
  // Only a lone "_" is dropped here. A run of two is kept and becomes blanks later, so "a__b" ends
  // with four blanks between its letters.
  if (run.end - run.begin == 1 && text[run.begin] == U'_') return true;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(run.begin),
                     text.begin() + static_cast<std::ptrdiff_t>(run.end), util::IsWhiteSpace);
}

std::u32string JoinKeptRuns(const std::u32string& text, const std::vector<Run>& runs) {
  std::u32string joined;
  for (const Run& run : runs) {
    if (IsDroppedRun(text, run)) continue;
    if (!joined.empty()) joined += U' ';
    joined.append(text, run.begin, run.end - run.begin);
  }
  return joined;
}

bool IsDigitOrBlank(char32_t cp) { return cp == U' ' || util::IsAsciiDigit(cp); }

// A "." survives only between digits or blanks (or the text's ends), as in
// "1.5" written "1 . 5"; the judgement is made on the text after "_" became
// blanks, and one "." being replaced does not change the judgement of another.
void ReplaceUnderscoresAndDots(std::u32string& text) {
  std::replace(text.begin(), text.end(), U'_', U' ');
  // Judging against the copy makes both dots of ".." go; judged in place, the second would see the
  // first's new blank and stay.
  const std::u32string before = text;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != U'.') continue;
    const bool left_ok = i == 0 || IsDigitOrBlank(before[i - 1]);
    const bool right_ok = i + 1 == before.size() || IsDigitOrBlank(before[i + 1]);
    if (!(left_ok && right_ok)) text[i] = U' ';
  }
}

std::u32string TrimCodePoints(const std::u32string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && util::IsWhiteSpace(text[begin])) ++begin;
  while (end > begin && util::IsWhiteSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

std::string FormatHeading(std::string_view text) {
  const std::u32string decoded = DecodeAll(text);
  std::u32string joined = decoded;
  if (util::IsWellFormed(text)) {
    std::vector<Run> runs = SplitCaseRuns(decoded);
    MoveCapitalsToWords(decoded, runs);
    joined = JoinKeptRuns(decoded, runs);
  }
  // Tells a text with nothing kept from one that trimming empties: "_" loses its only run and
  // gives an empty heading, while "__" is kept, turns to blanks and gives a single blank.
  const bool entered_empty = joined.empty();
  ReplaceUnderscoresAndDots(joined);
  std::u32string trimmed = TrimCodePoints(joined);
  if (trimmed.empty() && !entered_empty) trimmed.assign(1, U' ');
  std::string out;
  out.reserve(text.size());
  for (const char32_t cp : trimmed) util::AppendUtf8(SimpleUppercase(cp), out);
  return out;
}

LetterClass LetterClassOf(char32_t cp) {
  if (cp < 0x80) {
    if (util::IsAsciiLower(cp)) return LetterClass::kLower;
    if (util::IsAsciiUpper(cp)) return LetterClass::kUpper;
    if (util::IsAsciiDigit(cp)) return LetterClass::kDigit;
    return LetterClass::kOther;
  }
  const unicode::LetterRange* range =
      util::FindCodePointRange(unicode::kLetterRanges, unicode::kLetterRangeCount, cp);
  return range != nullptr ? range->letter_class : LetterClass::kOther;
}

char32_t SimpleUppercase(char32_t cp) {
  if (cp < 0x80) {
    return cp >= 'a' && cp <= 'z' ? cp - ('a' - 'A') : cp;
  }
  const auto* end = unicode::kUppercase + unicode::kUppercaseCount;
  // The binary search needs the table sorted by `from`. It finds the first entry not below cp,
  // which may be a different character or the end, hence both checks before `to` is used.
  const auto* mapping =
      std::lower_bound(unicode::kUppercase, end, cp,
                       [](const unicode::CaseMapping& m, char32_t c) { return m.from < c; });
  return mapping != end && mapping->from == cp ? mapping->to : cp;
}

}  // namespace tessaline::table
