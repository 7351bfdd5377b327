#include "app/settle.h"

#include <csignal>
#include <cstdlib>

#include "quote/transport_init.h"
#include "util/fd.h"
#include "util/memory_reserve.h"
#include "util/time_zone.h"

namespace tessaline::app {
namespace {

// Variables naming files that the C library reads on the program's behalf
// when an answer steers it there, and that no run of this program needs: a
// FIFO named by one blocks the run for ever. The C library drops the same
// ones for set-user-ID programs.
constexpr const char* kFileVariables[] = {
    "GCONV_PATH",        // character-set converters: a redirect to a host
                         // name that is not ASCII loads them
    "HOSTALIASES",       // host aliases: read to look up a name without a dot
    "RESOLV_HOST_CONF",  // the resolver's host.conf: read at the first lookup
};

}  // namespace

Settled SettleProcess() noexcept {
  // First, before anything opens a descriptor: a closed standard descriptor
  // would go to the next socket or file opened (libcurl's), which would then
  // receive the table or the failure line.
  if (!util::OpenClosedStandardDescriptors()) return Settled::kStandardDescriptorClosed;
  // A reader that goes away (`tessaline | head -1`) or the file-size limit
  // (`ulimit -f`) makes a write fail (EPIPE, EFBIG), which the writers drop,
  // instead of ending the run by a signal. These are the only signals the
  // program's own work raises; the other dispositions stay as inherited.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // Before anything allocates: where memory is short from the start, the
  // C++ runtime may have had none to set aside for its exceptions, and a
  // std::bad_alloc would end the run by SIGABRT instead of being reported.
  const bool reserved = util::ReserveMemoryForShortage();
  // Before any time is converted (the TLS handshake converts one, and so
  // does the failure line). It reads TZ and TZDIR, which stay as decided.
  util::DecideTimeZone();
  if (!reserved) return Settled::kOutOfMemory;
  // Gone before the libraries start, though their start reads none of them:
  // the C library reads each at a host lookup or a character-set conversion.
  for (const char* name : kFileVariables) ::unsetenv(name);
  // Last, the TLS and HTTP libraries, before anything can touch them: without
  // OpenSSL's configuration file and without a TLS key log.
  quote::InitializeTransport();
  return Settled::kYes;
}

}  // namespace tessaline::app
