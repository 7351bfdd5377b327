#include "quote/transport_init.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <stdlib.h>

namespace tessaline::quote {

void InitializeTransport() {
  static const bool initialized = [] {
    // Whatever starts OpenSSL first decides whether its configuration is
    // read: a file named by OPENSSL_CONF could lower the security level or,
    // being a FIFO, hang every run.
    OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    // libcurl opens the key log file, creating it, during its global
    // initialization; the handshake hook drops the callback as well.
    ::unsetenv("SSLKEYLOGFILE");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)initialized;
}

}  // namespace tessaline::quote
