# The release's version and date have one home: the latest entry of the
# Debian changelog, packaging/changelog.
#
# tessaline_release_version(<changelog> <version-var>)
#
# Sets <version-var> to the version of the latest entry, its first line
# ("tessaline (0.1.0) unstable; urgency=medium"): the project's version, and
# so the package's. A version that is not MAJOR.MINOR.PATCH, digits only, is
# a fatal error, as project() would take nothing else. Works in a configure
# run and in script mode (cmake -P).
function(tessaline_release_version changelog version_var)
  file(STRINGS "${changelog}" heading LIMIT_COUNT 1)
  if(NOT heading MATCHES "^tessaline \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
    message(FATAL_ERROR
            "${changelog}: the latest entry does not start \"tessaline (MAJOR.MINOR.PATCH) \"")
  endif()
  set(${version_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# tessaline_release_date(<changelog> <date-var> <epoch-var>)
#
# The release date is the date of the latest entry of the Debian changelog,
# its first trailer line (" -- Name <address>  Wed, 16 Dec 2026 00:00:00 +0000").
# Sets <date-var> to that day as written, YYYY-MM-DD, for the manual page, and
# <epoch-var> to that instant in seconds since 1970 UTC, for the package's
# time stamps. A changelog without such a line is a fatal error. Works in a
# configure run and in script mode (cmake -P).
function(tessaline_release_date changelog date_var epoch_var)
  file(STRINGS "${changelog}" trailer REGEX "^ -- " LIMIT_COUNT 1)
  if(NOT trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "${changelog}: the latest entry has no dated trailer line")
  endif()
  set(n 0)
  # Each field into a name of its own: the next regex match clears CMAKE_MATCH_<n>.
  set(fields day month_name year hour minute second sign offset_hours offset_minutes)
  foreach(field IN LISTS fields)
    math(EXPR n "${n} + 1")
    set(${field} "${CMAKE_MATCH_${n}}")
  endforeach()
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months "${month_name}" month)
  if(month LESS 0)
    message(FATAL_ERROR "${changelog}: no month is called ${month_name}")
  endif()
  math(EXPR month "${month} + 1")
  # A leading zero must not reach math(): the day loses it, and each
  # two-digit field is read as 1xx less 100.
  string(REGEX REPLACE "^0" "" day "${day}")
  math(EXPR seconds "(1${hour} - 100) * 3600 + (1${minute} - 100) * 60 + (1${second} - 100)")
  math(EXPR offset "(1${offset_hours} - 100) * 3600 + (1${offset_minutes} - 100) * 60")
  if(sign STREQUAL "+")
    math(EXPR seconds "${seconds} - ${offset}")
  else()
    math(EXPR seconds "${seconds} + ${offset}")
  endif()

  # Days from 1970-01-01 to the proleptic Gregorian date: years are counted
  # from March, so that the leap day ends a year, in eras of 400 years.
  if(month LESS_EQUAL 2)
    math(EXPR march_year "${year} - 1")
    math(EXPR march_month "${month} + 9")
  else()
    set(march_year ${year})
    math(EXPR march_month "${month} - 3")
  endif()
  math(EXPR era "${march_year} / 400")
  math(EXPR year_of_era "${march_year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${march_month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch "${days} * 86400 + ${seconds}")

  math(EXPR month "100 + ${month}")
  math(EXPR day "100 + ${day}")
  string(SUBSTRING ${month} 1 2 month)
  string(SUBSTRING ${day} 1 2 day)
  set(${date_var} "${year}-${month}-${day}" PARENT_SCOPE)
  set(${epoch_var} ${epoch} PARENT_SCOPE)
endfunction()
