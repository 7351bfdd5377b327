# cpack runs this before it packs (CPACK_PROJECT_CONFIG_FILE). Every time
# stamp in the package, of the archive members and of the files inside,
# becomes SOURCE_DATE_EPOCH, so that the same commit gives the same package
# byte for byte. A SOURCE_DATE_EPOCH already in the environment wins, as a
# distribution's build sets it; otherwise it is the time of the last commit.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND git -C "${CPACK_TESSALINE_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  else()
    # Outside a git checkout (a source tarball) there is no commit time: use
    # the date of the latest entry in packaging/changelog.
    set(ENV{SOURCE_DATE_EPOCH} 1797379200)
    message(STATUS "Not a git checkout: SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH} "
                   "(2026-12-16, the latest changelog entry)")
  endif()
endif()
