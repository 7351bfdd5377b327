# cmake -DINPUT=<file> -DOUTPUT=<cpp> -P EmbedBundle.cmake
# Writes a C++ source holding the bytes of INPUT as tessaline::settings::kRootBundle.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the initializer into lines of 24 bytes so compilers and editors cope.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} by cmake/EmbedBundle.cmake.
#include \"app/settings.h\"

namespace tessaline::settings {
namespace {
const unsigned char kBytes[${size} + 1] = {
${bytes}0};
}  // namespace

const std::string_view kRootBundle(reinterpret_cast<const char*>(kBytes), ${size});

}  // namespace tessaline::settings
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
