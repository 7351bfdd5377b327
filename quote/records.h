#ifndef TESSALINE_QUOTE_RECORDS_H_
#define TESSALINE_QUOTE_RECORDS_H_

#include <string_view>
#include <utility>
#include <vector>

#include "util/byte_buffer.h"
#include "util/huge_pages.h"

namespace tessaline::quote {

// One quotation as the service sent it. Every field is the service's text,
// unvalidated and untrimmed; prices are never turned into numbers. The texts
// are views: of the answer's body where it holds them as they are, of
// memory kept beside it where escapes had to be resolved (Quotations), or of
// whatever the maker of a record keeps alive for as long as it is used.
struct GetLatestData {
  std::string_view CurrencyType;
  std::string_view CurrencyCHName;
  std::string_view CurrencyENName;
  std::string_view Reference;
  std::string_view ForeignBuy;
  std::string_view ForeignSell;
  std::string_view CashBuy;
  std::string_view CashSell;
  std::string_view PublishDate;
  std::string_view PublishTime;

  bool operator==(const GetLatestData&) const = default;
};

// The quotations in the service's order. An answer may hold 100,000 of
// them, 16 MB of records written once: their pages are huge where the
// system has them.
using QuoteList = std::vector<GetLatestData, util::HugePageAllocator<GetLatestData>>;

// The quotations of one answer together with the memory their texts lie in,
// so that no text the body holds is copied. Moving keeps every text where it
// is.
class Quotations {
 public:
  Quotations() = default;
  // `records` view texts in `body` and `resolved` only.
  Quotations(QuoteList records, util::ByteBuffer body, util::ByteBuffer resolved)
      : body_(std::move(body)), resolved_(std::move(resolved)), records_(std::move(records)) {}

  const QuoteList& records() const { return records_; }

 private:
  util::ByteBuffer body_;
  util::ByteBuffer resolved_;
  QuoteList records_;
};

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_RECORDS_H_
