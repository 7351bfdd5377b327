#include "quote/decode.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <new>
#include <optional>

#include "quote/json_reader.h"
#include "quote/record_log.h"
#include "util/ascii.h"
#include "util/integer.h"

namespace tessaline::quote {
namespace {

constexpr std::string_view kTypeErrorPrefix = "json: cannot unmarshal ";

// What a value of the wrong kind was to be decoded into, as the type error
// names it after "into ".
constexpr std::string_view kIntoBody = "value of type GetLatestBody";
constexpr std::string_view kIntoCode = "field GetLatestBody.code of type int32";
constexpr std::string_view kIntoMessage = "field GetLatestBody.message of type string";
constexpr std::string_view kIntoData = "field GetLatestBody.data of type []GetLatestData";
constexpr std::string_view kIntoElement = "field GetLatestBody.data of type GetLatestData";
constexpr std::string_view kIntoRecordHead = "field GetLatestData.data.";
constexpr std::string_view kIntoRecordTail = " of type string";

struct RecordKey {
  std::string_view name;
  std::size_t field;  // index in kRecordFields
};

constexpr std::array<RecordKey, 10> kRecordKeys = {{
    {"currencyType", RecordFieldIndex(&GetLatestData::CurrencyType)},
    {"currencyCHName", RecordFieldIndex(&GetLatestData::CurrencyCHName)},
    {"currencyENName", RecordFieldIndex(&GetLatestData::CurrencyENName)},
    {"reference", RecordFieldIndex(&GetLatestData::Reference)},
    {"foreignBuy", RecordFieldIndex(&GetLatestData::ForeignBuy)},
    {"foreignSell", RecordFieldIndex(&GetLatestData::ForeignSell)},
    {"cashBuy", RecordFieldIndex(&GetLatestData::CashBuy)},
    {"cashSell", RecordFieldIndex(&GetLatestData::CashSell)},
    {"publishDate", RecordFieldIndex(&GetLatestData::PublishDate)},
    {"publishTime", RecordFieldIndex(&GetLatestData::PublishTime)},
}};

enum class EnvelopeField { kCode, kMessage, kData };

struct EnvelopeKey {
  std::string_view name;
  EnvelopeField field;
};

constexpr std::array<EnvelopeKey, 3> kEnvelopeKeys = {{
    {"code", EnvelopeField::kCode},
    {"message", EnvelopeField::kMessage},
    {"data", EnvelopeField::kData},
}};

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
    if (util::AsciiLower(got) != util::AsciiLower(want)) return false;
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

// The kind of JSON value that starts with `token`, as a type error names it.
std::string_view KindOf(JsonToken token) {
  switch (token) {
    case JsonToken::kBeginObject:
      return "object";
    case JsonToken::kBeginArray:
      return "array";
    case JsonToken::kString:
      return "string";
    case JsonToken::kNumber:
      return "number";
    case JsonToken::kTrue:
    case JsonToken::kFalse:
      return "bool";
    case JsonToken::kNull:
      return "null";
    default:
      break;
  }
  assert(false && "only the first token of a value has a kind");
  return "value";
}

// Reads the body once, token by token. Each Decode* reads one value from its
// first token on and gives false when decoding stops there: at a syntax error,
// or at the first decode error, after which nothing more is built.
class Decoder {
 public:
  explicit Decoder(std::string_view body) : body_(body), reader_(body) {}

  util::Result<GetLatestBody> Run();

 private:
  bool DecodeBody(JsonToken first);
  bool DecodeEnvelope();
  bool DecodeCode(JsonToken first);
  bool DecodeMessage(JsonToken first);
  bool DecodeData(JsonToken first);
  bool DecodeElement(JsonToken first);
  bool DecodeRecord();
  bool Skip(JsonToken first);
  std::string_view Key();
  const RecordKey* MatchRecordKey(std::string_view key);
  bool CountText(JsonText text);
  bool TypeError(JsonToken found, std::string_view into);
  bool DecodeError(std::string text);

