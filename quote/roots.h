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
  RootPool();
  ~RootPool();
  RootPool(RootPool&&) noexcept;
  RootPool& operator=(RootPool&&) noexcept;
  RootPool(const RootPool&) = delete;
  RootPool& operator=(const RootPool&) = delete;

  // Number of distinct certificates in the pool.
  std::size_t size() const;

  struct Impl;
  const Impl& impl() const { return *impl_; }
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Fills a new pool from PEM text: non-CERTIFICATE blocks, blocks with header
// lines and blocks whose DER is not an X.509 certificate structure are skipped
// silently; a certificate whose DER bytes are already in the pool is added
// once. Only the structure is parsed here: a root's keys are decoded the first
// time a handshake asks for its subject, and a root that fails that decoding
// is never trusted.
// `added_any`, when given, reports whether at least one certificate was added.
RootPool BuildRootPool(std::string_view pem, bool* added_any = nullptr);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_ROOTS_H_
