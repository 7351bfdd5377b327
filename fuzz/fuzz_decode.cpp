// Any bytes as an answer body. On success every text is valid UTF-8 (malformed
// bytes become U+FFFD); on failure the error is one of the documented texts.
// Decoding the same body twice gives the same result.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "quote/ceilings.h"
#include "quote/decode.h"

namespace {

using tessaline::fuzz::Check;
using tessaline::fuzz::IsValidUtf8;
using tessaline::quote::GetLatestData;

// A text shorter than the prefix gives false, not an exception: substr cuts the count to what is
// there, so "json" against "json: cannot unmarshal " compares as "json" and differs.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Fixed messages must match whole; the two compared by prefix may end in anything, so their tails
// go unchecked here.
bool IsDocumentedError(std::string_view text) {
  return text == "unexpected end of JSON input" || StartsWith(text, "invalid character '") ||
         StartsWith(text, "json: cannot unmarshal ") ||
         text == tessaline::quote::kTooManyQuotations || text == tessaline::quote::kTextsTooLarge;
}

void CheckRecord(const GetLatestData& record) {
  // The fields are listed by hand, so a text field added to GetLatestData is checked only once it
  // is named here too.
  for (const std::string_view* field :
       {&record.CurrencyType, &record.CurrencyCHName, &record.CurrencyENName, &record.Reference,
        &record.ForeignBuy, &record.ForeignSell, &record.CashBuy, &record.CashSell,
        &record.PublishDate, &record.PublishTime}) {
    Check(IsValidUtf8(*field), "a decoded record field is not valid UTF-8");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto result = tessaline::quote::DecodeGetLatestBody(body);
  const auto again = tessaline::quote::DecodeGetLatestBody(body);
  // This has to come first: the code below tests only result.ok() before it reads the error or the
  // value of both results.
  Check(result.ok() == again.ok(), "decoding the same body twice disagrees");
  if (!result.ok()) {
    Check(IsDocumentedError(result.error().text()), "undocumented error text");
    Check(result.error().text() == again.error().text(), "two decodings give different errors");
    return 0;
  }
  Check(IsValidUtf8(result->Message), "the decoded message is not valid UTF-8");
  for (const GetLatestData& record : result->Data) CheckRecord(record);
  // Code has no rule of its own above, so this comparison is its only check.
  Check(result->Code == again->Code && result->Message == again->Message &&
            result->Data == again->Data,
        "two decodings give different values");
  return 0;
}
