/*
 * Writes text to a descriptor piece by piece until all is taken or a write fails for good.
 */
#include "app/output.h"

#include <unistd.h>

#include <cerrno>

namespace tessaline::app {

void WriteText(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      // An interrupted call took nothing, so the same text is tried again.
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace tessaline::app
