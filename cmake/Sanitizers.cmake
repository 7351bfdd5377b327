# The one home of the sanitizer switches.
#
# TESSALINE_SANITIZE=address,undefined builds everything (tests included) with
# those sanitizers, every finding fatal. TESSALINE_FUZZ builds for libFuzzer:
# the same two sanitizers unless TESSALINE_SANITIZE names others, plus the
# fuzzer's coverage instrumentation; the fuzz targets link the interface
# target tessaline_fuzzer_main for libFuzzer's main.
set(TESSALINE_SANITIZE "" CACHE STRING "Comma-separated -fsanitize= list, empty for none")
option(TESSALINE_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)

set(tessaline_sanitizers "${TESSALINE_SANITIZE}")
if(TESSALINE_FUZZ AND NOT tessaline_sanitizers)
  set(tessaline_sanitizers address,undefined)
endif()
if(tessaline_sanitizers)
  # -O1 and line tables (-g1): what the sanitizers' reports need, a sixth
  # less compiling than the build type's -O2 -g. They come after the build
  # type's flags, so they win.
  add_compile_options(-fsanitize=${tessaline_sanitizers} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=${tessaline_sanitizers} -fno-sanitize-recover=all)
endif()
if(TESSALINE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_library(tessaline_fuzzer_main INTERFACE)
  target_link_options(tessaline_fuzzer_main INTERFACE -fsanitize=fuzzer)
endif()
