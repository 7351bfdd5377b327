#ifndef TESSALINE_APP_ENTRY_H_
#define TESSALINE_APP_ENTRY_H_

#include <chrono>
#include <string_view>

#include "app/about.h"
#include "quote/client.h"

namespace tessaline::app {

// Everything a program variant bakes in at build time.
struct ProgramSettings {
  std::string_view quote_endpoint;
  std::string_view web_origin;
  std::chrono::milliseconds exchange_timeout = quote::kExchangeTimeout;
  std::string_view root_bundle;  // PEM text
  AboutSettings about;
};

// The whole run: start-up, command line, dispatch. Returns the exit status
// (0, or 2 after a command-line error). No exception leaves it: memory that
// runs out where no failure of its own is reported (start-up, the command
// line and its messages, the root pool, the client, the about screen) ends
// the run with status 0 and the failure line "out of memory", and nothing
// else is written.
int Main(int argc, char** argv, const ProgramSettings& settings);

}  // namespace tessaline::app

#endif  // TESSALINE_APP_ENTRY_H_
