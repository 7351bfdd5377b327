# One interface target carries the warning switches for all of the project's own code.
add_library(tessaline_warnings INTERFACE)
target_compile_options(tessaline_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wimplicit-fallthrough)
if(TESSALINE_WERROR)
  target_compile_options(tessaline_warnings INTERFACE -Werror)
endif()
