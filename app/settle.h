#ifndef TESSALINE_APP_SETTLE_H_
#define TESSALINE_APP_SETTLE_H_

namespace tessaline::app {

// Step 0 of every run: settles what the process inherited, before any library
// opens a descriptor, reads a file or converts a time. Call it once, first
// thing in the process.
//   - Descriptors 0, 1 and 2 are open (util::OpenClosedStandardDescriptors).
//   - SIGPIPE and SIGXFSZ are ignored.
//   - The local time zone is decided and loaded (util::DecideTimeZone).
//   - GCONV_PATH, HOSTALIASES and RESOLV_HOST_CONF are removed from the
//     environment.
//   - OpenSSL and libcurl are started (quote::InitializeTransport).
// Returns false when a standard descriptor stays closed: the run must then
// write nothing, since whatever takes that descriptor next is not what the
// program was started with.
bool SettleProcess();

}  // namespace tessaline::app

#endif  // TESSALINE_APP_SETTLE_H_
