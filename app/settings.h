#ifndef TESSALINE_APP_SETTINGS_H_
#define TESSALINE_APP_SETTINGS_H_

#include <chrono>
#include <string_view>

// Settings fixed when the program is built (CMake cache variables TESSALINE_*).
// Each program variant links its own definitions, generated from
// cmake/settings.cpp.in and cmake/EmbedBundle.cmake.
namespace tessaline::settings {

extern const std::string_view kQuoteEndpoint;
extern const std::string_view kWebOrigin;
// The exchange's overall time-out: quote::kExchangeTimeout, unless the
// variant was built with its own (the test variants whose runs must never
// meet it).
extern const std::chrono::milliseconds kExchangeTimeout;
extern const std::string_view kSiteAddress;
extern const std::string_view kContactNumber;
extern const std::string_view kContactEmail;
// The whole trusted root bundle, PEM text, as carried inside the program.
extern const std::string_view kRootBundle;

}  // namespace tessaline::settings

#endif  // TESSALINE_APP_SETTINGS_H_
