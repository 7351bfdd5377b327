#ifndef TESSALINE_QUOTE_RECORDS_H_
#define TESSALINE_QUOTE_RECORDS_H_

#include <string>
#include <vector>

namespace tessaline::quote {

// One quotation as the service sent it. Every field is the service's text,
// unvalidated and untrimmed; prices are never turned into numbers.
struct GetLatestData {
  std::string CurrencyType;
  std::string CurrencyCHName;
  std::string CurrencyENName;
  std::string Reference;
  std::string ForeignBuy;
  std::string ForeignSell;
  std::string CashBuy;
  std::string CashSell;
  std::string PublishDate;
  std::string PublishTime;

  bool operator==(const GetLatestData&) const = default;
};

// The quotations in the service's order.
using QuoteList = std::vector<GetLatestData>;

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_RECORDS_H_
