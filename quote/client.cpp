#include "quote/client.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "quote/decode.h"
#include "quote/request.h"
#include "quote/roots_impl.h"
#include "util/ascii.h"
#include "util/quote.h"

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
constexpr std::string_view kUnsupportedScheme = "unsupported protocol scheme ";
constexpr std::string_view kBadLocation = "failed to parse Location header ";
constexpr std::string_view kNoTlsHook =
    "this libcurl cannot restrict TLS trust to the program's root certificates";
// "resp code is %d, body is %s"
constexpr std::string_view kCodeErrorHead = "resp code is ";
constexpr std::string_view kCodeErrorMiddle = ", body is ";

// The floor of the handshake: no RSA key under 2048 bits, no SHA-1 signature.
// A host's OpenSSL configuration usually sets it (Debian's does), but the
// configuration is not read, and the library's built-in level may be lower.
constexpr int kMinSecurityLevel = 2;

// ---------------------------------------------------------------------------
// Reading the body

// No real answer comes near this (about 10 KB; a stress answer of 100,000
// records is 32 MB), and it keeps a hostile answer, a gzip bomb above all,
// from taking more memory than a small host has.
constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;
constexpr std::string_view kBodyTooLarge = "the answer's body is larger than 64 MiB";
// Inflating stops at every block to check the deadline and the limit.
constexpr std::size_t kInflateBlockBytes = std::size_t{64} << 10;
constexpr std::string_view kGzipHeader = "gzip: invalid header";
constexpr std::string_view kGzipChecksum = "gzip: invalid checksum";
constexpr std::string_view kGzipData = "gzip: corrupt data";

// Collects the final answer's body as it arrives: as it came, or inflated
// when it is gzip-compressed, within kMaxBodyBytes and the deadline. A gzip
// body may hold several members one after another, read as one stream.
class BodyReader {
 public:
  BodyReader() = default;
  ~BodyReader() {
    if (zlib_ready_) inflateEnd(&zlib_);
  }
  BodyReader(const BodyReader&) = delete;
  BodyReader& operator=(const BodyReader&) = delete;

  void set_deadline(Clock::time_point deadline) { deadline_ = deadline; }

  // Starts a new body, dropping whatever an earlier answer left.
  void Start(bool gzip);
  // Takes the next piece; false when the body has failed (see failure()).
  bool Take(std::string_view piece);
  // After the last piece; false when a gzip member was left unfinished.
  bool Finish();

  // Why the body failed: one of the read errors; empty while it has not.
  std::string_view failure() const { return failure_; }
  std::string TakeBody() { return std::move(body_); }

 private:
  bool Fail(std::string_view why) {
    failure_ = why;
    return false;
  }
  bool Append(const unsigned char* data, std::size_t size);
  bool Inflate(std::string_view piece);
  bool StartMember();
  std::string_view InflateError(int status) const;

  Clock::time_point deadline_ = Clock::time_point::max();
  std::string body_;
  std::string_view failure_;
  bool gzip_ = false;
  z_stream zlib_{};
  gz_header gzip_header_{};
  bool zlib_ready_ = false;
  bool in_member_ = false;
  std::array<unsigned char, kInflateBlockBytes> block_;
};

void BodyReader::Start(bool gzip) {
  body_.clear();
  failure_ = {};
  gzip_ = gzip;
  in_member_ = false;
}

