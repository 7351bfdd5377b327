# What `make install` and `make package` ship; the top-level CMakeLists.txt
# includes it once the program target exists.
#
# Installation: the program, its manual page and changelog (compressed, as
# Debian ships them, without time stamps so that packages are reproducible),
# the copyright file and the bash completion. The manual page takes the
# release date from the changelog and the root store's date from the bundle
# the program carries (cmake/ManualPage.cmake). Building the program builds
# them too, so that `make install` needs no other target.
include(GNUInstallDirs)
set(dated_page "${PROJECT_BINARY_DIR}/tessaline.1")
set(manual_page "${dated_page}.gz")
add_custom_command(
  OUTPUT "${manual_page}"
  COMMAND "${CMAKE_COMMAND}" -DPAGE=${PROJECT_SOURCE_DIR}/doc/tessaline.1
          -DCHANGELOG=${PROJECT_SOURCE_DIR}/packaging/changelog
          "-DBUNDLE=${TESSALINE_ROOT_BUNDLE}" -DOUTPUT=${dated_page}
          -P "${PROJECT_SOURCE_DIR}/cmake/ManualPage.cmake"
  COMMAND gzip -9 -n -c "${dated_page}" > "${manual_page}"
  DEPENDS "${PROJECT_SOURCE_DIR}/doc/tessaline.1" "${PROJECT_SOURCE_DIR}/packaging/changelog"
          "${TESSALINE_ROOT_BUNDLE}"
          "${PROJECT_SOURCE_DIR}/cmake/ManualPage.cmake"
          "${PROJECT_SOURCE_DIR}/cmake/ReleaseDate.cmake"
  VERBATIM)
set(changelog "${PROJECT_BINARY_DIR}/changelog.gz")
add_custom_command(
  OUTPUT "${changelog}"
  COMMAND gzip -9 -n -c "${PROJECT_SOURCE_DIR}/packaging/changelog" > "${changelog}"
  DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog"
  VERBATIM)
add_custom_target(compressed_docs DEPENDS "${manual_page}" "${changelog}")
add_dependencies(tessaline compressed_docs)
install(FILES "${manual_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${changelog}"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/tessaline.bash-completion"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME tessaline)
install(TARGETS tessaline RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# A stripped install (cpack, cmake --install --strip) also drops the compiler's
# identification and the generic note section, which a package does not need.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tessaline\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()

# The Debian package, by cpack from the stripped installation.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaline)
set(CPACK_PACKAGE_VENDOR Tessaline)
set(CPACK_PACKAGE_CONTACT "Tessaline <${TESSALINE_CONTACT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show the foreign-exchange quotations currently posted by ICBC")
# The extended description, as is: cpack would escape it for XML when it
# read the file itself.
file(READ "${PROJECT_SOURCE_DIR}/packaging/description" CPACK_PACKAGE_DESCRIPTION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/packaging/description")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TESSALINE_SITE_ADDRESS}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# dpkg-shlibdeps derives the runtime dependencies (libcurl, OpenSSL, ...) from
# the linked libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Run by cpack: fixes every time stamp in the package (SOURCE_DATE_EPOCH).
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/PackageTime.cmake")
set(CPACK_TESSALINE_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
include(CPack)
