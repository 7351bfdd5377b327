#include "quote/record_log.h"

#include <algorithm>
#include <cassert>

#include "quote/json_reader.h"

namespace tessaline::quote {
namespace {

// Entries: one byte each, a text's followed by two varints (its start after
// the end of the text logged before it, and its length). Below kStartList: a
// text for the record field of that index, plus kEscaped when the text needs
// resolving.
constexpr unsigned char kEscaped = 0x10;
constexpr unsigned char kFieldMask = 0x0F;
constexpr unsigned char kStartList = 0x20;
constexpr unsigned char kElement = 0x21;
constexpr unsigned char kEndList = 0x22;
constexpr unsigned char kNullList = 0x23;
constexpr unsigned kVarintBits = 7;
constexpr unsigned char kVarintMore = 0x80;

static_assert(kRecordFields.size() <= kFieldMask + 1u, "a field index fits below kEscaped");

std::size_t GetVarint(std::string_view entries, std::size_t& pos) {
  std::size_t value = 0;
  for (unsigned shift = 0;; shift += kVarintBits) {
    assert(pos < entries.size());
    const unsigned char byte = static_cast<unsigned char>(entries[pos++]);
    value |= static_cast<std::size_t>(byte & (kVarintMore - 1)) << shift;
    if ((byte & kVarintMore) == 0) return value;
  }
}

}  // namespace

void RecordLog::StartList() {
  Put(kStartList);
  elements_ = 0;
}

void RecordLog::Element() {
  Put(kElement);
  ++elements_;
  length_ = std::max(length_, elements_);
}

// A list shorter than the one it is decoded over ends the list there.
void RecordLog::EndList() {
  Put(kEndList);
  length_ = elements_;
}

void RecordLog::NullList() {
  Put(kNullList);
  length_ = 0;
}

void RecordLog::Text(std::size_t field, std::size_t start, std::size_t size, bool plain) {
  assert(field < kRecordFields.size());
  assert(start >= text_end_);
  Put(static_cast<unsigned char>(field | (plain ? 0u : kEscaped)));
  PutVarint(start - text_end_);
  PutVarint(size);
  text_end_ = start + size;
}

void RecordLog::Release() { decltype(entries_)().swap(entries_); }

void RecordLog::PutVarint(std::size_t value) {
  while (value >= kVarintMore) {
    Put(static_cast<unsigned char>((value & (kVarintMore - 1)) | kVarintMore));
    value >>= kVarintBits;
  }
  Put(static_cast<unsigned char>(value));
}

// Plays the entries over a list that grows to the final length, as the body
// decodes them element by element: a later list over the earlier one, a
// record beyond the final length dropped (a later, shorter list ends the
// list before it grows back).
QuoteList RecordLog::Replay(std::string_view body, util::ByteBuffer& resolved) const {
  QuoteList list;
  list.reserve(length_);
  std::size_t element = 0;
  std::size_t record = 0;
  std::size_t text_end = 0;
  for (std::size_t pos = 0; pos < entries_.size();) {
    const unsigned char entry = static_cast<unsigned char>(entries_[pos++]);
    switch (entry) {
      case kStartList:
        element = 0;
        break;
      case kElement:
        record = element++;
        if (record == list.size() && record < length_) list.emplace_back();
        break;
      case kEndList:
        if (element < list.size())
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(element), list.end());
        break;
      case kNullList:
        list.clear();
        break;
      default: {
        const std::size_t start = text_end + GetVarint(entries_, pos);
        const std::size_t size = GetVarint(entries_, pos);
        text_end = start + size;
        if (record >= list.size()) break;
        const JsonText text{body.substr(start, size), (entry & kEscaped) == 0};
        list[record].*kRecordFields[entry & kFieldMask] = ResolveText(text, resolved);
        break;
      }
    }
  }
  assert(list.size() == length_);
  return list;
}

}  // namespace tessaline::quote
