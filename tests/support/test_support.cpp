#include "tests/support/test_support.h"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace tessaline::testing {

void ScopedEnv::Set(const char* name, const std::string& value) {
  saved_.push_back({name, util::EnvironmentValue(name)});
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->value) {
      ::setenv(it->name.c_str(), it->value->c_str(), 1);
    } else {
      ::unsetenv(it->name.c_str());
    }
  }
}

util::EnvLookup FakeEnv(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) {
    const auto found = variables.find(name);
    return found == variables.end() ? std::string() : found->second;
  };
}

ScopedTempDir::ScopedTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessaline-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScopedTempDir::~ScopedTempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedChdir::ScopedChdir(const std::filesystem::path& directory)
    : old_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

ScopedChdir::~ScopedChdir() {
  std::error_code ignored;
  std::filesystem::current_path(old_, ignored);
}

std::string ReadToEndAndClose(int fd) {
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int InChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(20);
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

// The state of thread `tid` of this process as /proc tells it: 'S' while it
// sleeps in a call that waits for something (poll, a read of an empty pipe,
// a write into a full one); '?' when it cannot be read.
char ThreadState(int tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state follows the command name, whose parentheses may hold anything.
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() ? line[name_end + 2] : '?';
}

}  // namespace

WatchedCall::WatchedCall() : tid_(static_cast<int>(::gettid())), thread_(::pthread_self()) {}

bool WatchedCall::Run(const std::function<bool()>& call) {
  phase_.store(Phase::kInside);
  const bool result = call();
  phase_.store(Phase::kAfter);
  return result;
}

bool WatchedCall::AwaitAsleepInside() const {
  while (phase_.load() == Phase::kBefore) std::this_thread::yield();
  for (;;) {
    const char state = ThreadState(tid_);
    // Still inside after the state was read: it was read inside.
    if (phase_.load() != Phase::kInside || state == '?') return false;
    if (state == 'S') return true;
    std::this_thread::yield();
  }
}

namespace {

std::atomic<int> interruptions{0};
extern "C" void CountInterruption(int) { interruptions.fetch_add(1); }

}  // namespace

bool WatchedCall::InterruptOnceAsleep() const {
  struct sigaction action {};
  action.sa_handler = CountInterruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the sleeping call fails with EINTR
  if (::sigaction(SIGUSR1, &action, nullptr) != 0 || !AwaitAsleepInside()) return false;
  const int before = interruptions.load();
  if (::pthread_kill(thread_, SIGUSR1) != 0) return false;
  while (interruptions.load() == before) std::this_thread::yield();
  return AwaitAsleepInside();
}

bool LimitAddressSpace(std::size_t room) {
  // A sanitizer's allocator reserves far more address space than it maps,
  // and ends the process when a ceiling refuses it more.
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
  return false;
#endif
#endif
  std::ifstream statm("/proc/self/statm");
  std::uint64_t mapped_pages = 0;
  if (!(statm >> mapped_pages)) return false;
  const auto ceiling = static_cast<rlim_t>(
      mapped_pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + room);
  const rlimit limit = {ceiling, ceiling};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return false;
  // Twice the room, whole: no heap has that much free already.
  void* beyond = std::malloc(2 * room);
  std::free(beyond);
  return beyond == nullptr;
}

int OpenDescriptorCount() {
  // Each descriptor is an entry there, and so is the one that lists them.
  int count = -1;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return count;
}

std::string ShippedBundle() { return ReadFile(TESSALINE_ROOT_BUNDLE_PATH); }

}  // namespace tessaline::testing
