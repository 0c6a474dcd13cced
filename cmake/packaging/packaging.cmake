# Installing and packaging.
#
# On Linux, `cmake --install` puts the programs in bin/, their Spanish
# manual pages (gzipped) in share/man/man1/, and the copyright and changelog
# in share/doc/console-programs/; `cpack -G DEB` makes a .deb of them.
# For Windows, the two .exe files, a Spanish read-me and the licence go side
# by side at the top of a .zip (`cpack -G ZIP`): nothing to install, ready
# to run.
#
# Each Windows program carries a version resource: its description in
# Spanish, the product, its version and the licence's holder, as Explorer
# shows them under Properties > Details.

include(GNUInstallDirs)

set(package_name console-programs)

# The licence's holder, from LICENSE, and its terms.
file(READ LICENSE licence)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) ([^\n]*)\n\n" ""
  licence_terms "${licence}")
set(holder "${CMAKE_MATCH_1}")

if(WIN32)
  enable_language(RC)
  set(programs lightest_woman random_diagonal)
  set(descriptions
    "Encuesta de cinco días: la mujer de menor peso"
    "Diagonal de una matriz cuadrada, con números al azar del 20 al 99")
  foreach(program description IN ZIP_LISTS programs descriptions)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${program}.rc @ONLY)
    target_sources(${program} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${program}.rc)
  endforeach()

  install(TARGETS lightest_woman random_diagonal RUNTIME DESTINATION .)
  install(FILES doc/LEAME.txt LICENSE DESTINATION .)
else()
  install(TARGETS lightest_woman random_diagonal
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The manual pages, with the release's date and version filled in on
  # their title line, which leaves them empty.
  foreach(page lightest_woman random_diagonal)
    set(source "${PROJECT_SOURCE_DIR}/doc/${page}.1")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
    file(READ "${source}" text)
    string(REGEX REPLACE "\n(\\.TH [A-Z_]+ 1) \"\" \"\""
      "\n\\1 ${release_date} \"${page} ${PROJECT_VERSION}\"" dated "${text}")
    if(dated STREQUAL text)
      message(FATAL_ERROR "${source}: no title line (.TH) with an empty date and version")
    endif()
    file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/${page}.1.new" "${dated}")
    configure_file("${CMAKE_CURRENT_BINARY_DIR}/${page}.1.new"
      "${CMAKE_CURRENT_BINARY_DIR}/${page}.1" COPYONLY)
  endforeach()

  # They and the changelog go out compressed, as Debian's policy asks:
  # gzip -9n, so that the same text gives the same bytes.
  find_program(GZIP gzip REQUIRED)
  set(compressed "")
  foreach(file "${CMAKE_CURRENT_BINARY_DIR}/lightest_woman.1"
      "${CMAKE_CURRENT_BINARY_DIR}/random_diagonal.1"
      "${PROJECT_SOURCE_DIR}/doc/changelog")
    get_filename_component(name "${file}" NAME)
    add_custom_command(OUTPUT ${name}.gz
      COMMAND "${GZIP}" -9nc "${file}" > ${name}.gz
      DEPENDS "${file}"
      COMMENT "Compressing ${name}")
    list(APPEND compressed "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
  endforeach()
  add_custom_target(compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lightest_woman.1.gz
    ${CMAKE_CURRENT_BINARY_DIR}/random_diagonal.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The copyright file, in Debian's machine-readable format, from LICENSE.
  string(REGEX REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
  string(REGEX REPLACE "\n([^\n])" "\n \\1" licence_terms " ${licence_terms}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${package_name}

Files: *
Copyright: ${holder}
License: Expat
${licence_terms}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright
    ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package_name})
endif()

set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_VENDOR "${release_maintainer_name}")
set(CPACK_PACKAGE_CONTACT "${release_maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
"Two small console programs that talk to their user in Spanish.
lightest_woman runs a survey over five numbered days, asking each person's
name, sex and weight, and reports the woman with the lowest weight.
random_diagonal asks for the size of a square matrix and prints its
diagonal, filled with random numbers from 20 to 99.
.
Dos programas de consola que hablan en castellano: lightest_woman lleva una
encuesta de cinco días e informa de la mujer de menor peso; random_diagonal
escribe la diagonal de una matriz cuadrada llena de números al azar.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

# Debian: the package's dependencies are read off the programs themselves
# (dpkg-shlibdeps, which for another processor reads the libraries that
# Debian's multiarch packages of it install, set up by cmake/setup.sh). A
# build for another processor names its architecture; this machine's own
# is asked of dpkg.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(debian_architecture)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})
endif()

# Windows: one folder, named for the package and its platform.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_SYSTEM_NAME windows-x86)
  else()
    set(CPACK_SYSTEM_NAME windows-x64)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()

# Packages are reproducible: every file in them carries the time of the
# last commit as it is when the package is made (package_time.cmake,
# which cpack reads each time it runs), or SOURCE_DATE_EPOCH where the
# builder sets it.
set(CPACK_PROGRAMS_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/package_time.cmake")

include(CPack)
