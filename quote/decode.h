#ifndef TESSALINE_QUOTE_DECODE_H_
#define TESSALINE_QUOTE_DECODE_H_

#include <cstdint>
#include <string_view>

#include "quote/ceilings.h"
#include "quote/records.h"
#include "util/byte_buffer.h"
#include "util/result.h"

namespace tessaline::quote {

// The answer's envelope; used only inside the quote client. Its texts view
// the body it was decoded from where the body holds them as they are, and
// `resolved` where escapes or bytes that are not UTF-8 made them differ.
struct GetLatestBody {
  std::int32_t Code = 0;
  std::string_view Message;
  QuoteList Data;
  util::ByteBuffer resolved{util::BufferMemory::kHeap};
};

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
//   kTooManyQuotations, kTextsTooLarge                   (quote/ceilings.h)
// where K is the kind found (string, number, bool, array, object), L the number
// as written (a fraction, an exponent or outside int32) and KEY the field's
// JSON key as the program names it (e.g. foreignBuy).
//
// The result views `body`, which must outlive it. Memory beyond the body:
// the records, allocated once at their final count, and the texts that
// needed resolving, at most kMaxTextBytes; a body that fails to decode lets
// go of what it built at its first decode error (figures:
// decode_memory_test.cpp). Throws std::bad_alloc when memory runs out.
util::Result<GetLatestBody> DecodeGetLatestBody(std::string_view body);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_DECODE_H_
