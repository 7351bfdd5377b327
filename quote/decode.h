#ifndef TESSALINE_QUOTE_DECODE_H_
#define TESSALINE_QUOTE_DECODE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quote/records.h"
#include "quote/result.h"

namespace tessaline::quote {

// The answer's envelope; used only inside the quote client.
struct GetLatestBody {
  std::int32_t Code = 0;
  std::string Message;
  QuoteList Data;
};

// More quotations than this in one "data" list fail the decode.
inline constexpr std::size_t kMaxQuotations = 1'000'000;

// Decodes one answer body.
//
// Keys match their field exactly or, failing that, ignoring letter case;
// unknown keys are skipped; the later of two equal keys is decoded over the
// earlier (a later "data" list element by element over the earlier one, ending
// where it ends); null leaves a field as it is, empties "data", and gives an
// empty record inside "data". Escapes are resolved; invalid UTF-8 bytes and
// unpaired surrogate escapes in strings each become U+FFFD.
//
// Errors, complete texts. A syntax error anywhere in the body wins; otherwise
// the first decode error in the body is given, after the whole body has been
// read:
//   "unexpected end of JSON input"
//   "invalid character 'C' <where>"                       (see json_reader.h)
//   "json: cannot unmarshal K into value of type GetLatestBody"
//   "json: cannot unmarshal K into field GetLatestBody.code of type int32"
//   "json: cannot unmarshal number L into field GetLatestBody.code of type int32"
//   "json: cannot unmarshal K into field GetLatestBody.message of type string"
//   "json: cannot unmarshal K into field GetLatestBody.data of type []GetLatestData"
//   "json: cannot unmarshal K into field GetLatestBody.data of type GetLatestData"
//   "json: cannot unmarshal K into field GetLatestData.data.KEY of type string"
//   "the answer holds more than 1000000 quotations"       (kMaxQuotations)
// where K is the kind found (string, number, bool, array, object), L the number
// as written (a fraction, an exponent or outside int32) and KEY the field's
// JSON key as the program names it (e.g. foreignBuy).
//
// Memory, beyond the body: a decoded answer holds its texts (each on the heap
// when longer than std::string's inline capacity, 15 bytes in libstdc++) and
// a fixed sizeof(GetLatestData) per record: ten std::string, 320 bytes on
// x86-64 and 240 on 32-bit ARM with libstdc++. The list is allocated once, at
// its final length, after the whole body has been read. While reading, the
// decode holds one bit per open JSON container and a log of about one byte
// per element of "data" and three to five bytes per text (where it lies in
// the body), both well under the body's size; a body that fails to decode
// holds nothing more, and lets go of the log at its first decode error.
Result<GetLatestBody> DecodeGetLatestBody(std::string_view body);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_DECODE_H_
