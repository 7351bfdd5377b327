#include "quote/curl_transport.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "quote/body_reader.h"
#include "quote/request.h"
#include "quote/roots_impl.h"
#include "quote/transport_init.h"
#include "quote/url.h"
#include "util/ascii.h"
#include "util/integer.h"
#include "util/quoted_text.h"

namespace tessaline::quote {
namespace {

using Clock = BodyReader::Clock;

// Nine redirects are followed; the tenth redirect answer ends the exchange.
constexpr int kMaxRedirectsFollowed = 9;
constexpr std::string_view kErrorMethod = "Post";
constexpr std::string_view kTooManyRedirects = "stopped after 10 redirects";
constexpr std::string_view kHeaderTimeout =
    "context deadline exceeded (Client.Timeout exceeded while awaiting headers)";
constexpr std::string_view kPlainRedirect = "refusing a redirect to a plain http:// address";
constexpr std::string_view kUnsupportedScheme = "unsupported protocol scheme ";
constexpr std::string_view kBadLocation = "failed to parse Location header ";
constexpr std::string_view kNoTlsHook =
    "this libcurl cannot restrict TLS trust to the program's root certificates";

// The floor of the handshake: no RSA key under 2048 bits, no SHA-1 signature.
// A host's OpenSSL configuration usually sets it (Debian's does), but the
// configuration is not read, and the library's built-in level may be lower.
constexpr int kMinSecurityLevel = 2;

// ---------------------------------------------------------------------------
// The answer's headers

// What is known of the answer currently arriving; a redirect or an interim
// (1xx) answer starts a new one.
struct Answer {
  long status = 0;
  bool has_location = false;
  bool headers_done = false;
  // Whether the first Content-Encoding field names gzip; unset before one
  // came. Only that is kept: headers are read from C, where nothing may
  // throw, so reading them allocates nothing.
  std::optional<bool> gzip_encoded;

  // Whether the body now arriving is the one GetLatest reads, rather than
  // that of a redirect about to be followed.
  bool InBody() const;
};

// What the libcurl callbacks of one transfer fill.
struct Transfer {
  explicit Transfer(std::size_t max_body_bytes) : body(max_body_bytes) {}

