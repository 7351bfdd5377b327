#include "app/entry.h"

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/failure_line.h"
#include "app/settle.h"
#include "quote/client.h"
#include "quote/roots.h"
#include "table/quote_table.h"
#include "table/width/text_width.h"
#include "util/fd.h"
#include "util/result.h"
#include "util/write.h"

namespace tessaline::app {
namespace {

constexpr int kCommandLineErrorStatus = 2;
// What is left when memory runs out where no failure of its own is reported.
constexpr std::string_view kOutOfMemory = "out of memory";

// The exit status when the command line ends the run; nothing when the run
// goes on.
std::optional<int> HandleCommandLine(const CommandLine& command_line,
                                     std::string_view program_name) {
  switch (command_line.outcome) {
    case CommandLine::Outcome::kRun:
      return std::nullopt;
    case CommandLine::Outcome::kHelp:
      util::WriteAll(util::kStandardError, UsageText(program_name));
      return 0;
    case CommandLine::Outcome::kError:
      // Made whole before any of it is written: memory that runs out on the
      // way leaves no message without its usage text.
      util::WriteAll(util::kStandardError, command_line.message + "\n" + UsageText(program_name));
      return kCommandLineErrorStatus;
  }
  return std::nullopt;
}

// Steps 1 to 5 of the run; the process is settled.
int Run(int argc, char** argv, const ProgramSettings& settings) {
  // 1. Width settings come from the environment, before anything else.
  width::InitializeWidth();

  // 2. The command line; a help request or an error ends the run here.
  const std::string_view program_name = argc > 0 ? argv[0] : "";
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const CommandLine command_line = ParseCommandLine(args);
  if (const std::optional<int> status = HandleCommandLine(command_line, program_name)) {
    return *status;
  }

  // 3. The root pool, on every run; whether it holds anything shows up only as
  //    a verification failure later.
  const quote::RootPool roots = quote::BuildRootPool(settings.root_bundle);

  // 4. The service client gets its transport, trusting only the pool.
  quote::ServiceClient client(settings.quote_endpoint, settings.web_origin,
                              settings.exchange_timeout);
  client.InstallTransport(roots);

  // 5. Dispatch. Every path ends with status 0.
  if (command_line.author) {
    AuthorInformation(settings.about);
    return 0;
  }
  const util::Result<quote::Quotations> quotes = client.GetLatest();
  if (!quotes) {
    WriteFailureLine(quotes.error().text());
    return 0;
  }
  if (const util::Result<void> printed = table::PrintTable(quotes->records()); !printed) {
    WriteFailureLine(printed.error().text());
  }
  return 0;
}

}  // namespace

int Main(int argc, char** argv, const ProgramSettings& settings) {
  // 0. The process itself: descriptors, signals, a memory reserve, time zone,
  //    environment, then the TLS and HTTP libraries (see SettleProcess). A
  //    standard descriptor that cannot be made safe ends the run unheard.
  switch (SettleProcess()) {
    case Settled::kYes:
      break;
    case Settled::kStandardDescriptorClosed:
      return 0;
    case Settled::kOutOfMemory:
      WriteFailureLine(kOutOfMemory);
      return 0;
  }
  const util::Result<int> status = util::GuardMemory(
      kOutOfMemory, [&]() -> util::Result<int> { return Run(argc, argv, settings); });
  if (!status) {
    // Memory ran out where no failure of its own is reported (each step
    // writes only what it has made whole): still one whole failure line,
    // written without allocating.
    WriteFailureLine(status.error().text());
    return 0;
  }
  return *status;
}

}  // namespace tessaline::app
