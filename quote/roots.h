#ifndef TESSALINE_QUOTE_ROOTS_H_
#define TESSALINE_QUOTE_ROOTS_H_

#include <cstddef>
#include <memory>
#include <string_view>

namespace tessaline::quote {

// The set of trusted root certificates, built once at start-up from the carried
// bundle. It is the only trust of the service client's TLS handshakes.
class RootPool {
 public:
  // An empty pool: it trusts nothing.
  RootPool();
  ~RootPool();
  RootPool(RootPool&&) noexcept;
  RootPool& operator=(RootPool&&) noexcept;
  RootPool(const RootPool&) = delete;
  RootPool& operator=(const RootPool&) = delete;

  // Number of distinct certificates in the pool.
  std::size_t size() const;

 private:
  // The quote library's own way in (roots.cpp), for the client's trust store.
  friend class RootPoolAccess;
  struct Impl;
  explicit RootPool(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Fills a new pool from PEM text: non-CERTIFICATE blocks, blocks with header
// lines and blocks whose DER is not an X.509 certificate structure are skipped
// silently; a certificate whose DER bytes are already in the pool is added
// once. A certificate of the pool that then fails OpenSSL's full decoding is
// never trusted. Whether that decoding happens here for every root or when a
// handshake first asks for a root's subject is the build's choice
// (roots_impl.h); what a handshake trusts is the same either way.
RootPool BuildRootPool(std::string_view pem);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_ROOTS_H_
