# cpack runs this before it packs (CPACK_PROJECT_CONFIG_FILE). Every time
# stamp in the package, of the archive members and of the files inside,
# becomes SOURCE_DATE_EPOCH, so that the same source gives the same package
# byte for byte. A SOURCE_DATE_EPOCH already in the environment wins, as a
# distribution's build sets it; otherwise it is the release date, the latest
# entry of packaging/changelog, as dpkg-buildpackage would set it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  include("${CPACK_TESSALINE_SOURCE_DIR}/cmake/ReleaseDate.cmake")
  tessaline_release_date("${CPACK_TESSALINE_SOURCE_DIR}/packaging/changelog" date epoch)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
