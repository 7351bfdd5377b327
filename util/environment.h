#ifndef TESSALINE_UTIL_ENVIRONMENT_H_
#define TESSALINE_UTIL_ENVIRONMENT_H_

#include <functional>
#include <optional>
#include <string>

namespace tessaline::util {

// The value of the environment variable `name`; nothing when it is unset.
std::optional<std::string> EnvironmentValue(const char* name);

// How the settings read the environment: the value of a variable, the empty
// text when it is unset. Tests hand in a fake one.
using EnvLookup = std::function<std::string(const char* name)>;

// Reads the real process environment.
std::string RealEnvironment(const char* name);

}  // namespace tessaline::util

#endif  // TESSALINE_UTIL_ENVIRONMENT_H_
