# GoogleTest for a build for another platform (Windows, or Linux on another
# processor): compiled here, with that platform's compiler, from the sources
# of Debian's googletest package. Each test program runs through the
# build's emulator (wine64, or qemu-user), its tests listed by running it
# there once the tests start.
set(BUILD_GMOCK OFF CACHE BOOL "no GoogleMock")
set(INSTALL_GTEST OFF CACHE BOOL "nothing of GoogleTest installed")
add_subdirectory(/usr/src/googletest/googletest
  ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 warns of an overlap in its own string code, inlined into
  # GoogleTest, that cannot happen (GCC bug 105329).
  target_compile_options(gtest PRIVATE -Wno-restrict)
endif()
set(unit_test_options DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300)
