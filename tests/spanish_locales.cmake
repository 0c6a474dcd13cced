# The Spanish locales that the dialogue tests name in LOCPATH: es_ES in
# UTF-8, ISO-8859-1 and CP1252, made by the build with this machine's
# localedef, so that every test finds them ready.

# Makes them in `folder` by the target `target`: in this machine's byte
# order, or in the order that a third argument names (BIG_ENDIAN or
# LITTLE_ENDIAN, as CMAKE_CXX_BYTE_ORDER says it) for the C library of
# another processor, which reads only locales of its own order. localedef
# may warn, and say so in its status, yet make the locale: what counts is
# that it is there.
function(add_spanish_locales target folder)
  set(order "")
  if(ARGC GREATER 2)
    if(ARGV2 STREQUAL "BIG_ENDIAN")
      set(order --big-endian)
    elseif(ARGV2 STREQUAL "LITTLE_ENDIAN")
      set(order --little-endian)
    else()
      message(FATAL_ERROR "The Spanish locales: the compiler's byte order is not known ('${ARGV2}')")
    endif()
  endif()
  set(made "")
  foreach(charset UTF-8 ISO-8859-1 CP1252)
    set(locale "${folder}/es_ES.${charset}")
    add_custom_command(OUTPUT "${locale}/LC_CTYPE"
      # localedef makes the locale's folder, not the one it is in; Ninja
      # makes that one for the output, make does not.
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
      COMMAND sh -c "localedef ${order} -i es_ES -f ${charset} '${locale}' || test -r '${locale}/LC_CTYPE'"
      COMMENT "Making the locale es_ES.${charset} for the tests ${order}" VERBATIM)
    list(APPEND made "${locale}/LC_CTYPE")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${made})
endfunction()
