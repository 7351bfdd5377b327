#include "quote/decode.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "quote/json_scan.h"

namespace tessaline::quote {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kTypeErrorPrefix = "json: cannot unmarshal ";

struct RecordKey {
  std::string_view name;
  std::string GetLatestData::*field;
};

constexpr std::array<RecordKey, 10> kRecordKeys = {{
    {"currencyType", &GetLatestData::CurrencyType},
    {"currencyCHName", &GetLatestData::CurrencyCHName},
    {"currencyENName", &GetLatestData::CurrencyENName},
    {"reference", &GetLatestData::Reference},
    {"foreignBuy", &GetLatestData::ForeignBuy},
    {"foreignSell", &GetLatestData::ForeignSell},
    {"cashBuy", &GetLatestData::CashBuy},
    {"cashSell", &GetLatestData::CashSell},
    {"publishDate", &GetLatestData::PublishDate},
    {"publishTime", &GetLatestData::PublishTime},
}};

// What the next value is decoded into.
enum class Slot { kBody, kCode, kMessage, kData, kElement, kText, kIgnore };

struct EnvelopeKey {
  std::string_view name;
  Slot slot;
};

constexpr std::array<EnvelopeKey, 3> kEnvelopeKeys = {{
    {"code", Slot::kCode},
    {"message", Slot::kMessage},
    {"data", Slot::kData},
}};

// Which object or array the decoder is in (outside skipped values).
enum class Level { kTop, kEnvelope, kDataArray, kRecord };

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `key` equals the ASCII `name` under Unicode simple case folding.
// Besides the ASCII letters, only U+017F (long s) and U+212A (Kelvin sign)
// fold to ASCII letters, so these two are the only non-ASCII characters that
// can match.
bool FoldEquals(std::string_view key, std::string_view name) {
  std::size_t k = 0;
  for (char want : name) {
    if (k >= key.size()) return false;
    char got = key[k];
    if (key.substr(k, 2) == "\xC5\xBF") {
      got = 's';
      k += 2;
    } else if (key.substr(k, 3) == "\xE2\x84\xAA") {
      got = 'k';
      k += 3;
    } else {
      ++k;
    }
    if (AsciiLower(got) != AsciiLower(want)) return false;
  }
  return k == key.size();
}

template <typename Table>
const typename Table::value_type* MatchKey(const Table& table, std::string_view key) {
  for (const auto& entry : table) {
    if (entry.name == key) return &entry;
  }
  for (const auto& entry : table) {
    if (FoldEquals(key, entry.name)) return &entry;
  }
  return nullptr;
}

std::optional<std::int32_t> ParseInt32(std::string_view literal) {
  std::int32_t value = 0;
  const char* end = literal.data() + literal.size();
  const auto [ptr, ec] = std::from_chars(literal.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// nlohmann's SAX interface; the events arrive in document order and the
// parser keeps its own nesting on the heap, so deep input cannot exhaust the
// stack.
class Decoder {
 public:
  Decoder(std::string_view body, const ScannedJson& scanned)
      : body_text_(body),
        number_starts_(scanned.number_starts),
        envelope_array_lengths_(scanned.envelope_array_lengths) {}

  bool null() { return Scalar("null"); }
  bool boolean(bool) { return Scalar("bool"); }
  bool number_integer(Json::number_integer_t) { return Number(); }
  bool number_unsigned(Json::number_unsigned_t) { return Number(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return Number(); }
  bool string(Json::string_t& value);
  bool binary(Json::binary_t&) { return Scalar("binary"); }
  bool start_object(std::size_t);
  bool key(Json::string_t& key);
  bool end_object();
  bool start_array(std::size_t);
  bool end_array();
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    library_error_ = std::string("json: ") + ex.what();
    return false;
  }

  Result<GetLatestBody> Finish() && {
    if (library_error_) return Error{*library_error_};
    if (type_error_) return Error{*type_error_};
    return std::move(body_);
  }

 private:
  bool Scalar(std::string_view kind);
  bool Number();
  void TypeError(std::string_view kind, std::string_view literal = {});
  void AfterValue() {
    if (level_ == Level::kDataArray) slot_ = Slot::kElement;
  }
  // The record at the next index of "data", created when the list is
  // shorter: a repeated "data" key is decoded over the earlier list.
  GetLatestData& NextElement() {
    if (element_index_ >= body_.Data.size()) body_.Data.emplace_back();
    return body_.Data[element_index_++];
  }

  std::string_view body_text_;  // the original body, for number literals
  const std::vector<std::size_t>& number_starts_;
  std::size_t number_index_ = 0;
  const std::vector<std::size_t>& envelope_array_lengths_;
  std::size_t envelope_array_index_ = 0;
  GetLatestBody body_;
  Level level_ = Level::kTop;
  Slot slot_ = Slot::kBody;
  std::size_t element_index_ = 0;
  std::size_t record_index_ = 0;
  const RecordKey* record_key_ = nullptr;
  std::size_t skip_depth_ = 0;
  std::optional<std::string> type_error_;
  std::optional<std::string> library_error_;
};

void Decoder::TypeError(std::string_view kind, std::string_view literal) {
  if (type_error_) return;  // the first one in the body is reported
  std::string text(kTypeErrorPrefix);
  text += kind;
  if (!literal.empty()) {
    text += ' ';
    text += literal;
  }
  switch (slot_) {
    case Slot::kBody: text += " into value of type GetLatestBody"; break;
    case Slot::kCode: text += " into field GetLatestBody.code of type int32"; break;
    case Slot::kMessage: text += " into field GetLatestBody.message of type string"; break;
    case Slot::kData: text += " into field GetLatestBody.data of type []GetLatestData"; break;
    case Slot::kElement: text += " into field GetLatestBody.data of type GetLatestData"; break;
    case Slot::kText:
      text += " into field GetLatestData.data.";
      text += record_key_->name;
      text += " of type string";
      break;
    case Slot::kIgnore: return;
  }
  type_error_ = std::move(text);
}

bool Decoder::Scalar(std::string_view kind) {
  if (skip_depth_ > 0) return true;
  const bool is_null = kind == "null";
  if (slot_ == Slot::kData && is_null) body_.Data.clear();
  // A null element is an empty record (or the earlier one, left as it is).
  if (slot_ == Slot::kElement) NextElement();
  if (!is_null) TypeError(kind);
  AfterValue();
  return true;
}

bool Decoder::Number() {
  if (number_index_ >= number_starts_.size()) {
    library_error_ = "json: the reader met more numbers than the scan found";
    return false;
  }
  const std::size_t start = number_starts_[number_index_++];
  if (skip_depth_ > 0) return true;
  if (slot_ == Slot::kCode) {
    const std::string_view literal = NumberLiteralAt(body_text_, start);
    if (std::optional<std::int32_t> code = ParseInt32(literal)) {
      body_.Code = *code;
    } else {
      TypeError("number", literal);
    }
    return true;
  }
  return Scalar("number");
}

bool Decoder::string(Json::string_t& value) {
  if (skip_depth_ > 0) return true;
  if (slot_ == Slot::kMessage) {
    body_.Message = std::move(value);
  } else if (slot_ == Slot::kText) {
    body_.Data[record_index_].*(record_key_->field) = std::move(value);
  } else {
    return Scalar("string");
  }
  return true;
}

bool Decoder::start_object(std::size_t) {
  if (skip_depth_ > 0) {
    ++skip_depth_;
    return true;
  }
  if (slot_ == Slot::kBody) {
    level_ = Level::kEnvelope;
  } else if (slot_ == Slot::kElement) {
    NextElement();
    record_index_ = element_index_ - 1;
    level_ = Level::kRecord;
  } else {
    TypeError("object");
    skip_depth_ = 1;
  }
  slot_ = Slot::kIgnore;
  return true;
}

bool Decoder::key(Json::string_t& key) {
  if (skip_depth_ > 0) return true;
  slot_ = Slot::kIgnore;
  if (level_ == Level::kEnvelope) {
    if (const auto* match = MatchKey(kEnvelopeKeys, key)) slot_ = match->slot;
  } else if (level_ == Level::kRecord) {
    if (const RecordKey* match = MatchKey(kRecordKeys, key)) {
      record_key_ = match;
      slot_ = Slot::kText;
    }
  }
  return true;
}

bool Decoder::end_object() {
  if (skip_depth_ > 0) {
    --skip_depth_;
  } else if (level_ == Level::kRecord) {
    level_ = Level::kDataArray;
  } else {
    level_ = Level::kTop;
  }
  AfterValue();
  return true;
}

bool Decoder::start_array(std::size_t) {
  if (skip_depth_ > 0) {
    ++skip_depth_;
    return true;
  }
  std::size_t length = 0;
  if (level_ == Level::kEnvelope && envelope_array_index_ < envelope_array_lengths_.size()) {
    length = envelope_array_lengths_[envelope_array_index_++];
  }
  if (slot_ == Slot::kData) {
    // Sized once: growing a list of many records by doubling would hold
    // one and a half lists at a time. A count beyond max_size is not
    // reserved (reserve would throw length_error); such a list fails as it
    // grows, as it always did.
    if (length <= body_.Data.max_size()) body_.Data.reserve(length);
    level_ = Level::kDataArray;
    element_index_ = 0;
    slot_ = Slot::kElement;
    return true;
  }
  TypeError("array");
  skip_depth_ = 1;
  return true;
}

bool Decoder::end_array() {
  if (skip_depth_ > 0) {
    --skip_depth_;
  } else {
    // A shorter repeated "data" list ends the list there.
    body_.Data.resize(element_index_);
    level_ = Level::kEnvelope;
  }
  AfterValue();
  return true;
}

}  // namespace

Result<GetLatestBody> DecodeGetLatestBody(std::string_view body) {
  Result<ScannedJson> scanned = ScanJson(body);
  if (!scanned.ok()) return scanned.error();
  Decoder decoder(body, *scanned);
  // The library reads the body itself unless the scan had to repair it.
  const std::string_view text = scanned->Text(body);
  Json::sax_parse(text.begin(), text.end(), &decoder, Json::input_format_t::json, /*strict=*/true);
  return std::move(decoder).Finish();
}

}  // namespace tessaline::quote
