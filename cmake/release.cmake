# The release: its package, version and date, read from the
# newest entry of debian/changelog, their one record, and its copyright,
# from LICENSE. Before project(), which
# takes the version:
#   release_package     spanish-console-dialogues
#   release_version     1.0.0, the upstream version: the entry's version
#                       without its Debian revision (-1)
#   release_date        2026-12-12, as manual pages give it
#   release_copyright   the year and the holder, from LICENSE's copyright
#                       line: 2026 The lightest_woman and random_diagonal
#                       authors
set(changelog "${CMAKE_CURRENT_LIST_DIR}/../debian/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}")
file(STRINGS "${changelog}" changelog_lines)
set(release_version "")
set(release_date "")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS changelog_lines)
  if(NOT release_version AND
     line MATCHES "^([a-z0-9.+-]+) \\(([0-9.]+)(-[0-9a-z.+~]+)?\\) ")
    set(release_package "${CMAKE_MATCH_1}")
    set(release_version "${CMAKE_MATCH_2}")
  elseif(line MATCHES
         "^ -- [^<]+ <[^>]+>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    set(day "${CMAKE_MATCH_1}")
    set(year "${CMAKE_MATCH_3}")
    list(FIND months "${CMAKE_MATCH_2}" month)
    math(EXPR month "${month} + 1")
    foreach(part month day)  # two digits each
      string(LENGTH "${${part}}" digits)
      if(digits EQUAL 1)
        string(PREPEND ${part} 0)
      endif()
    endforeach()
    set(release_date "${year}-${month}-${day}")
    break()
  endif()
endforeach()
if(NOT release_version OR NOT release_date)
  message(FATAL_ERROR "debian/changelog: no version, or no maintainer and date, in its newest entry")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${CMAKE_CURRENT_LIST_DIR}/../LICENSE")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../LICENSE" copyright_line
  REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) " "" release_copyright "${copyright_line}")
if(NOT release_copyright)
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) YEAR HOLDER\"")
endif()
unset(copyright_line)
unset(changelog)
unset(changelog_lines)
unset(months)
