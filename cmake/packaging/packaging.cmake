# Installing, and the Windows package.
#
# On Linux, `cmake --install` puts the programs in bin/ and their Spanish
# manual pages in share/man/man1/; the Debian package is built from
# debian/ by dpkg-buildpackage, whose debhelper adds the rest (compressing,
# the copyright file, the changelog, stripping, the dependencies).
# For Windows, the two .exe files, a Spanish read-me and the licence go side
# by side at the top of a .zip (`cpack -G ZIP`): nothing to install, ready
# to run.
#
# Each Windows program carries a version resource: its description in
# Spanish, the product, its version and the licence's holder, as Explorer
# shows them under Properties > Details.

include(GNUInstallDirs)

if(NOT WIN32)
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
    # Written only when it changes (the page holds no @ to replace).
    file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${page}.1"
      CONTENT "${dated}" @ONLY)
    install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${page}.1"
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  return()
endif()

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
# The read-me and the licence with Windows' line ends, CR LF: Notepad
# before Windows 10 1809, and many Windows tools still, show a file of LF
# alone as one long line. The tree and the Debian package keep LF.
foreach(text doc/LEAME.txt LICENSE)
  get_filename_component(name ${text} NAME)
  file(READ "${PROJECT_SOURCE_DIR}/${text}" content)
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/for-windows/${name}" "${content}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/${text}")
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/for-windows/${name}" DESTINATION .)
endforeach()

# One folder, named for the package and its platform.
set(CPACK_PACKAGE_NAME ${release_package})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_SYSTEM_NAME windows-x86)
else()
  set(CPACK_SYSTEM_NAME windows-x64)
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# The .zip is reproducible: every file in it carries the time of the last
# commit as it is when the package is made (package_time.cmake, which cpack
# reads each time it runs), or SOURCE_DATE_EPOCH where the builder sets it.
set(CPACK_PROGRAMS_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/package_time.cmake")

include(CPack)
