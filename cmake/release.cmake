# The release, recorded here once: its package, version and date, and its
# copyright, from LICENSE. Debian's changelog (debian/) records Debian's
# revisions of this version, not the version itself. Before project(), which
# takes the version:
#   release_package     spanish-console-dialogues
#   release_version     1.0.0
#   release_date        2026-12-12, as manual pages give it
#   release_copyright   the year and the holder, from LICENSE's copyright
#                       line: 2026 The lightest_woman and random_diagonal
#                       authors
set(release_package spanish-console-dialogues)
set(release_version 1.0.0)
set(release_date 2026-12-12)
get_filename_component(license "${CMAKE_CURRENT_LIST_DIR}/../LICENSE" ABSOLUTE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${license}")
file(STRINGS "${license}" copyright_line
  REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) " "" release_copyright "${copyright_line}")
if(NOT release_copyright)
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) YEAR HOLDER\"")
endif()
unset(copyright_line)
