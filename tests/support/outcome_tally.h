#ifndef TESSALINE_TESTS_SUPPORT_OUTCOME_TALLY_H_
#define TESSALINE_TESTS_SUPPORT_OUTCOME_TALLY_H_

// How often each outcome came, for tests that fail allocations one at a time
// and then judge every run together: an outcome is kBody, kMemory, or the
// error's text (or how a child process ended). Header only.

#include <map>
#include <string>

namespace tessaline::testing {

// The run delivered its body.
inline constexpr char kBody[] = "(body)";
// The run failed as memory running out.
inline constexpr char kMemory[] = "(memory)";

using Tally = std::map<std::string, long>;

// One line an outcome: its count, then the outcome.
inline std::string Show(const Tally& tally) {
  std::string text;
  for (const auto& [outcome, count] : tally) text += std::to_string(count) + "  " + outcome + "\n";
  return text;
}

// The outcomes other than a body or memory running out: each one a failure
// named for something that is not its cause.
inline Tally Untrue(Tally tally) {
  tally.erase(kBody);
  tally.erase(kMemory);
  return tally;
}

}  // namespace tessaline::testing

#endif  // TESSALINE_TESTS_SUPPORT_OUTCOME_TALLY_H_
