# Brings a piece that several presets share up to date (the dialogue tests
# for this machine, GoogleTest for another platform), which any of them may
# do at the same time as another: holding BUILD_DIR.lock, configures
# BUILD_DIR, a build of SOURCE_DIR, with ARGUMENTS (a list) where it is new
# or was configured with other arguments, then builds TARGETS there. With
# COPY_DIR, it then copies the files that the list COPY_LIST names (a path
# a line, from the top of BUILD_DIR, as COPY_LIST itself is) to the same
# places in COPY_DIR, while it still holds the lock.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DTARGETS=... [-DARGUMENTS=...]
#         [-DCOPY_DIR=... -DCOPY_LIST=...] -P shared_build.cmake
file(MAKE_DIRECTORY "${BUILD_DIR}")
file(LOCK "${BUILD_DIR}.lock" GUARD PROCESS TIMEOUT 1800 RESULT_VARIABLE locked)
if(locked)
  message(FATAL_ERROR "could not take ${BUILD_DIR}.lock: ${locked}")
endif()

# The arguments of the last configure that succeeded, kept beside the
# cache: any change configures it afresh, so that no build keeps another's.
set(configured_with "${BUILD_DIR}/shared-build-arguments.txt")
set(last "")
if(EXISTS "${BUILD_DIR}/CMakeCache.txt" AND EXISTS "${configured_with}")
  file(READ "${configured_with}" last)
endif()
if(NOT last STREQUAL "${ARGUMENTS}")
  file(REMOVE "${configured_with}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --fresh -S "${SOURCE_DIR}" -B "${BUILD_DIR}"
      ${ARGUMENTS}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "configuring ${SOURCE_DIR} in ${BUILD_DIR} failed")
  endif()
  file(WRITE "${configured_with}" "${ARGUMENTS}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target ${TARGETS}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "building ${TARGETS} in ${BUILD_DIR} failed")
endif()

# Each file whose bytes differ from its copy's (a folder's, each file in
# it), copied with its permissions.
if(DEFINED COPY_DIR)
  file(STRINGS "${BUILD_DIR}/${COPY_LIST}" listed)
  set(files "")
  foreach(path IN LISTS listed ITEMS "${COPY_LIST}")
    if(IS_DIRECTORY "${BUILD_DIR}/${path}")
      file(GLOB_RECURSE within RELATIVE "${BUILD_DIR}" "${BUILD_DIR}/${path}/*")
      list(APPEND files ${within})
    else()
      list(APPEND files "${path}")
    endif()
  endforeach()
  foreach(file IN LISTS files)
    get_filename_component(folder "${COPY_DIR}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${BUILD_DIR}/${file}" "${COPY_DIR}/${file}" ONLY_IF_DIFFERENT
      RESULT failed)
    if(failed)
      message(FATAL_ERROR "copying ${file} from ${BUILD_DIR} to ${COPY_DIR} failed: ${failed}")
    endif()
  endforeach()
endif()
