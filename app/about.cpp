/*
 * Builds the about screen as six finished strings, then writes them to standard output in array
 * order.
 */
#include "app/about.h"

#include "util/fd.h"
#include "util/write.h"

namespace tessaline::app {
namespace {

constexpr std::string_view kRule = "----------------------------------------";

std::string Line(std::string_view label, std::string_view value) {
  std::string line(label);
  line += value;
  line += '\n';
  return line;
}

}  // namespace

std::array<std::string, 6> AboutScreenLines(const AboutSettings& about) {
  return {
      Line("welcome to our website ", about.site_address),
      Line(kRule, ""),
      Line("软件名称：Tessaline", ""),
      Line("腾讯扣扣：", about.contact_number),
      Line("电子邮箱：", about.contact_email),
      Line(kRule, ""),
  };
}

void AuthorInformation(const AboutSettings& about) {
  // The loop keeps the returned array alive until it ends. All six lines exist before the first
  // write, so memory that runs out while they are built leaves nothing written.
  for (const std::string& line : AboutScreenLines(about)) {
    util::WriteAll(util::kStandardOutput, line);
  }
}

}  // namespace tessaline::app
