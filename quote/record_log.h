#ifndef TESSALINE_QUOTE_RECORD_LOG_H_
#define TESSALINE_QUOTE_RECORD_LOG_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "quote/records.h"
#include "util/byte_buffer.h"
#include "util/huge_pages.h"

namespace tessaline::quote {

// The text fields of a record in the order they are declared; a log entry
// names a field by its index here.
inline constexpr std::array<std::string_view GetLatestData::*, 10> kRecordFields = {
    &GetLatestData::CurrencyType, &GetLatestData::CurrencyCHName, &GetLatestData::CurrencyENName,
    &GetLatestData::Reference,    &GetLatestData::ForeignBuy,     &GetLatestData::ForeignSell,
    &GetLatestData::CashBuy,      &GetLatestData::CashSell,       &GetLatestData::PublishDate,
    &GetLatestData::PublishTime,
};

// The index of `field` in kRecordFields.
constexpr std::size_t RecordFieldIndex(std::string_view GetLatestData::*field) {
  std::size_t index = 0;
  while (index < kRecordFields.size() && kRecordFields[index] != field) ++index;
  return index;
}

// What an answer body says about its records, in document order, kept until
// the whole body is known to decode. A record costs sizeof(GetLatestData)
// however little of the body it takes ("{}" is three bytes), so records are
// built only by Replay, at their final count; until then each element of a
// "data" list costs one byte here and each text a few (where it lies in the
// body).
//
// The entries follow the decoder's reading: a list starts, its elements come
// one by one with the texts of each, the list ends (or a null stands for
// one). A later list is decoded over the earlier one element by element and
// ends the list where it ends.
class RecordLog {
 public:
  void StartList();
  void Element();
  void EndList();
  void NullList();
  // A text for the field kRecordFields[field] of the current element: `size`
  // bytes at `start` of the body, resolved with AppendJsonText unless
  // `plain`. Texts come in the order of their place in the body.
  void Text(std::size_t field, std::size_t start, std::size_t size, bool plain);
  // Lets go of every entry; the log is then empty.
  void Release();

  // Elements of the list being read so far.
  std::size_t elements() const { return elements_; }

  // The records the entries describe, whose texts view `body`, the body the
  // entries were logged from, where it holds them as they are; a text that
  // needs resolving is written to `resolved`, which must have room for all
  // such texts (it does not grow, so no view into it moves). The list is
  // allocated once, at its final length, and no record that a later list
  // drops is built.
  QuoteList Replay(std::string_view body, util::ByteBuffer& resolved) const;

 private:
  void Put(unsigned char entry) { entries_ += static_cast<char>(entry); }
  void PutVarint(std::size_t value);

  // Up to a few bytes for each element and text of a long answer: a few
  // megabytes, written once.
  std::basic_string<char, std::char_traits<char>, util::HugePageAllocator<char>> entries_;
  std::size_t elements_ = 0;
  std::size_t length_ = 0;    // of the list after the entries so far
  std::size_t text_end_ = 0;  // where the last logged text ends in the body
};

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_RECORD_LOG_H_
