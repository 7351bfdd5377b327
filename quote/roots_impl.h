#ifndef TESSALINE_QUOTE_ROOTS_IMPL_H_
#define TESSALINE_QUOTE_ROOTS_IMPL_H_

// Private to the quote library: how the client reaches the pool's certificates.

#include "quote/roots.h"

struct x509_store_st;  // OpenSSL's X509_STORE

namespace tessaline::quote {

// The pool as an OpenSSL certificate store holding exactly the pool's
// certificates. The pool keeps ownership; a user that keeps the store beyond
// the call (an SSL_CTX) takes its own reference. Never null.
x509_store_st* TrustStore(const RootPool& pool);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_ROOTS_IMPL_H_
