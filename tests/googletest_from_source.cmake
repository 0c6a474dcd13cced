# GoogleTest for a build for another platform (Windows, or Linux on another
# processor): compiled with that platform's compiler, from the sources of
# Debian's googletest package, once for each compiler: the builds that share
# a compiler share it (the 32-bit Windows build and its coverage build), in
# GOOGLETEST_DIR (the presets share build/googletest; by default,
# googletest/ in this build's folder). The first build to configure makes
# it, holding a lock meanwhile (shared_build.cmake). Each test program runs
# through the build's emulator (wine64, or qemu-user).
set(GOOGLETEST_DIR "${CMAKE_BINARY_DIR}/googletest" CACHE PATH
  "The builds of GoogleTest for other platforms, one a compiler")
set(googletest_source /usr/src/googletest/googletest)
get_filename_component(compiler "${CMAKE_CXX_COMPILER}" NAME)
set(googletest_build "${GOOGLETEST_DIR}/${compiler}")
set(arguments -G "${CMAKE_GENERATOR}" -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
  "-DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}"
  -DBUILD_GMOCK=OFF -DINSTALL_GTEST=OFF)
if(WIN32)
  list(APPEND arguments -Dgtest_disable_pthreads=ON)  # no threads in our tests
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 warns of an overlap in its own string code, inlined into
  # GoogleTest, that cannot happen (GCC bug 105329).
  list(APPEND arguments -DCMAKE_CXX_FLAGS=-Wno-restrict)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${googletest_source}"
    "-DBUILD_DIR=${googletest_build}" "-DTARGETS=gtest;gtest_main"
    "-DARGUMENTS=${arguments}"
    -P "${CMAKE_CURRENT_LIST_DIR}/shared_build.cmake"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "GoogleTest could not be built in ${googletest_build}")
endif()

add_library(GTest::gtest STATIC IMPORTED)
set_target_properties(GTest::gtest PROPERTIES
  IMPORTED_LOCATION "${googletest_build}/lib/libgtest.a"
  INTERFACE_INCLUDE_DIRECTORIES "${googletest_source}/include")
if(NOT WIN32)
  find_package(Threads REQUIRED)
  set_property(TARGET GTest::gtest PROPERTY INTERFACE_LINK_LIBRARIES Threads::Threads)
endif()
add_library(GTest::gtest_main STATIC IMPORTED)
set_target_properties(GTest::gtest_main PROPERTIES
  IMPORTED_LOCATION "${googletest_build}/lib/libgtest_main.a"
  INTERFACE_LINK_LIBRARIES GTest::gtest)
