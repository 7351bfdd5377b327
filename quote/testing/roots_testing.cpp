#include "quote/testing/roots_testing.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <optional>
#include <string>

#include "quote/der.h"
#include "quote/pem.h"
#include "quote/roots_impl.h"

namespace tessaline::quote {
namespace {

using StoreContext = std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)>;
using Name = std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)>;

// The subject of a CERTIFICATE block's bytes, decoded; null when it has none.
Name SubjectOf(const std::string& der) {
  const std::optional<std::string_view> subject = CertificateSubject(der);
  if (!subject) return Name(nullptr, X509_NAME_free);
  const auto* cursor = reinterpret_cast<const unsigned char*>(subject->data());
  return Name(d2i_X509_NAME(nullptr, &cursor, static_cast<long>(subject->size())), X509_NAME_free);
}

}  // namespace

// Only through the store, as a handshake asks: the pool's insides stay its own.
std::size_t DecodeAllRoots(const RootPool& pool, std::string_view pem) {
  X509_STORE* store = TrustStore(pool);
  if (store == nullptr) return 0;
  const StoreContext context(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  if (!context || X509_STORE_CTX_init(context.get(), store, nullptr, nullptr) != 1) return 0;
  std::size_t pos = 0;
  PemBlock block;
  while (ReadPemBlock(pem, pos, block)) {
    if (block.type != "CERTIFICATE" || block.has_headers) continue;
    const Name subject = SubjectOf(block.bytes);
    if (!subject) continue;
    sk_X509_pop_free(X509_STORE_CTX_get1_certs(context.get(), subject.get()), X509_free);
  }
  // A subject that no certificate of the store holds leaves an error behind.
  ERR_clear_error();
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
  std::size_t count = 0;
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
    if (X509_OBJECT_get_type(sk_X509_OBJECT_value(objects, i)) == X509_LU_X509) ++count;
  }
  return count;
}

}  // namespace tessaline::quote
