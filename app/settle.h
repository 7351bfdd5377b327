#ifndef TESSALINE_APP_SETTLE_H_
#define TESSALINE_APP_SETTLE_H_

namespace tessaline::app {

// How settling the process ended.
enum class Settled {
  kYes,
  // A standard descriptor stays closed: the run must write nothing, since
  // whatever takes that descriptor next is not what the program was started
  // with.
  kStandardDescriptorClosed,
  // Not even the memory reserve could be had: the time zone is decided, and
  // nothing after it; the run must end at once with its failure line, before
  // anything that may throw std::bad_alloc runs.
  kOutOfMemory,
};

// Step 0 of every run: settles what the process inherited, before any library
// opens a descriptor, reads a file or converts a time. Call it once, first
// thing in the process.
//   - Descriptors 0, 1 and 2 are open (util::OpenClosedStandardDescriptors).
//   - SIGPIPE and SIGXFSZ are ignored.
//   - Memory is set aside for the first shortage
//     (util::ReserveMemoryForShortage).
//   - The local time zone is decided and loaded (util::DecideTimeZone).
//   - GCONV_PATH, HOSTALIASES and RESOLV_HOST_CONF are removed from the
//     environment.
//   - OpenSSL and libcurl are started (quote::InitializeTransport).
// Never throws.
Settled SettleProcess() noexcept;

}  // namespace tessaline::app

#endif  // TESSALINE_APP_SETTLE_H_