bool BodyReader::Take(std::string_view piece) {
  if (!failure_.empty()) return false;
  if (!gzip_) return Append(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
  // zlib counts its input in uInt; pieces from libcurl are small, but a
  // bound keeps that true whatever the buffer size.
  while (!piece.empty()) {
    const std::string_view part = piece.substr(0, kInflateBlockBytes);
    if (!Inflate(part)) return false;
    piece.remove_prefix(part.size());
  }
  return true;
}

bool BodyReader::Finish() {
  if (!failure_.empty()) return false;
  if (in_member_) return Fail(kBodyCut);
  return true;
}

bool BodyReader::Append(const unsigned char* data, std::size_t size) {
  if (size > kMaxBodyBytes - body_.size()) return Fail(kBodyTooLarge);
  try {
    body_.append(reinterpret_cast<const char*>(data), size);
  } catch (const std::bad_alloc&) {
    return Fail(kBodyOutOfMemory);
  }
  return true;
}

bool BodyReader::StartMember() {
  // zlib judges the magic number once it holds both bytes; a lone byte that
  // cannot begin one is already an invalid header, not a cut stream.
  constexpr Bytef kGzipMagic = 0x1f;
  if (zlib_.avail_in > 0 && *zlib_.next_in != kGzipMagic) return Fail(kGzipHeader);
  const int status = zlib_ready_ ? inflateReset(&zlib_)
                                 // 16 + the largest window: gzip framing only.
                                 : inflateInit2(&zlib_, 16 + MAX_WBITS);
  if (status != Z_OK) return Fail(status == Z_MEM_ERROR ? kBodyOutOfMemory : kGzipData);
  zlib_ready_ = true;
  gzip_header_ = gz_header{};
  inflateGetHeader(&zlib_, &gzip_header_);
  in_member_ = true;
  return true;
}

bool BodyReader::Inflate(std::string_view piece) {
  zlib_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
  zlib_.avail_in = static_cast<uInt>(piece.size());
  bool output_waiting = false;
  while (zlib_.avail_in > 0 || output_waiting) {
    if (!in_member_ && !StartMember()) return false;
    zlib_.next_out = block_.data();
    zlib_.avail_out = static_cast<uInt>(block_.size());
    const int status = inflate(&zlib_, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      return Fail(InflateError(status));
    }
    if (!Append(block_.data(), block_.size() - zlib_.avail_out)) return false;
    if (Clock::now() >= deadline_) return Fail(kBodyTimeout);
    // A full block may leave output waiting; at a member's end all is out.
    output_waiting = status == Z_OK && zlib_.avail_out == 0;
    if (status == Z_STREAM_END) {
      in_member_ = false;  // whatever follows must be another member
    } else if (status == Z_BUF_ERROR) {
      break;  // nothing more without more input
    }
  }
  return true;
}

std::string_view BodyReader::InflateError(int status) const {
  if (status == Z_MEM_ERROR) return kBodyOutOfMemory;
  if (status != Z_DATA_ERROR) return kGzipData;
  if (gzip_header_.done != 1) return kGzipHeader;
  // zlib tells a failed trailer check only by its message.
  const char* message = zlib_.msg != nullptr ? zlib_.msg : "";
  if (std::strcmp(message, "incorrect data check") == 0 ||
      std::strcmp(message, "incorrect length check") == 0) {
    return kGzipChecksum;
  }
  return kGzipData;
}

// ---------------------------------------------------------------------------
// The answer's headers

// What is known of the answer currently arriving; a redirect or an interim
// (1xx) answer starts a new one.
struct Answer {
  long status = 0;
  bool has_location = false;
  bool headers_done = false;
  // The value of the first Content-Encoding field, blanks trimmed.
  std::optional<std::string> content_encoding;

  // Whether the body now arriving is the one GetLatest reads, rather than
  // that of a redirect about to be followed.
  bool InBody() const;
};

// What the libcurl callbacks of one transfer fill.
struct Transfer {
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

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

curl_slist* ToCurlList(const std::vector<std::string>& lines) {
  curl_slist* list = nullptr;
  for (const std::string& line : lines) list = curl_slist_append(list, line.c_str());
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
    const std::size_t blank = line.find(' ');
    if (blank != std::string_view::npos) {
      answer.status = std::atol(std::string(line.substr(blank + 1, 3)).c_str());
    }
  } else if (line == "\r\n" || line == "\n") {
    answer.headers_done = answer.status >= 200;
    if (answer.InBody()) {
      // Only gzip was asked for; any other coding is handed on as it came.
      transfer.body.Start(answer.content_encoding &&
                          util::EqualsIgnoringAsciiCase(*answer.content_encoding, "gzip"));
    }
  } else if (util::StartsWithIgnoringAsciiCase(line, kLocation)) {
    // An empty Location names nothing to follow, for libcurl too.
    answer.has_location = !TrimBlanks(line.substr(kLocation.size())).empty();
  } else if (util::StartsWithIgnoringAsciiCase(line, kContentEncoding) &&
             !answer.content_encoding) {
    answer.content_encoding = std::string(TrimBlanks(line.substr(kContentEncoding.size())));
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

// ---------------------------------------------------------------------------
// URLs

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
    if (curl_url_get(handle_, part, &text, flags) != CURLUE_OK) return {};
    std::string value = text;
    curl_free(text);
    return value;
  }

 private:
  CURLU* handle_;
};

// The name the server's certificate must hold for `url`: its host, without
// the brackets of an IPv6 address or a final dot, international names in
// their ASCII form. Empty when `url` does not parse.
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
Result<std::string> RedirectTarget(const std::string& url, const std::string& location) {
  ParsedUrl parsed;
  if (parsed.Parse(location) != CURLUE_OK) {
    // libcurl hands on a Location it could not resolve as it came.
    std::string cause(kBadLocation);
    cause += util::QuotedText(location);
    return Error{TransportError(url, cause)};
  }
  const std::string scheme = util::AsciiLowercase(parsed.Part(CURLUPART_SCHEME));
  if (scheme == "https") return location;
  // The answer must come from a server verified against the program's own
  // roots; a plain-http hop would show unverified quotations.
  if (scheme == "http") return Error{TransportError(location, kPlainRedirect)};
  std::string cause(kUnsupportedScheme);
  cause += util::QuotedText(scheme);
  return Error{TransportError(location, cause)};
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

}  // namespace

void InitializeTransport() {
  static const bool initialized = [] {
    // Whatever starts OpenSSL first decides whether its configuration is
    // read: a file named by OPENSSL_CONF could lower the security level or,
    // being a FIFO, hang every run.
    OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    // libcurl opens the key log file, creating it, during its global
    // initialization; the handshake hook drops the callback as well.
    ::unsetenv("SSLKEYLOGFILE");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)initialized;
}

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
  TlsSettings tls;
  Transfer transfer;
};

