# tessaline_add_program(<name> ENDPOINT <url> ORIGIN <origin> BUNDLE <pem file>
#                       SITE <url> NUMBER <digits> EMAIL <address>)
#
# Builds one variant of the program: the shared libraries plus a settings object
# that bakes in the given values and the given root bundle. The real program and
# the loopback variants used by the tests differ only in that object.
set(TESSALINE_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(tessaline_add_settings name)
  cmake_parse_arguments(ARG "" "ENDPOINT;ORIGIN;BUNDLE;SITE;NUMBER;EMAIL" "" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${name}")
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
