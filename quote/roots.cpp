#include "quote/roots.h"

#include <set>
#include <string>
#include <utility>

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "quote/roots_impl.h"

namespace tessaline::quote {

struct RootPool::Impl {
  Impl() : store(X509_STORE_new()) {}
  ~Impl() { X509_STORE_free(store); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  X509_STORE* store;
  std::set<std::string> ders;  // encoded bytes of the certificates added
};

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";
constexpr std::string_view kCertificateType = "CERTIFICATE";

// One PEM block: its type, its body, and the ends of its BEGIN line and of
// the whole block.
struct PemBlock {
  std::string_view type;
  std::string_view body;
  std::size_t after_begin_line = 0;
  std::size_t after_block = 0;
};

std::size_t LineEnd(std::string_view text, std::size_t pos) {
  const std::size_t end = text.find('\n', pos);
  return end == std::string_view::npos ? text.size() : end;
}

std::string_view TrimLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  return line;
}

// Finds the next block at or after `pos`. A "-----BEGIN" line without a
// matching END line is passed over and the search goes on after it.
bool NextBlock(std::string_view text, std::size_t& pos, PemBlock& block) {
  for (;;) {
    const std::size_t begin = text.find(kBegin, pos);
    if (begin == std::string_view::npos) return false;
    const std::size_t line_end = LineEnd(text, begin);
    pos = line_end;  // on any failure, go on after this BEGIN line
    if (begin != 0 && text[begin - 1] != '\n') continue;
    std::string_view label = TrimLine(text.substr(begin, line_end - begin));
    label.remove_prefix(kBegin.size());
    if (label.size() < kDashes.size() || label.substr(label.size() - kDashes.size()) != kDashes) {
      continue;
    }
    const std::string_view type = label.substr(0, label.size() - kDashes.size());
    std::string end_line = "\n";
    end_line += kEnd;
    end_line += type;
    end_line += kDashes;
    const std::size_t end = text.find(end_line, line_end);
    if (end == std::string_view::npos) continue;
    block.type = type;
    block.body = text.substr(line_end, end - line_end);
    block.after_begin_line = line_end;
    block.after_block = end + end_line.size();
    return true;
  }
}

// Header lines ("Proc-Type: ...") come first in a block, before a blank
// line; base64 text never holds a colon.
bool HasHeaderLines(std::string_view body) {
  return body.find(':') != std::string_view::npos;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard base64 with padding; line breaks, blanks and tabs are ignored.
// Returns false on any other character or a malformed end.
bool DecodeBase64(std::string_view text, std::string& out) {
  unsigned accumulator = 0;
  int bits = 0;
  std::size_t symbols = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      ++symbols;
      continue;
    }
    const int value = Base64Value(c);
    if (value < 0 || padding > 0) return false;
    accumulator = (accumulator << 6) | static_cast<unsigned>(value);
    bits += 6;
    ++symbols;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((accumulator >> bits) & 0xFFu));
    }
  }
  return symbols % 4 == 0 && padding <= 2;
}

// The certificate, when `der` is exactly one X.509 certificate.
X509* ParseCertificate(const std::string& der) {
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* const end = cursor + der.size();
  X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
  if (certificate != nullptr && cursor != end) {
    X509_free(certificate);
    certificate = nullptr;
  }
  // A skipped block must not leave errors behind for the TLS layer to report.
  ERR_clear_error();
  return certificate;
}

void AddCertificate(std::string der, RootPool::Impl& pool) {
  if (pool.ders.count(der) > 0) return;
  X509* certificate = ParseCertificate(der);
  if (certificate == nullptr) return;
  if (X509_STORE_add_cert(pool.store, certificate) == 1) pool.ders.insert(std::move(der));
  X509_free(certificate);
  ERR_clear_error();
}

}  // namespace

RootPool::RootPool() : impl_(std::make_unique<Impl>()) {}
RootPool::~RootPool() = default;
RootPool::RootPool(RootPool&&) noexcept = default;
RootPool& RootPool::operator=(RootPool&&) noexcept = default;

std::size_t RootPool::size() const { return impl_ ? impl_->ders.size() : 0; }

RootPool BuildRootPool(std::string_view pem, bool* added_any) {
  RootPool pool;
  std::size_t pos = 0;
  PemBlock block;
  while (NextBlock(pem, pos, block)) {
    std::string der;
    if (!HasHeaderLines(block.body) && !DecodeBase64(block.body, der)) {
      // A body that is not base64 may have run on into the next block (its
      // own END line missing), so the search resumes right after this BEGIN.
      pos = block.after_begin_line;
      continue;
    }
    pos = block.after_block;
    if (block.type == kCertificateType && !HasHeaderLines(block.body)) {
      AddCertificate(std::move(der), pool.impl());
    }
  }
  if (added_any != nullptr) *added_any = pool.size() > 0;
  return pool;
}

x509_store_st* TrustStore(const RootPool& pool) { return pool.impl().store; }

}  // namespace tessaline::quote
