#ifndef TESSALINE_TABLE_WIDTH_LETTERS_H_
#define TESSALINE_TABLE_WIDTH_LETTERS_H_

namespace tessaline::width {

// Letter classes used to split headings into case runs (General_Category).
enum class LetterClass : unsigned char {
  kOther,  // everything else: Han characters, blanks, punctuation, ...
  kLower,  // Ll
  kUpper,  // Lu
  kDigit,  // Nd
};

LetterClass LetterClassOf(char32_t cp);

// The simple (one-to-one) Unicode upper-case mapping; cp itself when it has none.
char32_t SimpleUppercase(char32_t cp);

}  // namespace tessaline::width

#endif  // TESSALINE_TABLE_WIDTH_LETTERS_H_
