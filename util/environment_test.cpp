#include "util/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/test_support.h"

namespace tessaline::util {
namespace {

constexpr const char kName[] = "TESSALINE_ENVIRONMENT_TEST";

// An unset variable and an empty one differ to the C library (TZ unset reads
// /etc/localtime, TZ empty reads "Universal"), so they differ here too.
TEST(EnvironmentTest, TellsAnUnsetVariableFromAnEmptyOne) {
  ::unsetenv(kName);
  EXPECT_EQ(EnvironmentValue(kName), std::nullopt);
  EXPECT_EQ(RealEnvironment(kName), "");
  {
    const testing::ScopedEnv empty(kName, "");
    EXPECT_EQ(EnvironmentValue(kName), std::optional<std::string>(""));
    EXPECT_EQ(RealEnvironment(kName), "");
  }
  const testing::ScopedEnv set(kName, "a=b c");
  EXPECT_EQ(EnvironmentValue(kName), std::optional<std::string>("a=b c"));
  EXPECT_EQ(RealEnvironment(kName), "a=b c");
}

}  // namespace
}  // namespace tessaline::util
