#ifndef TESSALINE_QUOTE_LOOPBACK_FIXTURE_H_
#define TESSALINE_QUOTE_LOOPBACK_FIXTURE_H_

// Test support: runs tests/loopback_service.py for the length of one test.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace tessaline::quote::testing {

class LoopbackService {
 public:
  // Starts the service in a fresh temporary directory of its own (its
  // certificates are made there) and waits until it listens. On failure
  // `started()` is false and `failure()` says why.
  LoopbackService();
  // Stops the service and removes the directory.
  ~LoopbackService();
  LoopbackService(const LoopbackService&) = delete;
  LoopbackService& operator=(const LoopbackService&) = delete;

  bool started() const { return pid_ > 0 && !ports_.empty(); }
  const std::string& failure() const { return failure_; }

  // Port of a listener: "main", "other-root", "wrong-host", "expired", "trap".
  int port(std::string_view listener) const;
  // "https://127.0.0.1:<port>/<scenario>/exchanges/ns/getLatest"
  std::string Url(std::string_view scenario, std::string_view listener = "main") const;
  // Path of a file in the certificate directory, e.g. "root.pem".
  std::string CertPath(std::string_view file) const;
  // Contents of a file in the certificate directory.
  std::string ReadCert(std::string_view file) const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path cert_dir_;
  pid_t pid_ = -1;
  std::map<std::string, int, std::less<>> ports_;
  std::string failure_;
};

}  // namespace tessaline::quote::testing

#endif  // TESSALINE_QUOTE_LOOPBACK_FIXTURE_H_
