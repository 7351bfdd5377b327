#include "quote/curl_transport.h"

#include <curl/curl.h>
#include <openssl/err.h>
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
#include "quote/shortage.h"
#include "quote/transport_init.h"
#include "quote/url.h"
#include "util/ascii.h"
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
constexpr std::string_view kNoHeaderFields = "this libcurl cannot show an answer's header fields";

// The floor of the handshake: no RSA key under 2048 bits, no SHA-1 signature.
// A host's OpenSSL configuration usually sets it (Debian's does), but the
// configuration is not read, and the library's built-in level may be lower.
constexpr int kMinSecurityLevel = 2;

// ---------------------------------------------------------------------------
// The answer's headers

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

// What is known of the final answer of one request, once its header fields
// are all in; interim (1xx) answers before it do not count.
struct Answer {
  bool headers_done = false;
  // The method of the request to send next when the answer is a redirect to
  // follow; none when it is the final answer of the exchange.
  std::optional<Method> next;

  // Whether the body now arriving is the one the exchange returns, rather
  // than that of a redirect about to be followed.
  bool InBody() const { return headers_done && !next; }
};

// What the libcurl callbacks of one transfer fill. The header fields are
// read from libcurl, as it took them, from C, where nothing may throw:
// reading them allocates nothing.
struct Transfer {
  Transfer(CURL* handle, std::size_t max_body_bytes) : easy(handle), body(max_body_bytes) {}

  CURL* easy;
  Method method = Method::kPost;  // of the request now sent
  Answer answer;
  BodyReader body;
  // Whether an allocation failed while the request was sent and answered.
  bool short_of_memory = false;
};

// The value of the `index`th field `name` of the answer now arriving, as
// libcurl stored it, without the blanks around it that libcurl itself skips
// when it reads a field (C's isspace: a form feed or a carriage return too);
// none when the answer has no such field.
std::optional<std::string_view> FieldOf(CURL* easy, const char* name, std::size_t index) {
  curl_header* field = nullptr;
  if (curl_easy_header(easy, name, index, CURLH_HEADER, -1, &field) != CURLHE_OK) return {};
  return util::TrimAscii(field->value, util::kAsciiSpace);
}

// The target the answer now arriving names: its first Location field that is
// not blank, which is the one libcurl takes to follow; none without one.
std::optional<std::string_view> LocationOf(CURL* easy) {
  for (std::size_t i = 0;; ++i) {
    const std::optional<std::string_view> location = FieldOf(easy, "Location", i);
    if (!location || !location->empty()) return location;
  }
}

// libcurl hands each answer's header block on line by line, as it read it,
// and ends it with the empty line; its status is then the one libcurl read.
// Lines after the final answer's block are trailers.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  Answer& answer = transfer.answer;
  const std::size_t bytes = size * count;
  if (answer.headers_done || bytes == 0 || (data[0] != '\r' && data[0] != '\n')) return bytes;
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return bytes;  // an interim answer; the final one follows
  answer.headers_done = true;
  if (LocationOf(transfer.easy)) answer.next = RedirectMethod(status, transfer.method);
  if (answer.InBody()) {
    // Only gzip was asked for; any other coding is handed on as it came.
    const std::optional<std::string_view> coding = FieldOf(transfer.easy, "Content-Encoding", 0);
    transfer.body.Start(coding && util::EqualsIgnoringAsciiCase(*coding, "gzip"));
  }
  return bytes;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  // A redirect's body is not kept.
  if (!transfer.answer.InBody()) return size * count;
  // Zero ends the transfer with a write error; the reader knows why.
  return transfer.body.Take(std::string_view(data, size * count)) ? size * count : 0;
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
  X509_STORE* store = TrustStore(*tls.roots);
  if (store == nullptr) return CURLE_OUT_OF_MEMORY;
  SSL_CTX_set1_cert_store(context, store);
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
  bool ShortOfMemory(const Transfer& transfer, CURLcode code) const;
  util::Error UnusedLocation(const std::string& url) const;

  TransportLimits limits_;
  CURL* easy_ = nullptr;
  // Whether the libraries started whole and the handle holds the options
  // the transport needs; every exchange fails as memory running out when not.
  bool usable_ = false;
  // Why no exchange is made, when this libcurl lacks what the transport
  // needs; empty otherwise.
  std::string_view refusal_;
  char error_buffer_[CURL_ERROR_SIZE] = {};
  TlsSettings tls_;
};

CurlTransport::CurlTransport(const RootPool* roots, TransportLimits limits) : limits_(limits) {
  // Libraries that did not start whole are left alone.
  if (!InitializeTransport()) return;
  easy_ = curl_easy_init();
  if (easy_ == nullptr) return;
  // libcurl copies these texts; one it cannot copy for want of memory keeps
  // its default, every proxy of the environment for one.
  usable_ = curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            // An empty proxy switches off every proxy variable of the environment.
            curl_easy_setopt(easy_, CURLOPT_PROXY, "") == CURLE_OK;
  if (!usable_) return;
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_buffer_);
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
  // Without its header fields an answer cannot be told from a redirect (a
  // libcurl built without the header API).
  curl_header* field = nullptr;
  if (curl_easy_header(easy_, "Location", 0, CURLH_HEADER, -1, &field) == CURLHE_NOT_BUILT_IN) {
    refusal_ = kNoHeaderFields;
    return;
  }
  if (roots == nullptr) return;
  tls_.roots = roots;
  const CURLcode data = curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, &tls_);
  const CURLcode hook = curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, OnSslContext);
  // Without the hook the pool could not be the handshake's trust; refuse to
  // connect rather than trust anything else.
  if (data != CURLE_OK || hook != CURLE_OK) refusal_ = kNoTlsHook;
}

