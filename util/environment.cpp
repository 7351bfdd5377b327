/*
 * Reads environment variables through getenv, copying each value into its own string; only
 * EnvironmentValue tells unset from empty.
 */
#include "util/environment.h"

#include <cstdlib>

namespace tessaline::util {

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string RealEnvironment(const char* name) { return EnvironmentValue(name).value_or(""); }

}  // namespace tessaline::util
