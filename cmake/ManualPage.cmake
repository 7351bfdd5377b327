# cmake -DPAGE=<doc/tessaline.1> -DCHANGELOG=<packaging/changelog> -DOUTPUT=<file>
#       -P ManualPage.cmake
# Writes the manual page dated with the release date: the source's title line
# leaves the date empty (.TH TESSALINE 1 ""), so that the changelog stays its
# only home.
include("${CMAKE_CURRENT_LIST_DIR}/ReleaseDate.cmake")
tessaline_release_date("${CHANGELOG}" date epoch)
file(READ "${PAGE}" text)
set(undated "\n.TH TESSALINE 1 \"\" ")
string(FIND "${text}" "${undated}" at)
if(at LESS 0)
  message(FATAL_ERROR "${PAGE}: no undated title line (.TH TESSALINE 1 \"\" ...)")
endif()
string(REPLACE "${undated}" "\n.TH TESSALINE 1 ${date} " text "${text}")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
