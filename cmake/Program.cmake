# tessaline_add_program(<name> ENDPOINT <url> ORIGIN <origin> BUNDLE <pem file>
#                       SITE <url> NUMBER <digits> EMAIL <address>
#                       [TIMEOUT <seconds>])
#
# Builds one variant of the program: the shared libraries plus a settings object
# that bakes in the given values and the given root bundle. The real program and
# the loopback variants used by the tests differ only in that object. TIMEOUT
# replaces the exchange's time-out (quote::kExchangeTimeout) for test variants
# whose runs must never meet it; the program itself is built without it.
set(TESSALINE_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(tessaline_add_settings name)
  cmake_parse_arguments(ARG "" "ENDPOINT;ORIGIN;BUNDLE;SITE;NUMBER;EMAIL;TIMEOUT" "" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  if(NOT DEFINED ARG_TIMEOUT AND NOT "TIMEOUT" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
    set(SETTING_TIMEOUT "quote::kExchangeTimeout")
  elseif(ARG_TIMEOUT MATCHES "^[1-9][0-9]?[0-9]?[0-9]?$" AND ARG_TIMEOUT LESS_EQUAL 3600)
    set(SETTING_TIMEOUT "std::chrono::seconds{${ARG_TIMEOUT}}")
  else()
    # libcurl takes the time left in milliseconds as a long, 32 bits on some
    # targets: an hour is far beyond any run and far within that.
    message(FATAL_ERROR "${name}: TIMEOUT is a whole number of seconds from 1 to 3600, "
                        "not '${ARG_TIMEOUT}'")
  endif()
  set(SETTING_ENDPOINT "${ARG_ENDPOINT}")
  set(SETTING_ORIGIN "${ARG_ORIGIN}")
  set(SETTING_SITE "${ARG_SITE}")
  set(SETTING_NUMBER "${ARG_NUMBER}")
  set(SETTING_EMAIL "${ARG_EMAIL}")
  configure_file("${TESSALINE_CMAKE_DIR}/settings.cpp.in" "${out}/settings.cpp" @ONLY)
  add_custom_command(
    OUTPUT "${out}/root_bundle.cpp"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${ARG_BUNDLE} -DOUTPUT=${out}/root_bundle.cpp
            -P "${TESSALINE_CMAKE_DIR}/EmbedBundle.cmake"
    DEPENDS "${ARG_BUNDLE}" "${TESSALINE_CMAKE_DIR}/EmbedBundle.cmake"
    COMMENT "Embedding root bundle ${ARG_BUNDLE}"
    VERBATIM)
  add_library(${name} OBJECT "${out}/settings.cpp" "${out}/root_bundle.cpp")
  target_link_libraries(${name} PRIVATE tessaline_app)
endfunction()

function(tessaline_add_program name)
  tessaline_add_settings(${name}_settings ${ARGN})
  add_executable(${name} "${PROJECT_SOURCE_DIR}/app/main.cpp")
  target_link_libraries(${name} PRIVATE ${name}_settings tessaline_app tessaline_warnings)
endfunction()
