# Configures, where it is new, and builds TARGETS in BUILD_DIR, a build of
# SOURCE_DIR configured with ARGUMENTS (a list), holding BUILD_DIR.lock
# meanwhile: a piece that several presets share (the dialogue tests for
# this machine, GoogleTest for another platform), which any of them may
# bring up to date at the same time as another.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DTARGETS=... [-DARGUMENTS=...]
#         -P shared_build.cmake
file(MAKE_DIRECTORY "${BUILD_DIR}")
file(LOCK "${BUILD_DIR}.lock" GUARD PROCESS TIMEOUT 1800 RESULT_VARIABLE locked)
if(locked)
  message(FATAL_ERROR "could not take ${BUILD_DIR}.lock: ${locked}")
endif()
if(NOT EXISTS "${BUILD_DIR}/CMakeCache.txt")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}"
      ${ARGUMENTS}
    RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE "${BUILD_DIR}/CMakeCache.txt")  # configured anew next time
    message(FATAL_ERROR "configuring ${SOURCE_DIR} in ${BUILD_DIR} failed")
  endif()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target ${TARGETS}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "building ${TARGETS} in ${BUILD_DIR} failed")
endif()
