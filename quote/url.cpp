#include "quote/url.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "util/ascii.h"

namespace tessaline::quote {
namespace {

// A parsed URL, released on every way out.
class ParsedUrl {
 public:
  ParsedUrl() : handle_(curl_url()) {}
  ~ParsedUrl() { curl_url_cleanup(handle_); }
  ParsedUrl(const ParsedUrl&) = delete;
  ParsedUrl& operator=(const ParsedUrl&) = delete;

  // Parses an absolute URL; any scheme is taken.
  CURLUcode Parse(const std::string& url) {
    if (handle_ == nullptr) return CURLUE_OUT_OF_MEMORY;
    return curl_url_set(handle_, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  }
  // One part of the URL; empty when it has none.
  std::string Part(CURLUPart part, unsigned int flags = 0) const {
    char* text = nullptr;
    const CURLUcode code = curl_url_get(handle_, part, &text, flags);
    // libcurl may hand back a copy even when it fails (a host name it cannot
    // convert to punycode): the copy is released on every way out.
    const std::unique_ptr<char, decltype(&curl_free)> held(text, &curl_free);
    if (code != CURLUE_OK || text == nullptr) return {};
    return std::string(text);
  }

 private:
  CURLU* handle_;
};

}  // namespace

std::optional<std::string> UrlProblem(const std::string& url) {
  ParsedUrl parsed;
  const CURLUcode code = parsed.Parse(url);
  if (code == CURLUE_OK) return std::nullopt;
  return std::string(curl_url_strerror(code));
}

std::optional<std::string> UrlScheme(const std::string& url) {
  ParsedUrl parsed;
  if (parsed.Parse(url) != CURLUE_OK) return std::nullopt;
  return util::AsciiLowercase(parsed.Part(CURLUPART_SCHEME));
}

std::string CertificateName(const std::string& url) {
  ParsedUrl parsed;
  if (parsed.Parse(url) != CURLUE_OK) return {};
#ifdef CURLU_PUNYCODE
  std::string host = parsed.Part(CURLUPART_HOST, CURLU_PUNYCODE);
#else
  std::string host = parsed.Part(CURLUPART_HOST);
#endif
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  if (!host.empty() && host.back() == '.') host.pop_back();
  return host;
}

std::string WithoutPassword(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const std::size_t authority = scheme_end + 3;
  const std::size_t authority_end = std::min(url.find_first_of("/?#", authority), url.size());
  const std::size_t at = url.rfind('@', authority_end);
  if (at == std::string_view::npos || at < authority) return std::string(url);
  const std::size_t colon = url.find(':', authority);
  if (colon == std::string_view::npos || colon > at) return std::string(url);
  std::string shown(url.substr(0, colon + 1));
  shown += "***";
  shown += url.substr(at);
  return shown;
}

}  // namespace tessaline::quote
