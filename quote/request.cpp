/*
 * Builds the headers of the latest-quotes request in two stages: a model of name and value fields,
 * then the lines that go on the wire. LatestQuotesRequest checks the endpoint first and only then
 * fills the model; WireHeaderLines later picks, sorts and formats its fields for one method. Both
 * stages rest on RequestHeaders::Set storing canonical names, because every later lookup compares
 * names byte for byte.
 */
#include "quote/request.h"

#include <algorithm>
#include <array>
#include <optional>

#include "quote/url.h"
#include "util/ascii.h"
#include "util/quoted_text.h"

namespace tessaline::quote {
namespace {

constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
    "Gecko) Chrome/116.0.0.0 Safari/537.36 Edg/116.0.1938.76";
constexpr std::string_view kSecChUa =
    "\"Chromium\";v=\"116\", \"Not)A;Brand\";v=\"24\", \"Microsoft Edge\";v=\"116\"";
constexpr std::string_view kAcceptLanguage = "zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6";

// Fields the HTTP layer writes itself (or never copies from the model).
constexpr std::array<std::string_view, 5> kWrittenByHttpLayer = {
    "Host", "User-Agent", "Content-Length", "Transfer-Encoding", "Trailer"};
constexpr std::string_view kTransportEncoding = "gzip";

// Takes an unsigned char so that bytes from 0x80 up do not arrive as negative values. A space or a
// colon is no token byte.
bool IsTokenByte(unsigned char c) {
  if (util::IsAsciiDigit(c) || util::IsAsciiLetter(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The match is case-sensitive, so `name` must be given in canonical form. The pointer leads into
// `fields` and holds only while that vector is unchanged.
const HeaderField* Find(const std::vector<HeaderField>& fields, std::string_view name) {
  for (const HeaderField& field : fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

std::string Line(std::string_view name, std::string_view value) {
  std::string line(name);
  line += ": ";
  line += value;
  return line;
}

}  // namespace

std::string CanonicalHeaderName(std::string_view name) {
  std::string out(name);
  // The whole name is checked before a letter is changed, so a bad byte at the end still leaves
  // the start as it was.
  for (char c : name) {
    if (!IsTokenByte(static_cast<unsigned char>(c))) return out;
  }
  bool upper = true;
  for (char& c : out) {
    c = upper ? util::AsciiUpper(c) : util::AsciiLower(c);
    // Any character but a hyphen uses up the upper-case turn, even a digit: in "x-1a" the "1"
    // takes it and the "a" stays lower case.
    upper = c == '-';
  }
  return out;
}

void RequestHeaders::Set(std::string_view name, std::string_view value) {
  std::string canonical = CanonicalHeaderName(name);
  for (HeaderField& field : fields_) {
    if (field.name == canonical) {
      field.value = value;
      return;
    }
  }
  fields_.push_back({std::move(canonical), std::string(value)});
}

RequestHeaders LatestQuotesHeaders(std::string_view web_origin) {
  const std::string referer = std::string(web_origin) + "/";
  RequestHeaders headers;
  headers.Set("Accept", "*/*");
  headers.Set("Accept-Language", kAcceptLanguage);
  headers.Set("Connection", "keep-alive");
  headers.Set("Content-Length", "0");
  // Set stores this name as "Dnt", and that spelling is the one sent.
  headers.Set("DNT", "1");
  headers.Set("Origin", web_origin);
  headers.Set("Referer", referer);
  headers.Set("Sec-Fetch-Dest", "empty");
  headers.Set("Sec-Fetch-Mode", "cors");
  headers.Set("Sec-Fetch-Site", "same-site");
  headers.Set("User-Agent", kUserAgent);
  headers.Set("sec-ch-ua", kSecChUa);
  headers.Set("sec-ch-ua-mobile", "?0");
  headers.Set("sec-ch-ua-platform", "\"Windows\"");
  headers.Set("Content-Type", "application/json");
  return headers;
}

std::vector<std::string> WireHeaderLines(const RequestHeaders& headers, Method method) {
  const std::vector<HeaderField>& fields = headers.fields();
  std::vector<std::string> lines;
  if (const HeaderField* agent = Find(fields, "User-Agent")) {
    lines.push_back(Line(agent->name, agent->value));
  }
  // The HTTP layer states the length of a POST's (empty) body itself; a
  // Content-Length of the model is never written a second time.
  if (method == Method::kPost) lines.push_back(Line("Content-Length", "0"));

  // Names are compared in canonical spelling here. Host, Transfer-Encoding and Trailer fields of
  // the model are dropped without a replacement line.
  std::vector<const HeaderField*> rest;
  for (const HeaderField& field : fields) {
    if (std::find(kWrittenByHttpLayer.begin(), kWrittenByHttpLayer.end(), field.name) ==
        kWrittenByHttpLayer.end()) {
      rest.push_back(&field);
    }
  }
  // Names are unique in the model, so the unstable sort still gives one fixed order. A prefix
  // comes first: "Sec-Ch-Ua" precedes "Sec-Ch-Ua-Mobile".
  std::sort(rest.begin(), rest.end(),
            [](const HeaderField* a, const HeaderField* b) { return a->name < b->name; });
  for (const HeaderField* field : rest) lines.push_back(Line(field->name, field->value));

  // Added after the sort, so the default comes last, whereas an Accept-Encoding of the model takes
  // its sorted place.
  if (Find(fields, "Accept-Encoding") == nullptr) {
    lines.push_back(Line("Accept-Encoding", kTransportEncoding));
  }
  return lines;
}

util::Result<Request> LatestQuotesRequest(std::string_view endpoint, std::string_view web_origin) {
  Request request;
  request.url = endpoint;
  // A malformed endpoint fails before anything is sent.
  if (const std::optional<std::string> problem = UrlProblem(request.url)) {
    return util::Error{"parse " + util::QuotedText(endpoint) + ": " + *problem};
  }
  // The method is left at the POST that Request starts with.
  request.headers = LatestQuotesHeaders(web_origin);
  return request;
}

}  // namespace tessaline::quote
