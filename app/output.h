#ifndef TESSALINE_APP_OUTPUT_H_
#define TESSALINE_APP_OUTPUT_H_

#include <string_view>

namespace tessaline::app {

inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Writes `text` to `fd` as one write, continuing after a short write or an
// interrupted call. Failures (a closed or full stream) are ignored.
void WriteText(int fd, std::string_view text);

}  // namespace tessaline::app

#endif  // TESSALINE_APP_OUTPUT_H_