  Answer answer;
  BodyReader body;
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

// The blanks around a header field's value, and the line end after it.
constexpr std::string_view kHeaderBlanks = " \t\r\n";

// The status of an answer's status line ("HTTP/1.1 200 OK"); 0 when it has none.
long StatusOf(std::string_view status_line) {
  const std::size_t blank = status_line.find(' ');
  if (blank == std::string_view::npos) return 0;
  const util::ParsedDecimal status = util::ParseDecimal(status_line.substr(blank + 1, 3), 0, 999);
  return status.ok() ? static_cast<long>(status.value) : 0;
}

// A header list of libcurl's, freed with its owner.
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// libcurl's copy of `lines`. Its allocation failing is memory running out
// like any other: std::bad_alloc, which GetLatest reports.
CurlList ToCurlList(const std::vector<std::string>& lines) {
  CurlList list(nullptr, &curl_slist_free_all);
  for (const std::string& line : lines) {
    // On failure libcurl leaves the list as it was.
    curl_slist* longer = curl_slist_append(list.get(), line.c_str());
    if (longer == nullptr) throw std::bad_alloc();
    (void)list.release();
    list.reset(longer);
  }
  return list;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  Answer& answer = transfer.answer;
  const std::string_view line(data, size * count);
  constexpr std::string_view kLocation = "location:";
  constexpr std::string_view kContentEncoding = "content-encoding:";
  if (line.substr(0, 5) == "HTTP/") {
    answer = Answer{};
    answer.status = StatusOf(line);
  } else if (line == "\r\n" || line == "\n") {
    answer.headers_done = answer.status >= 200;
    if (answer.InBody()) {
      // Only gzip was asked for; any other coding is handed on as it came.
      transfer.body.Start(answer.gzip_encoded.value_or(false));
    }
  } else if (util::StartsWithIgnoringAsciiCase(line, kLocation)) {
    // An empty Location names nothing to follow, for libcurl too.
    answer.has_location = !util::TrimAscii(line.substr(kLocation.size()), kHeaderBlanks).empty();
  } else if (util::StartsWithIgnoringAsciiCase(line, kContentEncoding) && !answer.gzip_encoded) {
    answer.gzip_encoded = util::EqualsIgnoringAsciiCase(
        util::TrimAscii(line.substr(kContentEncoding.size()), kHeaderBlanks), "gzip");
  }
  return size * count;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  // A redirect's body is not kept.
  if (!transfer.answer.InBody()) return size * count;
  // Zero ends the transfer with a write error; the reader knows why.
  return transfer.body.Take(std::string_view(data, size * count)) ? size * count : 0;
}

// "Post "<url>": <cause>"; the URL may come from a hostile Location, so its
// control characters are escaped before they reach a terminal.
std::string TransportError(std::string_view url, std::string_view cause) {
  std::string text(kErrorMethod);
  text += ' ';
  text += util::QuotedText(WithoutPassword(url));
  text += ": ";
  text += cause;
  return text;
}

// Where a redirect answer of a request for `url` leads, as libcurl resolved
// its `location`; an error when it is not an https:// URL.
util::Result<std::string> RedirectTarget(const std::string& url, const std::string& location) {
  const std::optional<std::string> scheme = UrlScheme(location);
  if (!scheme) {
    // libcurl hands on a Location it could not resolve as it came.
    std::string cause(kBadLocation);
    cause += util::QuotedText(location);
    return util::Error{TransportError(url, cause)};
  }
  if (*scheme == "https") return location;
  // The answer must come from a server verified against the program's own
  // roots; a plain-http hop would show unverified quotations.
  if (*scheme == "http") return util::Error{TransportError(location, kPlainRedirect)};
  std::string cause(kUnsupportedScheme);
  cause += util::QuotedText(*scheme);
  return util::Error{TransportError(location, cause)};
}

// ---------------------------------------------------------------------------
// The handshake

// What the handshake of each connection needs: the trust, and the name the
// server's certificate must hold.
struct TlsSettings {
  const RootPool* roots = nullptr;
  std::string name;
};

// Called by libcurl for each new connection, after it has configured the
// context and before the handshake.
CURLcode OnSslContext(CURL*, void* ssl_ctx, void* user) {
  const TlsSettings& tls = *static_cast<const TlsSettings*>(user);
  SSL_CTX* context = static_cast<SSL_CTX*>(ssl_ctx);
  // The pool's store is the handshake's only trust; the store that libcurl
  // prepared is dropped with it.
  SSL_CTX_set1_cert_store(context, TrustStore(*tls.roots));
  // libcurl installs a key log when SSLKEYLOGFILE names a file; the program
  // writes no file, least of all the session's secrets.
  SSL_CTX_set_keylog_callback(context, nullptr);
  if (SSL_CTX_get_security_level(context) < kMinSecurityLevel) {
    SSL_CTX_set_security_level(context, kMinSecurityLevel);
  }
  // The name is checked in the handshake, against subjectAltName alone: a
  // Common Name is not a host name.
  if (tls.name.empty()) return CURLE_PEER_FAILED_VERIFICATION;
  X509_VERIFY_PARAM* param = SSL_CTX_get0_param(context);
  X509_VERIFY_PARAM_set_hostflags(
      param, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  const bool named = X509_VERIFY_PARAM_set1_ip_asc(param, tls.name.c_str()) == 1 ||
                     X509_VERIFY_PARAM_set1_host(param, tls.name.c_str(), tls.name.size()) == 1;
  return named ? CURLE_OK : CURLE_PEER_FAILED_VERIFICATION;
}

// ---------------------------------------------------------------------------
// The exchange

class CurlTransport final : public Transport {
 public:
  CurlTransport(const RootPool* roots, TransportLimits limits);
  ~CurlTransport() override { curl_easy_cleanup(easy_); }
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  util::Result<util::ByteBuffer> Exchange(const Request& request) override;

 private:
  CURLcode Send(Transfer& transfer, const std::string& url, Method method, curl_slist* headers,
                Clock::time_point deadline);
  util::Error FailedSend(const Transfer& transfer, CURLcode code, const std::string& url) const;

  TransportLimits limits_;
  CURL* easy_ = nullptr;
  // Set when the handshake hook could not be installed.
  bool refused_ = false;
  char error_buffer_[CURL_ERROR_SIZE] = {};
  TlsSettings tls_;
};

CurlTransport::CurlTransport(const RootPool* roots, TransportLimits limits) : limits_(limits) {
  InitializeTransport();
  easy_ = curl_easy_init();
  if (easy_ == nullptr) return;
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_buffer_);
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  // An empty proxy switches off every proxy variable of the environment.
  curl_easy_setopt(easy_, CURLOPT_PROXY, "");
  curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // The request's own Accept-Encoding line (in the header lists) asks for
  // gzip, and BodyReader decodes it; libcurl would decode every coding it
  // knows, whatever was asked, and outside the time-out.
  curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  // Redirects are followed by Exchange, which knows which statuses count.
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  // Trust comes only from the root pool: no CA file or directory, whatever
  // libcurl was built with or the environment names.
  curl_easy_setopt(easy_, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, OnBody);
  if (roots == nullptr) return;
  tls_.roots = roots;
  const CURLcode data = curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, &tls_);
  const CURLcode hook = curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
  // Without the hook the pool could not be the handshake's trust; refuse to
  // connect rather than trust anything else.
  refused_ = data != CURLE_OK || hook != CURLE_OK;
}

CURLcode CurlTransport::Send(Transfer& transfer, const std::string& url, Method method,
                             curl_slist* headers, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return CURLE_OPERATION_TIMEDOUT;
  curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
  if (method == Method::kPost) {
    curl_easy_setopt(easy_, CURLOPT_POST, 1L);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, 0L);
  } else {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
  // A new connection made for this request must prove this URL's host.
  tls_.name = CertificateName(url);
  transfer.answer = Answer{};
  transfer.body.set_deadline(deadline);
  error_buffer_[0] = '\0';
  return curl_easy_perform(easy_);
}

util::Error CurlTransport::FailedSend(const Transfer& transfer, CURLcode code,
                                      const std::string& url) const {
  // libcurl's texts sometimes end in a blank or a line feed.
  std::string cause(util::TrimAsciiEnd(
      error_buffer_[0] != '\0' ? error_buffer_ : curl_easy_strerror(code), " \n"));
  if (transfer.answer.InBody()) {
    if (!transfer.body.failure().empty()) return util::Error::Fixed(transfer.body.failure());
    if (code == CURLE_OPERATION_TIMEDOUT) return util::Error::Fixed(kBodyTimeout);
    if (code == CURLE_PARTIAL_FILE) return util::Error::Fixed(kBodyCut);
    return util::Error{cause};
  }
  if (code == CURLE_OPERATION_TIMEDOUT) cause = kHeaderTimeout;
  return util::Error{TransportError(url, cause)};
}

util::Result<util::ByteBuffer> CurlTransport::Exchange(const Request& request) {
  if (easy_ == nullptr)
    return util::Error{TransportError(request.url, curl_easy_strerror(CURLE_FAILED_INIT))};
  if (refused_) return util::Error{TransportError(request.url, kNoTlsHook)};

  // One time-out covers the whole exchange, redirects included.
  const Clock::time_point deadline = Clock::now() + limits_.timeout;
  const CurlList post_headers = ToCurlList(WireHeaderLines(request.headers, Method::kPost));
  const CurlList get_headers = ToCurlList(WireHeaderLines(request.headers, Method::kGet));
  Transfer transfer(limits_.max_body_bytes);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &transfer);
  std::string url = request.url;
  Method method = request.method;
  for (int redirects = 0;; ++redirects) {
    curl_slist* headers = method == Method::kPost ? post_headers.get() : get_headers.get();
    const CURLcode code = Send(transfer, url, method, headers, deadline);
    if (code != CURLE_OK) return FailedSend(transfer, code, url);
    const char* location = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location);
    const std::optional<Method> next = RedirectMethod(transfer.answer.status, method);
    if (!next || location == nullptr) break;
    // The redirect not followed is named by its target.
    if (redirects == kMaxRedirectsFollowed)
      return util::Error{TransportError(location, kTooManyRedirects)};
    util::Result<std::string> target = RedirectTarget(url, location);
    if (!target.ok()) return std::move(target).error();
    url = std::move(*target);
    method = *next;
  }
  if (!transfer.body.Finish()) return util::Error::Fixed(transfer.body.failure());
  return transfer.body.TakeBody();
}

}  // namespace

std::unique_ptr<Transport> MakeCurlTransport(const RootPool* roots, TransportLimits limits) {
  return std::make_unique<CurlTransport>(roots, limits);
}

}  // namespace tessaline::quote
