# The `sanitize` build: AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer on every target, any finding fatal, frame
# pointers kept for whole stack traces. Tests that measure memory skip those
# measurements where the programs carry it (DIALOGUE_SANITIZED, which the
# build's tests set), as the sanitizers' own bookkeeping would swamp them.
option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
