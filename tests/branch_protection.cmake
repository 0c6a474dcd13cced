# Checks that each of OBJECTS carries branch protection (readelf -n: "AArch64
# feature: BTI, PAC"), and each of PROGRAMS too where the C library's start
# file START_FILE does.
#   cmake -DREADELF=... -DSTART_FILE=... -DPROGRAMS=a;b -DOBJECTS=x;y
#         -P branch_protection.cmake

# The tools' words read here, in the C locale, whatever the caller's.
set(ENV{LC_ALL} C)

# Whether `file` carries both BTI and PAC, into `result`.
function(carries result file)
  execute_process(COMMAND "${READELF}" -n "${file}" OUTPUT_VARIABLE notes
    COMMAND_ERROR_IS_FATAL ANY)
  string(FIND "${notes}" "AArch64 feature: BTI, PAC" at)
  if(at EQUAL -1)
    set(${result} NO PARENT_SCOPE)
  else()
    set(${result} YES PARENT_SCOPE)
  endif()
endfunction()

set(checked ${OBJECTS})
carries(start_protected "${START_FILE}")
if(start_protected)
  list(APPEND checked ${PROGRAMS})
else()
  message(STATUS "${START_FILE} carries no branch protection: the programs cannot")
endif()
foreach(file IN LISTS checked)
  carries(protected "${file}")
  if(NOT protected)
    message(FATAL_ERROR "${file} carries no branch protection (readelf -n)")
  endif()
endforeach()
