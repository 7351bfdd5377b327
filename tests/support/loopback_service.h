#ifndef TESSALINE_TESTS_SUPPORT_LOOPBACK_SERVICE_H_
#define TESSALINE_TESTS_SUPPORT_LOOPBACK_SERVICE_H_

// Runs tests/loopback_service.py for the length of one test.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "tests/support/test_support.h"

namespace tessaline::testing {

class LoopbackService {
 public:
  // Starts the service in a fresh temporary directory of its own (its
  // certificates are made there) and waits until it listens. On failure
  // `started()` is false and `failure()` says why.
  LoopbackService();
  // Stops the service; its directory goes with it.
  ~LoopbackService();
  LoopbackService(const LoopbackService&) = delete;
  LoopbackService& operator=(const LoopbackService&) = delete;

  bool started() const { return pid_ > 0 && !ports_.empty(); }
  const std::string& failure() const { return failure_; }

  // Port of a listener: "main", "other-root", "wrong-host", "expired",
  // "weak-key", "sha1", "cn-only", "localhost-only", "address-only", "trap"
  // (see tests/loopback_service.py).
  int port(std::string_view listener) const;
  // "https://127.0.0.1:<port>/<scenario>/exchanges/ns/getLatest"
  std::string Url(std::string_view scenario, std::string_view listener = "main") const;
  // Path of a file in the certificate directory, e.g. "root.pem".
  std::string CertPath(std::string_view file) const;
  // Contents of a file in the certificate directory.
  std::string ReadCert(std::string_view file) const;

 private:
  ScopedTempDir dir_;
  std::filesystem::path cert_dir_;
  pid_t pid_ = -1;
  std::map<std::string, int, std::less<>> ports_;
  std::string failure_;
};

}  // namespace tessaline::testing

#endif  // TESSALINE_TESTS_SUPPORT_LOOPBACK_SERVICE_H_
