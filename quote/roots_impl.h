#ifndef TESSALINE_QUOTE_ROOTS_IMPL_H_
#define TESSALINE_QUOTE_ROOTS_IMPL_H_

// Private to the quote library: how the client reaches the pool's certificates,
// and how they come into its trust store.

#include <string_view>

#include "quote/roots.h"

struct x509_store_st;  // OpenSSL's X509_STORE

namespace tessaline::quote {

// How a pool's trust store comes to hold the pool's roots.
enum class RootFill {
  // Every root is decoded and added while the pool is built. Any TLS library
  // can do this.
  kUpFront,
  // The store starts empty; a certificate lookup of the pool's own decodes
  // and adds, when a verification first asks for a subject name, every root
  // of that name (compared as X509_NAME_cmp does). A start then decodes no
  // root that no handshake asks for. Needs a TLS library that takes custom
  // lookups (X509_LOOKUP_meth_new), which LibreSSL does not.
  kOnDemand,
};

// The fill BuildRootPool(pem) uses: kOnDemand where the TLS library takes
// custom lookups and the build was not configured with
// TESSALINE_EAGER_ROOT_STORE=ON; otherwise kUpFront, and then kOnDemand is
// not built at all.
RootFill BuiltRootFill();

// BuildRootPool(pem) with the fill given. kOnDemand fills up front in a build
// without it, and so does a pool whose lookup cannot be set up.
RootPool BuildRootPool(std::string_view pem, RootFill fill);

// The pool as an OpenSSL certificate store whose trust is exactly the pool's
// certificates: whatever the fill, what a verification finds is what a store
// filled with all roots up front would give. The pool keeps ownership; a
// user that keeps the store beyond the call (an SSL_CTX) takes its own
// reference, which keeps the roots alive too. Null only when memory ran out
// as the pool was made.
x509_store_st* TrustStore(const RootPool& pool);

// Whether the pool's store lacks roots because memory ran out while they were
// decoded (quote/shortage.h) and no lookup will decode them again: the store
// could not be made, or the up-front fill lost roots. A verification that
// failed may then have failed for want of memory rather than of trust. A pool
// filled on demand decodes such roots again when next asked for.
bool LacksRootsForWantOfMemory(const RootPool& pool);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_ROOTS_IMPL_H_
