#ifndef TESSALINE_APP_ABOUT_H_
#define TESSALINE_APP_ABOUT_H_

#include <array>
#include <string>
#include <string_view>

namespace tessaline::app {

// The maker's details shown on the about screen.
struct AboutSettings {
  std::string_view site_address;    // a URL ending with "/", shown unchanged
  std::string_view contact_number;  // instant-messaging account number
  std::string_view contact_email;
};

// The six lines of the about screen, each with its line feed.
std::array<std::string, 6> AboutScreenLines(const AboutSettings& about);

// Writes the about screen to standard output, each line its own write.
void AuthorInformation(const AboutSettings& about);

}  // namespace tessaline::app

#endif  // TESSALINE_APP_ABOUT_H_
