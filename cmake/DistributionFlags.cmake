# Hardening and reproducibility flags for every target.
#
# TESSALINE_HARDEN (ON) builds with the hardening flags a Debian package gets:
# stack protector, fortified libc calls, read-only relocations bound at start.
# They come from dpkg-buildflags where it exists, so the program follows the
# distribution's choice; elsewhere, and when cross-compiling (dpkg-buildflags
# would answer for the build machine), a portable set stands in. Each flag is kept
# only if the compiler and linker accept it, so cross and non-GNU toolchains
# still configure. Sanitizer and fuzzing builds skip them: ASan intercepts
# the same libc calls that _FORTIFY_SOURCE wraps.
option(TESSALINE_HARDEN "Build with the distribution's hardening flags" ON)

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

# Flags from dpkg-buildflags that harden the code; the rest of its output
# (-g, -O2, its own -ffile-prefix-map) is the build type's business.
set(tessaline_hardening_patterns
  "^-D_FORTIFY_SOURCE=" "^-fstack-protector" "^-fstack-clash-protection$"
  "^-fcf-protection" "^-mbranch-protection=" "^-Wformat" "^-Werror=format-security$"
  "^-Wl,-z,")

function(tessaline_dpkg_buildflags kind out)
  set(flags "")
  if(DPKG_BUILDFLAGS AND NOT CMAKE_CROSSCOMPILING)
    # hardening=+all adds bindnow (-Wl,-z,now) to the default set.
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              "${DPKG_BUILDFLAGS}" --get ${kind}
      OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(status EQUAL 0)
      separate_arguments(output UNIX_COMMAND "${output}")
      foreach(flag IN LISTS output)
        foreach(pattern IN LISTS tessaline_hardening_patterns)
          if(flag MATCHES "${pattern}")
            list(APPEND flags "${flag}")
            break()
          endif()
        endforeach()
      endforeach()
    endif()
  endif()
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

if(TESSALINE_HARDEN AND NOT TESSALINE_SANITIZE AND NOT TESSALINE_FUZZ)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  tessaline_dpkg_buildflags(CPPFLAGS cpp_flags)
  tessaline_dpkg_buildflags(CXXFLAGS cxx_flags)
  tessaline_dpkg_buildflags(LDFLAGS link_flags)
  if(NOT cpp_flags AND NOT cxx_flags AND NOT link_flags)
    set(cpp_flags -D_FORTIFY_SOURCE=2)
    set(cxx_flags -fstack-protector-strong)
    set(link_flags -Wl,-z,relro -Wl,-z,now)
  endif()

  set(kept "")
  foreach(flag IN LISTS cpp_flags cxx_flags)
    string(MAKE_C_IDENTIFIER "TESSALINE_CXX_FLAG${flag}" result)
    # With the flags kept so far: -Werror=format-security needs -Wformat.
    list(JOIN kept " " CMAKE_REQUIRED_FLAGS)
    check_cxx_compiler_flag("${flag}" ${result})
    if(${result})
      if(flag MATCHES "^-D_FORTIFY_SOURCE=")
        # glibc warns that fortified calls need an optimizing build.
        add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${flag}>")
      else()
        add_compile_options("${flag}")
      endif()
      list(APPEND kept "${flag}")
    endif()
  endforeach()
  foreach(flag IN LISTS link_flags)
    string(MAKE_C_IDENTIFIER "TESSALINE_LINK_FLAG${flag}" result)
    set(CMAKE_REQUIRED_FLAGS "")
    check_linker_flag(CXX "${flag}" ${result})
    if(${result})
      add_link_options("${flag}")
      list(APPEND kept "${flag}")
    endif()
  endforeach()
  list(JOIN kept " " kept)
  message(STATUS "Hardening flags: ${kept}")
endif()

# No build paths in the objects: __FILE__ and debug information name files
# relative to the source tree, and the build tree's generated sources and
# include roots relative to the build tree, so two checkouts in different
# folders produce the same binary. The build tree's mapping comes last: GCC
# tries the latest mapping first, which matters when the build tree lies
# inside the source tree.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