  std::string_view body_;
  JsonReader reader_;
  std::int32_t code_ = 0;
  std::optional<JsonText> message_;
  std::size_t text_bytes_ = 0;      // decoded, of every text met so far
  std::size_t resolved_bytes_ = 0;  // of those that are not plain
  RecordLog log_;
  std::string key_;                  // a key with escapes, resolved
  std::size_t next_record_key_ = 0;  // index in kRecordKeys of the likely next key
  std::optional<std::string> error_;
};

util::Result<GetLatestBody> Decoder::Run() {
  [[maybe_unused]] const bool whole = DecodeBody(reader_.Next());
  // After a decode error a syntax error anywhere still wins: read on.
  JsonToken last = reader_.Next();
  assert(!whole || last == JsonToken::kEnd || last == JsonToken::kError);
  while (last != JsonToken::kEnd && last != JsonToken::kError) last = reader_.Next();
  if (last == JsonToken::kError) return util::Error{reader_.error()};
  if (error_) return util::Error{*error_};
  assert(whole);
  GetLatestBody decoded;
  decoded.Code = code_;
  if (!decoded.resolved.Reserve(resolved_bytes_)) throw std::bad_alloc();
  if (message_) decoded.Message = ResolveText(*message_, decoded.resolved);
  decoded.Data = log_.Replay(body_, decoded.resolved);
  return decoded;
}

bool Decoder::DecodeBody(JsonToken first) {
  switch (first) {
    case JsonToken::kError:
      return false;
    case JsonToken::kNull:
      return true;
    case JsonToken::kBeginObject:
      return DecodeEnvelope();
    default:
      return TypeError(first, kIntoBody);
  }
}

bool Decoder::DecodeEnvelope() {
  for (;;) {
    const JsonToken token = reader_.Next();
    if (token == JsonToken::kEndObject) return true;
    if (token != JsonToken::kKey) return false;
    const EnvelopeKey* key = MatchKey(kEnvelopeKeys, Key());
    const JsonToken value = reader_.Next();
    bool go_on = false;
    if (key == nullptr) {
      go_on = Skip(value);
    } else if (key->field == EnvelopeField::kCode) {
      go_on = DecodeCode(value);
    } else if (key->field == EnvelopeField::kMessage) {
      go_on = DecodeMessage(value);
    } else {
      go_on = DecodeData(value);
    }
    if (!go_on) return false;
  }
}

bool Decoder::DecodeCode(JsonToken first) {
  switch (first) {
    case JsonToken::kError:
      return false;
    case JsonToken::kNull:
      return true;
    case JsonToken::kNumber:
      break;
    default:
      return TypeError(first, kIntoCode);
  }
  const std::string_view literal = reader_.number();
  // An integer literal within int32; a fraction or an exponent is not one.
  const util::ParsedDecimal code = util::ParseDecimal(
      literal, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  if (code.ok()) {
    code_ = static_cast<std::int32_t>(code.value);
    return true;
  }
  std::string text(kTypeErrorPrefix);
  text += "number ";
  text += literal;
  text += " into ";
  text += kIntoCode;
  return DecodeError(std::move(text));
}

bool Decoder::DecodeMessage(JsonToken first) {
  switch (first) {
    case JsonToken::kError:
      return false;
    case JsonToken::kNull:
      return true;
    case JsonToken::kString:
      message_ = reader_.text();
      return CountText(*message_);
    default:
      return TypeError(first, kIntoMessage);
  }
}

bool Decoder::DecodeData(JsonToken first) {
  switch (first) {
    case JsonToken::kError:
      return false;
    case JsonToken::kNull:
      log_.NullList();
      return true;
    case JsonToken::kBeginArray:
      break;
    default:
      return TypeError(first, kIntoData);
  }
  log_.StartList();
  for (;;) {
    const JsonToken token = reader_.Next();
    if (token == JsonToken::kEndArray) {
      log_.EndList();
      return true;
    }
    if (!DecodeElement(token)) return false;
  }
}

// A null element is a record too: an empty one, or the earlier list's record
// at its place, left as it is.
bool Decoder::DecodeElement(JsonToken first) {
  if (first == JsonToken::kError) return false;
  if (log_.elements() >= kMaxQuotations) return DecodeError(std::string(kTooManyQuotations));
  switch (first) {
    case JsonToken::kNull:
      log_.Element();
      return true;
    case JsonToken::kBeginObject:
      log_.Element();
      return DecodeRecord();
    default:
      return TypeError(first, kIntoElement);
  }
}

bool Decoder::DecodeRecord() {
  for (;;) {
    const JsonToken token = reader_.Next();
    if (token == JsonToken::kEndObject) return true;
    if (token != JsonToken::kKey) return false;
    const RecordKey* key = MatchRecordKey(Key());
    const JsonToken value = reader_.Next();
    if (key == nullptr) {
      if (!Skip(value)) return false;
      continue;
    }
    switch (value) {
      case JsonToken::kError:
        return false;
      case JsonToken::kNull:
        break;  // leaves the text as it is
      case JsonToken::kString: {
        const JsonText text = reader_.text();
        if (!CountText(text)) return false;
        log_.Text(key->field, static_cast<std::size_t>(text.raw.data() - body_.data()),
                  text.raw.size(), text.plain);
        break;
      }
      default: {
        std::string into(kIntoRecordHead);
        into += key->name;
        into += kIntoRecordTail;
        return TypeError(value, into);
      }
    }
  }
}

// Reads past a value that nothing is decoded from.
bool Decoder::Skip(JsonToken first) {
  if (first == JsonToken::kError) return false;
  std::size_t depth = first == JsonToken::kBeginObject || first == JsonToken::kBeginArray ? 1 : 0;
  while (depth > 0) {
    switch (reader_.Next()) {
      case JsonToken::kBeginObject:
      case JsonToken::kBeginArray:
        ++depth;
        break;
      case JsonToken::kEndObject:
      case JsonToken::kEndArray:
        --depth;
        break;
      case JsonToken::kError:
        return false;
      case JsonToken::kEnd:
        assert(false && "the body ended inside a value");
        return false;
      default:
        break;
    }
  }
  return true;
}

std::string_view Decoder::Key() {
  const JsonText key = reader_.text();
  if (key.plain) return key.raw;
  key_.clear();
  AppendJsonText(key, key_);
  return key_;
}

// Records tend to list their keys in one order, so the key after the last
// one matched is tried first; an exact match is the only one there can be.
const RecordKey* Decoder::MatchRecordKey(std::string_view key) {
  const RecordKey& likely = kRecordKeys[next_record_key_];
  const RecordKey* match = likely.name == key ? &likely : MatchKey(kRecordKeys, key);
  if (match != nullptr) {
    next_record_key_ =
        static_cast<std::size_t>(match - kRecordKeys.data() + 1) % kRecordKeys.size();
  }
  return match;
}

// Adds a text to the decoded bytes; false, and the decode error, beyond
// kMaxTextBytes. Only a text with escapes or stray bytes is walked for its
// size; a plain one is its own size.
bool Decoder::CountText(JsonText text) {
  const std::size_t size = JsonTextSize(text);
  text_bytes_ += size;
  if (!text.plain) resolved_bytes_ += size;
  if (text_bytes_ <= kMaxTextBytes) return true;
  return DecodeError(std::string(kTextsTooLarge));
}

bool Decoder::TypeError(JsonToken found, std::string_view into) {
  std::string text(kTypeErrorPrefix);
  text += KindOf(found);
  text += " into ";
  text += into;
  return DecodeError(std::move(text));
}

// Keeps the first decode error and lets go of everything built.
bool Decoder::DecodeError(std::string text) {
  error_ = std::move(text);
  log_.Release();
  message_.reset();
  return false;
}

}  // namespace

util::Result<GetLatestBody> DecodeGetLatestBody(std::string_view body) {
  return Decoder(body).Run();
}

}  // namespace tessaline::quote
