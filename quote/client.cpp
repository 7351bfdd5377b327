#include "quote/client.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "quote/decode.h"
#include "quote/request.h"
#include "quote/roots_impl.h"

namespace tessaline::quote {
namespace {

using Clock = std::chrono::steady_clock;

// The client's overall time-out: connect, TLS, request, redirects and body.
constexpr std::chrono::seconds kTimeout{5};
// Nine redirects are followed; the tenth redirect answer ends the exchange.
constexpr int kMaxRedirectsFollowed = 9;
constexpr std::string_view kErrorMethod = "Post";
constexpr std::string_view kTooManyRedirects = "stopped after 10 redirects";
constexpr std::string_view kHeaderTimeout =
    "context deadline exceeded (Client.Timeout exceeded while awaiting headers)";
constexpr std::string_view kBodyTimeout =
    "context deadline exceeded (Client.Timeout or context cancellation while reading body)";
constexpr std::string_view kBodyCut = "unexpected EOF";
constexpr std::string_view kBodyOutOfMemory = "out of memory while reading the body";
constexpr std::string_view kDecodeOutOfMemory = "out of memory while decoding the body";
constexpr std::string_view kPlainRedirect = "refusing a redirect to a plain http:// address";
constexpr std::string_view kNoTlsHook =
    "this libcurl cannot restrict TLS trust to the program's root certificates";
// "resp code is %d, body is %s"
constexpr std::string_view kCodeErrorHead = "resp code is ";
constexpr std::string_view kCodeErrorMiddle = ", body is ";

// What is known of the answer currently arriving; a redirect or an interim
// (1xx) answer starts a new one.
struct Answer {
  long status = 0;
  bool has_location = false;
  bool headers_done = false;
  std::string body;
  bool out_of_memory = false;

  // Whether the body now arriving is the one GetLatest reads, rather than
  // that of a redirect about to be followed.
  bool InBody() const;
};

// The method of the request that follows an answer with `status`, or none
// when the answer is not a redirect to follow: 301, 302 and 303 turn the POST
// into a GET, 307 and 308 keep the method; other statuses are final.
std::optional<Method> RedirectMethod(long status, Method method) {
  switch (status) {
    case 301:
    case 302:
    case 303:
      return Method::kGet;
    case 307:
    case 308:
      return method;
    default:
      return std::nullopt;
  }
}

bool Answer::InBody() const {
  return headers_done && !(has_location && RedirectMethod(status, Method::kPost));
}

curl_slist* ToCurlList(const std::vector<std::string>& lines) {
  curl_slist* list = nullptr;
  for (const std::string& line : lines) list = curl_slist_append(list, line.c_str());
  return list;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char a =
        text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  Answer& answer = *static_cast<Answer*>(user);
  const std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    answer = Answer{};
    const std::size_t blank = line.find(' ');
    if (blank != std::string_view::npos) {
      answer.status = std::atol(std::string(line.substr(blank + 1, 3)).c_str());
    }
  } else if (line == "\r\n" || line == "\n") {
    answer.headers_done = answer.status >= 200;
  } else if (StartsWithNoCase(line, "location:")) {
    answer.has_location = true;
  }
  return size * count;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  Answer& answer = *static_cast<Answer*>(user);
  try {
    answer.body.append(data, size * count);
  } catch (const std::bad_alloc&) {
    answer.out_of_memory = true;
    return 0;  // ends the transfer with a write error
  }
  return size * count;
}

// Installs the pool's store as the handshake's only trust; the store that
// libcurl prepared is dropped with it.
CURLcode OnSslContext(CURL*, void* ssl_ctx, void* user) {
  const RootPool& roots = *static_cast<const RootPool*>(user);
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), TrustStore(roots));
  return CURLE_OK;
}

// `url` with the password of its user information, if any, shown as "***":
// error texts reach the terminal.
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

std::string TransportError(std::string_view url, std::string_view cause) {
  std::string text(kErrorMethod);
  text += " \"";
  text += WithoutPassword(url);
  text += "\": ";
  text += cause;
  return text;
}

// Whether `url` (absolute, as libcurl resolves a Location) uses https.
bool IsHttps(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  }
  return true;
}

}  // namespace

struct ServiceClient::Impl {
  Impl(std::string_view endpoint_url, std::string_view web_origin);
  ~Impl() {
    curl_easy_cleanup(easy);
    curl_slist_free_all(post_headers);
    curl_slist_free_all(get_headers);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  Result<std::string> Exchange();
  CURLcode Send(const std::string& url, Method method, Clock::time_point deadline);
  Error FailedSend(CURLcode code, const std::string& url) const;

  std::string endpoint;
  CURL* easy = nullptr;
  curl_slist* post_headers = nullptr;
  curl_slist* get_headers = nullptr;
  bool transport_refused = false;
  char error_buffer[CURL_ERROR_SIZE] = {};
  Answer answer;
};

ServiceClient::Impl::Impl(std::string_view endpoint_url, std::string_view web_origin)
    : endpoint(endpoint_url) {
  static const CURLcode global_init = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)global_init;
  easy = curl_easy_init();
  const RequestHeaders headers = LatestQuotesHeaders(web_origin);
  post_headers = ToCurlList(WireHeaderLines(headers, Method::kPost));
  get_headers = ToCurlList(WireHeaderLines(headers, Method::kGet));
  if (easy == nullptr) return;
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // An empty proxy switches off every proxy variable of the environment.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Decode gzip answers; the request's own Accept-Encoding line (in the
  // header lists) replaces the one libcurl would write.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
  // Redirects are followed by Exchange, which knows which statuses count.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Trust comes only from the installed root pool: no CA file or directory,
  // whatever libcurl was built with or the environment names.
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &answer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
}

