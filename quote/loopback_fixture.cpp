/*
 * Runs a Python HTTPS service as a child process for tests and tells them its ports and
 * certificate files. The constructor makes a temporary directory, spawns the script with its
 * standard output on a pipe, and reads lines until "ready"; the lines before it fill the port map.
 * A step that fails sets the failure text and leaves the map empty, so tests should check
 * started() before they use a URL. The destructor cleans up after full and partial starts alike.
 */
#include "quote/loopback_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace tessaline::quote::testing {
namespace {

// Certificates are made with openssl at start-up; allow for a slow machine.
constexpr int kStartTimeoutMs = 60'000;

std::filesystem::path MakeTempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tessaline-quote-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so it needs a writable string. An empty path
  // signals failure.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Reads lines from `fd` until "ready", end of output or the deadline.
std::vector<std::string> ReadUntilReady(int fd) {
  std::vector<std::string> lines;
  // Holds an unfinished line between reads: "rea" and then "dy\n" still gives "ready".
  std::string pending;
  char buffer[512];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // A timeout and a poll error both return the lines so far, which the caller recognises by the
    // missing "ready".
    if (poll(&p, 1, kStartTimeoutMs) <= 0) return lines;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return lines;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t eol;
    while ((eol = pending.find('\n')) != std::string::npos) {
      lines.push_back(pending.substr(0, eol));
      pending.erase(0, eol + 1);
      if (lines.back() == "ready") return lines;
    }
  }
}

}  // namespace

LoopbackService::LoopbackService() {
  dir_ = MakeTempDir();
  if (dir_.empty()) {
    failure_ = "cannot make a temporary directory";
    return;
  }
  cert_dir_ = dir_ / "certs";
  int fds[2];
  if (pipe(fds) != 0) {
    failure_ = "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  const std::string script = TESSALINE_LOOPBACK_SERVICE;
  const std::string cert_dir = cert_dir_.string();
  // `script` and `cert_dir` are named strings so that these pointers stay valid through the spawn.
  std::vector<char*> argv = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                             const_cast<char*>("--cert-dir"), const_cast<char*>(cert_dir.c_str()),
                             nullptr};
  const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds the write end, read would never report end of output if the child died.
  close(fds[1]);
  if (spawned != 0) {
    // Keeps started() false and stops the destructor from signalling a process that was never
    // started.
    pid_ = -1;
    close(fds[0]);
    failure_ = "cannot start python3";
    return;
  }
  const std::vector<std::string> lines = ReadUntilReady(fds[0]);
  close(fds[0]);
  if (lines.empty() || lines.back() != "ready") {
    failure_ = "the loopback service did not become ready";
    return;
  }
  ports_["main"] = std::atoi(lines[0].c_str());
  // The bound leaves out the final "ready". The value on a "certs" line is not a port.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    std::istringstream line(lines[i]);
    std::string name;
    std::string value;
    line >> name >> value;
    if (name != "certs") ports_[name] = std::atoi(value.c_str());
  }
}

LoopbackService::~LoopbackService() {
  // kill with -1 would signal every process it may reach. Waiting reaps the child, so it is gone
  // before its directory is removed.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

int LoopbackService::port(std::string_view listener) const {
  const auto it = ports_.find(listener);
  // An unknown listener gives 0.
  return it == ports_.end() ? 0 : it->second;
}

std::string LoopbackService::Url(std::string_view scenario, std::string_view listener) const {
  return "https://127.0.0.1:" + std::to_string(port(listener)) + "/" + std::string(scenario) +
         "/exchanges/ns/getLatest";
}

std::string LoopbackService::CertPath(std::string_view file) const {
  return (cert_dir_ / file).string();
}

std::string LoopbackService::ReadCert(std::string_view file) const {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(CertPath(file), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tessaline::quote::testing
