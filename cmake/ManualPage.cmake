# cmake -DPAGE=<doc/tessaline.1> -DCHANGELOG=<packaging/changelog>
#       -DBUNDLE=<root bundle> -DOUTPUT=<file> -P ManualPage.cmake
# Writes the manual page with the two dates whose homes are elsewhere, so
# that the source never repeats them:
# - the release date, the changelog's latest entry, in the title line, which
#   the source leaves empty (.TH TESSALINE 1 "" ...);
# - the date of Mozilla's root store, as the bundle's header gives it
#   ("## Certificate data from Mozilla as of: Tue Nov  4 04:12:02 2025 GMT"),
#   as "4 November 2025" in the string root-store-date, whose value in the
#   source says where to look. A bundle without that header (one made for a
#   test) leaves the source's value.
include("${CMAKE_CURRENT_LIST_DIR}/ReleaseDate.cmake")
tessaline_release_date("${CHANGELOG}" date epoch)
file(READ "${PAGE}" text)
set(undated "\n.TH TESSALINE 1 \"\" ")
string(FIND "${text}" "${undated}" at)
if(at LESS 0)
  message(FATAL_ERROR "${PAGE}: no undated title line (.TH TESSALINE 1 \"\" ...)")
endif()
string(REPLACE "${undated}" "\n.TH TESSALINE 1 ${date} " text "${text}")

set(store_date_line "\n\\.ds root-store-date [^\n]*")
if(NOT text MATCHES "${store_date_line}")
  message(FATAL_ERROR "${PAGE}: no line \".ds root-store-date ...\"")
endif()
file(STRINGS "${BUNDLE}" header REGEX "^## Certificate data from Mozilla as of: " LIMIT_COUNT 1)
if(header MATCHES ": [A-Z][a-z][a-z] ([A-Z][a-z][a-z]) +([0-9]+) [0-9:]+ ([0-9]+) GMT$")
  set(day ${CMAKE_MATCH_2})
  set(year ${CMAKE_MATCH_3})
  set(abbreviations Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(months January February March April May June July August September October November
      December)
  list(FIND abbreviations "${CMAKE_MATCH_1}" month)
  if(month LESS 0)
    message(FATAL_ERROR "${BUNDLE}: no month is called ${CMAKE_MATCH_1}")
  endif()
  list(GET months ${month} month)
  string(REGEX REPLACE "^0" "" day "${day}")
  string(REGEX REPLACE "${store_date_line}" "\n.ds root-store-date ${day} ${month} ${year}"
         text "${text}")
endif()

file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