CURLcode CurlTransport::Send(Transfer& transfer, const std::string& url, Method method,
                             curl_slist* headers, Clock::time_point deadline) {
  // What OpenSSL's error queue holds afterwards is this transfer's. Setting
  // the transfer up counts among its shortages: a host name that could not be
  // copied fails the handshake in other words.
  ERR_clear_error();
  const unsigned long shortages = ShortagesSoFar();
  transfer.short_of_memory = false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return CURLE_OPERATION_TIMEDOUT;
  curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  // libcurl copies the URL; without it the transfer would have none.
  if (curl_easy_setopt(easy_, CURLOPT_URL, url.c_str()) == CURLE_OUT_OF_MEMORY) {
    throw std::bad_alloc();
  }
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
  transfer.method = method;
  transfer.answer = Answer{};
  transfer.body.set_deadline(deadline);
  error_buffer_[0] = '\0';
  const CURLcode code = curl_easy_perform(easy_);
  transfer.short_of_memory = ShortagesSoFar() != shortages;
  return code;
}

// Whether OpenSSL's error queue holds a failed allocation; empties it.
bool MallocFailureQueued() {
  bool found = false;
  while (const unsigned long error = ERR_get_error()) {
    found = found || ERR_GET_REASON(error) == ERR_R_MALLOC_FAILURE;
  }
  return found;
}

// libcurl and OpenSSL name a shortage of memory in many ways ("Out of
// memory", "decode error", "unable to get local issuer certificate"), and
// sometimes name something else. Memory ran out when libcurl says so, when
// an allocation failed during the transfer (quote/shortage.h), when OpenSSL's
// queue holds a failed allocation, or when a verification failed with roots
// the pool lost for want of memory.
bool CurlTransport::ShortOfMemory(const Transfer& transfer, CURLcode code) const {
  const bool queued = MallocFailureQueued();
  return code == CURLE_OUT_OF_MEMORY || transfer.short_of_memory || queued ||
         (code == CURLE_PEER_FAILED_VERIFICATION && tls_.roots != nullptr &&
          LacksRootsForWantOfMemory(*tls_.roots));
}

util::Error CurlTransport::FailedSend(const Transfer& transfer, CURLcode code,
                                      const std::string& url) const {
  // Memory running out before the body is the exchange's failure, reported
  // by GetLatest.
  const bool short_of_memory = ShortOfMemory(transfer, code);
  if (short_of_memory && !transfer.answer.InBody()) throw std::bad_alloc();
  // libcurl's texts sometimes end in a blank or a line feed.
  std::string cause(util::TrimAsciiEnd(
      error_buffer_[0] != '\0' ? error_buffer_ : curl_easy_strerror(code), " \n"));
  if (transfer.answer.InBody()) {
    if (!transfer.body.failure().empty()) return util::Error::Fixed(transfer.body.failure());
    if (short_of_memory) return util::Error::Fixed(kBodyOutOfMemory);
    if (code == CURLE_OPERATION_TIMEDOUT) return util::Error::Fixed(kBodyTimeout);
    if (code == CURLE_PARTIAL_FILE) return util::Error::Fixed(kBodyCut);
    return util::Error{cause};
  }
  if (code == CURLE_OPERATION_TIMEDOUT) cause = kHeaderTimeout;
  return util::Error{TransportError(url, cause)};
}

util::Error CurlTransport::UnusedLocation(const std::string& url) const {
  std::string cause(kBadLocation);
  cause += util::QuotedText(LocationOf(easy_).value_or(""));
  return util::Error{TransportError(url, cause)};
}

util::Result<util::ByteBuffer> CurlTransport::Exchange(const Request& request) {
  if (!usable_) throw std::bad_alloc();
  if (!refusal_.empty()) return util::Error{TransportError(request.url, refusal_)};

  // One time-out covers the whole exchange, redirects included.
  const Clock::time_point deadline = Clock::now() + limits_.timeout;
  const CurlList post_headers = ToCurlList(WireHeaderLines(request.headers, Method::kPost));
  const CurlList get_headers = ToCurlList(WireHeaderLines(request.headers, Method::kGet));
  Transfer transfer(easy_, limits_.max_body_bytes);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &transfer);
  std::string url = request.url;
  Method method = request.method;
  for (int redirects = 0;; ++redirects) {
    curl_slist* headers = method == Method::kPost ? post_headers.get() : get_headers.get();
    const CURLcode code = Send(transfer, url, method, headers, deadline);
    if (code != CURLE_OK) return FailedSend(transfer, code, url);
    const std::optional<Method> next = transfer.answer.next;
    if (!next) break;
    const char* location = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location);
    // libcurl resolves the Location it took; one it did not take after all
    // (a field folded over two lines) cannot be followed, and the body was
    // not kept.
    if (location == nullptr) return UnusedLocation(url);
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
