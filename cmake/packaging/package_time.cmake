# Read by cpack each time it makes a package (CPACK_PROJECT_CONFIG_FILE):
# the time that every file in the package carries, SOURCE_DATE_EPOCH, is
# the builder's own where set, else the time of the last commit of the
# sources (CPACK_PROGRAMS_SOURCE_DIR) as it is now, else, outside git, a
# fixed time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY "${CPACK_PROGRAMS_SOURCE_DIR}"
    OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET RESULT_VARIABLE no_git)
  if(no_git OR NOT source_date_epoch MATCHES "^[0-9]+$")
    set(source_date_epoch 1767225600)  # 2026-01-01, outside git
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})
endif()
