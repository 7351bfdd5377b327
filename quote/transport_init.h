#ifndef TESSALINE_QUOTE_TRANSPORT_INIT_H_
#define TESSALINE_QUOTE_TRANSPORT_INIT_H_

namespace tessaline::quote {

// Prepares OpenSSL and libcurl for the process, once; later calls do nothing
// and return the first call's answer. OpenSSL starts without reading any
// configuration file (OPENSSL_CONF or the system's), and libcurl without a
// TLS key log (SSLKEYLOGFILE), so the handshake is the same on every host and
// writes no file; both allocate through functions that count their failures.
// Call it first thing in the process, before anything else may use OpenSSL
// (the root pool, for one); the libcurl transport calls it too, too late to
// help if OpenSSL was used before. Returns false when memory ran out while
// the libraries started: they may then be half started (both report success
// though a failed lock leaves OpenSSL to crash at its first random number),
// and the libcurl transport does not use them.
bool InitializeTransport();

}  // namespace tessaline::quote

#endif  // TESSALINE_QUOTE_TRANSPORT_INIT_H_
