#ifndef TESSALINE_QUOTE_PEM_H_
#define TESSALINE_QUOTE_PEM_H_

// PEM text: blocks framed by "-----BEGIN <type>-----" and "-----END <type>-----"
// lines, whose bodies carry bytes in base64.

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaline::quote {

// One block as read from the text. `type` views the text that was read.
struct PemBlock {
  std::string_view type;
  // The body starts with header lines ("Proc-Type: ..."); such a body is not
  // decoded and `bytes` stays empty.
  bool has_headers = false;
  std::string bytes;  // the decoded body
};

// Reads the next block at or after `pos` in `text` and moves `pos` past it;
// false, with `pos` unspecified, when no block is left. Everything outside
// blocks is passed over. A BEGIN line counts only at the start of a line and
// with a matching END line after it; a block whose body is not base64 is
// passed over, and the search goes on right after its BEGIN line (its END
// line may be missing, so that its body ran on into the next block). Line
// ends may be "\r\n". `block` is overwritten, also when false is returned.
bool ReadPemBlock(std::string_view text, std::size_t& pos, PemBlock& block);

// Appends to `out` the bytes of `text` in standard base64 with padding; line
// breaks, blanks and tabs are ignored. Returns false on any other character,
// on data after padding, or when the digits do not fill whole groups of four;
// what `out` then holds is unspecified.
bool DecodeBase64(std::string_view text, std::string& out);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_PEM_H_
