# Every target of ours builds with all the usual warnings; the presets that
# developers and CI use make any warning an error. The build of the
# `programs` preset (the README's first command) does not: a newer compiler
# that warns of something new must not stop a user from running the
# programs.
option(WARNINGS_AS_ERRORS "Make every compiler warning an error" OFF)

function(strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<BOOL:${WARNINGS_AS_ERRORS}>:-Werror>)
endfunction()
