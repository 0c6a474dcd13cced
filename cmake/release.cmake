# The release: its version, its date and its maintainer, read from the
# newest entry of doc/changelog, their one record. Before project(), which
# takes the version:
#   release_version     1.0.0
#   release_date        2026-12-12, as manual pages give it
#   release_maintainer  Name <address>
#   release_maintainer_name  Name
set(changelog "${CMAKE_CURRENT_LIST_DIR}/../doc/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}")
file(STRINGS "${changelog}" changelog_lines)
set(release_version "")
set(release_date "")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS changelog_lines)
  if(NOT release_version AND line MATCHES "^[a-z0-9.+-]+ \\(([0-9.]+)\\) ")
    set(release_version "${CMAKE_MATCH_1}")
  elseif(line MATCHES
         "^ -- (([^<]+) <[^>]+>)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    set(release_maintainer "${CMAKE_MATCH_1}")
    set(release_maintainer_name "${CMAKE_MATCH_2}")
    set(day "${CMAKE_MATCH_3}")
    set(year "${CMAKE_MATCH_5}")
    list(FIND months "${CMAKE_MATCH_4}" month)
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
  message(FATAL_ERROR "doc/changelog: no version, or no maintainer and date, in its newest entry")
endif()
unset(changelog)
unset(changelog_lines)
unset(months)
