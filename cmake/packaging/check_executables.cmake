# Checks that each of FILES is a Windows console executable in FORMAT
# (pei-i386 for 32-bit, pei-x86-64 for 64-bit), as OBJDUMP reads it.

# objdump's words read here, in the C locale, whatever the caller's.
set(ENV{LC_ALL} C)

foreach(file IN LISTS FILES)
  execute_process(COMMAND "${OBJDUMP}" -p "${file}"
    OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${file}")
  endif()
  if(NOT headers MATCHES "file format ${FORMAT}\n")
    message(FATAL_ERROR "${file} is not in the format ${FORMAT}")
  endif()
  if(NOT headers MATCHES "Subsystem[ \t]+00000003[ \t]+\\(Windows CUI\\)")
    message(FATAL_ERROR "${file} is not a console program")
  endif()
  if(headers MATCHES "DLL Name: lib")
    message(FATAL_ERROR "${file} needs a run-time library beside it")
  endif()
  message(STATUS "${file}: ${FORMAT}, console, nothing but Windows needed")
endforeach()
