#include "quote/transport_init.h"

#include <openssl/ssl.h>
#include <stdlib.h>

#include "quote/shortage.h"

namespace tessaline::quote {

bool InitializeTransport() {
  static const bool started = [] {
    // Before OpenSSL allocates anything, or it keeps its own functions.
    CountOpensslShortages();
    const unsigned long shortages = ShortagesSoFar();
    // Whatever starts OpenSSL first decides whether its configuration is
    // read: a file named by OPENSSL_CONF could lower the security level or,
    // being a FIFO, hang every run.
    const bool openssl = OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
    // libcurl opens the key log file, creating it, during its global
    // initialization; the handshake hook drops the callback as well.
    ::unsetenv("SSLKEYLOGFILE");
    const bool curl = StartCurlCountingShortages();
    // Both report success after an allocation failed inside them: OpenSSL
    // keeps a one-time initialization that failed failed for good, and one
    // without its engines' lock crashes at the first random number. Only
    // the count tells.
    return openssl && curl && ShortagesSoFar() == shortages;
  }();
  return started;
}

}  // namespace tessaline::quote