CURLcode ServiceClient::Impl::Send(const std::string& url, Method method,
                                   Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return CURLE_OPERATION_TIMEDOUT;
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  if (method == Method::kPost) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, post_headers);
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, get_headers);
  }
  answer = Answer{};
  error_buffer[0] = '\0';
  return curl_easy_perform(easy);
}

Error ServiceClient::Impl::FailedSend(CURLcode code, const std::string& url) const {
  std::string cause = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
  // libcurl's texts sometimes end in a blank or a line feed.
  while (!cause.empty() && (cause.back() == ' ' || cause.back() == '\n')) cause.pop_back();
  if (answer.InBody()) {
    if (code == CURLE_OPERATION_TIMEDOUT) return Error{std::string(kBodyTimeout)};
    if (code == CURLE_PARTIAL_FILE) return Error{std::string(kBodyCut)};
    if (answer.out_of_memory) return Error{std::string(kBodyOutOfMemory)};
    return Error{cause};
  }
  if (code == CURLE_OPERATION_TIMEDOUT) cause = kHeaderTimeout;
  return Error{TransportError(url, cause)};
}

Result<std::string> ServiceClient::Impl::Exchange() {
  // A malformed endpoint fails before anything is sent.
  CURLU* parsed = curl_url();
  const CURLUcode parse_code = curl_url_set(parsed, CURLUPART_URL, endpoint.c_str(), 0);
  curl_url_cleanup(parsed);
  if (parse_code != CURLUE_OK) {
    return Error{"parse \"" + endpoint + "\": " + curl_url_strerror(parse_code)};
  }
  if (easy == nullptr)
    return Error{TransportError(endpoint, curl_easy_strerror(CURLE_FAILED_INIT))};
  if (transport_refused) return Error{TransportError(endpoint, kNoTlsHook)};

  // One time-out covers the whole exchange, redirects included.
  const Clock::time_point deadline = Clock::now() + kTimeout;
  std::string url = endpoint;
  Method method = Method::kPost;
  for (int redirects = 0;; ++redirects) {
    const CURLcode code = Send(url, method, deadline);
    if (code != CURLE_OK) {
      Error error = FailedSend(code, url);
      answer = Answer{};
      return error;
    }
    const char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    const std::optional<Method> next = RedirectMethod(answer.status, method);
    if (!next || location == nullptr) break;
    if (redirects == kMaxRedirectsFollowed) {
      answer = Answer{};
      return Error{TransportError(url, kTooManyRedirects)};
    }
    // The answer must come from a server verified against the program's own
    // roots; a plain-http hop would show unverified quotations.
    if (!IsHttps(location)) {
      std::string target = location;
      answer = Answer{};
      return Error{TransportError(target, kPlainRedirect)};
    }
    url = location;
    method = *next;
  }
  std::string body = std::move(answer.body);
  answer = Answer{};
  return body;
}

ServiceClient::ServiceClient(std::string_view endpoint, std::string_view web_origin)
    : impl_(std::make_unique<Impl>(endpoint, web_origin)) {}

ServiceClient::~ServiceClient() = default;

void ServiceClient::InstallTransport(const RootPool& roots) {
  if (impl_->easy == nullptr) return;
  const CURLcode data = curl_easy_setopt(impl_->easy, CURLOPT_SSL_CTX_DATA, &roots);
  const CURLcode hook = curl_easy_setopt(impl_->easy, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
  // Without the hook the pool could not be the handshake's trust; refuse to
  // connect rather than trust anything else.
  impl_->transport_refused = data != CURLE_OK || hook != CURLE_OK;
}

Result<QuoteList> ServiceClient::GetLatest() {
  Result<std::string> body = impl_->Exchange();
  if (!body.ok()) return body.error();
  try {
    Result<GetLatestBody> decoded = DecodeGetLatestBody(*body);
    if (!decoded.ok()) return decoded.error();
    if (decoded->Code != 0) {
      std::string text(kCodeErrorHead);
      text += std::to_string(decoded->Code);
      text += kCodeErrorMiddle;
      text += *body;
      return Error{std::move(text)};
    }
    return std::move(decoded->Data);
  } catch (const std::bad_alloc&) {
    return Error{std::string(kDecodeOutOfMemory)};
  }
}

}  // namespace tessaline::quote
