#ifndef TESSALINE_QUOTE_DECODE_H_
#define TESSALINE_QUOTE_DECODE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quote/records.h"
#include "util/result.h"

namespace tessaline::quote {

// The answer's envelope; used only inside the quote client.
struct GetLatestBody {
  std::int32_t Code = 0;
  std::string Message;
  QuoteList Data;
};

// More quotations than this in one "data" list fail the decode. The bank
// lists about 27 currencies; every record costs a fixed size however little
// of the body it takes (see Memory below), and this keeps the records of the
// largest answer within half the body ceiling.
inline constexpr std::size_t kMaxQuotations = 100'000;

// The decoded texts of one answer (the message and every text of "data")
// may take this much in all. Only a text whose bytes are not UTF-8 decodes
// longer than its place in the body (each such byte to the three of U+FFFD),
// so an answer within the body ceiling of the same size fails this only when
// it is made of such bytes; it keeps the decoded texts within the size of the
// largest body.
inline constexpr std::size_t kMaxTextBytes = std::size_t{64} << 20;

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
//   "the answer holds more than 100000 quotations"        (kMaxQuotations)
//   "the answer's texts are larger than 64 MiB"           (kMaxTextBytes)
// where K is the kind found (string, number, bool, array, object), L the number
// as written (a fraction, an exponent or outside int32) and KEY the field's
// JSON key as the program names it (e.g. foreignBuy).
//
// Memory, beyond the body. Each record is a GetLatestData, ten std::string
// whatever it holds: sizeof(GetLatestData) is 320 bytes on 64-bit targets
// and 240 on 32-bit ones with libstdc++ (240 and 120 with libc++). The list
// is allocated once, at its final length, after the whole body has been
// read, so kMaxQuotations empty records ("{}", a body of 300,019 bytes) take
// 32 MB (24 MB on 32-bit). A text of up to 15 bytes (libstdc++) lives in its
// record; a longer one is allocated at its decoded size, plus the
// allocator's few bytes per block. A decoded text is never longer than its
// place in the body, except that each byte that is not UTF-8 becomes the
// three bytes of U+FFFD; kMaxTextBytes bounds them all the same. The worst
// answer within the ceilings (kMaxBodyBytes of body, 64 MiB, kMaxQuotations
// records, kMaxTextBytes of texts) therefore needs at most about 32 MB of
// records (24 MB) and 64 MiB of texts beside the body, whichever bytes its
// texts are made of (the texts counted are those the body holds, also those
// a later key or list replaces). While reading, the decode holds one bit
// per open JSON container and a log of about one byte per element of "data"
// and three to five bytes per text (where it lies in the body), both well
// under the body's size; a body that fails to decode holds nothing more,
// and lets go of the log at its first decode error.
util::Result<GetLatestBody> DecodeGetLatestBody(std::string_view body);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_DECODE_H_