ServiceClient::Impl::Impl(std::string_view endpoint_url, std::string_view web_origin)
    : endpoint(endpoint_url) {
  InitializeTransport();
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
  // The request's own Accept-Encoding line (in the header lists) asks for
  // gzip, and BodyReader decodes it; libcurl would decode every coding it
  // knows, whatever was asked, and outside the time-out.
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  // Redirects are followed by Exchange, which knows which statuses count.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Trust comes only from the installed root pool: no CA file or directory,
  // whatever libcurl was built with or the environment names.
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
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
  // A new connection made for this request must prove this URL's host.
  tls.name = CertificateName(url);
  transfer.answer = Answer{};
  transfer.body.set_deadline(deadline);
  error_buffer[0] = '\0';
  return curl_easy_perform(easy);
}

Error ServiceClient::Impl::FailedSend(CURLcode code, const std::string& url) const {
  std::string cause = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
  // libcurl's texts sometimes end in a blank or a line feed.
  while (!cause.empty() && (cause.back() == ' ' || cause.back() == '\n')) cause.pop_back();
  if (transfer.answer.InBody()) {
    if (!transfer.body.failure().empty()) return Error{std::string(transfer.body.failure())};
    if (code == CURLE_OPERATION_TIMEDOUT) return Error{std::string(kBodyTimeout)};
    if (code == CURLE_PARTIAL_FILE) return Error{std::string(kBodyCut)};
    return Error{cause};
  }
  if (code == CURLE_OPERATION_TIMEDOUT) cause = kHeaderTimeout;
  return Error{TransportError(url, cause)};
}

Result<std::string> ServiceClient::Impl::Exchange() {
  // A malformed endpoint fails before anything is sent.
  {
    ParsedUrl parsed;
    const CURLUcode parse_code = parsed.Parse(endpoint);
    if (parse_code != CURLUE_OK) {
      return Error{"parse " + util::QuotedText(endpoint) + ": " + curl_url_strerror(parse_code)};
    }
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
    if (code != CURLE_OK) return FailedSend(code, url);
    const char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    const std::optional<Method> next = RedirectMethod(transfer.answer.status, method);
    if (!next || location == nullptr) break;
    // The redirect not followed is named by its target.
    if (redirects == kMaxRedirectsFollowed)
      return Error{TransportError(location, kTooManyRedirects)};
    Result<std::string> target = RedirectTarget(url, location);
    if (!target.ok()) return target.error();
    url = std::move(*target);
    method = *next;
  }
  if (!transfer.body.Finish()) return Error{std::string(transfer.body.failure())};
  return transfer.body.TakeBody();
}

ServiceClient::ServiceClient(std::string_view endpoint, std::string_view web_origin)
    : impl_(std::make_unique<Impl>(endpoint, web_origin)) {}

ServiceClient::~ServiceClient() = default;

void ServiceClient::InstallTransport(const RootPool& roots) {
  if (impl_->easy == nullptr) return;
  impl_->tls.roots = &roots;
  const CURLcode data = curl_easy_setopt(impl_->easy, CURLOPT_SSL_CTX_DATA, &impl_->tls);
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
