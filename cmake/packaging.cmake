# Installing and packaging.
#
# On Linux, `cmake --install` puts the programs in bin/ and their Spanish
# manual pages in share/man/man1/, and `cpack -G DEB` makes a .deb of them.
# For Windows, the two .exe files and a Spanish read-me go side by side at
# the top of a .zip (`cpack -G ZIP`): nothing to install, ready to run.

include(GNUInstallDirs)

if(WIN32)
  install(TARGETS lightest_woman random_diagonal RUNTIME DESTINATION .)
  install(FILES doc/LEAME.txt DESTINATION .)
else()
  install(TARGETS lightest_woman random_diagonal
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES doc/lightest_woman.1 doc/random_diagonal.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME console-programs)
set(CPACK_PACKAGE_VENDOR "console-programs maintainers")
set(CPACK_PACKAGE_CONTACT
  "console-programs maintainers <maintainers@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

# Debian: the package's dependencies are read off the programs themselves.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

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

include(CPack)
