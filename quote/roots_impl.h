#ifndef TESSALINE_QUOTE_ROOTS_IMPL_H_
#define TESSALINE_QUOTE_ROOTS_IMPL_H_

// Private to the quote library: how the client reaches the pool's certificates.

#include "quote/roots.h"

struct x509_store_st;  // OpenSSL's X509_STORE

namespace tessaline::quote {

// The pool as an OpenSSL certificate store whose trust is exactly the pool's
// certificates. The roots are decoded on demand: the store starts empty and a
// lookup of the store's own brings in, when a verification first asks for a
// subject name, every root of that name (compared as X509_NAME_cmp does). So
// what a verification finds is what a store filled with all roots up front
// would give. The pool keeps ownership; a user that keeps the store beyond the
// call (an SSL_CTX) takes its own reference, which keeps the roots alive too.
// Never null.
x509_store_st* TrustStore(const RootPool& pool);

// Decodes every root not yet decoded into the store, as if each subject had
// been asked for; returns how many certificates the store then holds. For
// tests and measurements (the cost of filling the store up front).
std::size_t DecodeAllRoots(const RootPool& pool);

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_ROOTS_IMPL_H_
