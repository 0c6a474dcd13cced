# Installs the build in BUILD_DIR into a scratch folder and packs it with
# cpack, then checks that both hold exactly the files of PLATFORM (linux or
# windows), and, on Linux, that each manual page renders with no warning
# and with the release's VERSION and RELEASE_DATE,
# that the .deb is marked for ARCHITECTURE, that lintian finds nothing to
# say of it (overrides included) and
# that its programs are hardened as Debian's are (with HARDENED); on
# Windows, that each program is hardened (DYNAMIC_BASE, NX_COMPAT,
# HIGH_ENTROPY_VA on x64, the stack protector) and carries its version
# resource.
#   cmake -DBUILD_DIR=... -DPLATFORM=... -DCPACK=... -DVERSION=...
#         -DRELEASE_DATE=... [-DHARDENED=ON]
#         [-DARCHITECTURE=...] (Linux: Debian's name of it)
#         [-DOBJDUMP=... -DHOLDER=...] -P check_shipping.cmake

set(scratch "${BUILD_DIR}/shipping-check")
file(REMOVE_RECURSE "${scratch}")

# Stops the test with `message` and what the command said.
function(fail message output)
  message(FATAL_ERROR "${message}\n${output}")
endfunction()

# Checks that `listing` names each of the files in ARGN, and nothing else.
function(expect_files what listing)
  set(found "")
  foreach(line IN LISTS listing)
    if(line MATCHES "([^ ]+[^/ ])$")
      list(APPEND found "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  foreach(file IN LISTS ARGN)
    list(FILTER found EXCLUDE REGEX "(^|/)${file}$")
  endforeach()
  if(found)
    fail("${what} holds more than it should: ${found}" "${listing}")
  endif()
endfunction()

if(PLATFORM STREQUAL "linux")
  set(files bin/lightest_woman bin/random_diagonal
    share/man/man1/lightest_woman.1.gz share/man/man1/random_diagonal.1.gz
    share/doc/console-programs/copyright
    share/doc/console-programs/changelog.gz)
  set(generator DEB)
else()
  set(files lightest_woman.exe random_diagonal.exe LEAME.txt LICENSE)
  set(generator ZIP)
endif()

# cmake --install
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
          --prefix "${scratch}/installed"
  OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
if(failed)
  fail("cmake --install failed" "${said}")
endif()
foreach(file IN LISTS files)
  if(NOT EXISTS "${scratch}/installed/${file}")
    fail("cmake --install did not install ${file}" "${said}")
  endif()
endforeach()
file(GLOB_RECURSE installed RELATIVE "${scratch}/installed"
  "${scratch}/installed/*")
expect_files("the installation" "${installed}" ${files})

# The manual pages render cleanly, in Spanish, in UTF-8 and in ASCII.
if(PLATFORM STREQUAL "linux")
  foreach(page lightest_woman random_diagonal)
    foreach(locale C.UTF-8 C)
      execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=${locale} MANWIDTH=80
                man --warnings -l "${scratch}/installed/share/man/man1/${page}.1.gz"
        OUTPUT_VARIABLE shown ERROR_VARIABLE warnings RESULT_VARIABLE failed)
      if(failed OR NOT warnings STREQUAL "")
        fail("man -l ${page}.1.gz (${locale}) warns or fails" "${warnings}")
      endif()
      # No word is split at a line's end: English hyphenation rules would
      # split Spanish words wrongly.
      if(shown MATCHES "[a-z]‐\n")  # a letter, U+2010 HYPHEN, line end
        fail("${page}.1 hyphenates words (${locale})" "${shown}")
      endif()
      foreach(section NOMBRE SINOPSIS "ESTADO DE SALIDA" "FIN DE LA ENTRADA")
        if(NOT shown MATCHES "${section}")
          fail("${page}.1 has no section ${section}" "${shown}")
        endif()
      endforeach()
      # The last line: the program and its version, the date, the title.
      string(REGEX MATCH "[^\n]+\n*$" last_line "${shown}")
      if(NOT last_line MATCHES "^${page} ${VERSION} +${RELEASE_DATE} ")
        fail("${page}.1 does not end with its version and date" "${last_line}")
      endif()
    endforeach()
  endforeach()
endif()

# cpack
execute_process(
  COMMAND "${CPACK}" -G ${generator} --config "${BUILD_DIR}/CPackConfig.cmake"
          -B "${scratch}/package"
  OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
if(failed)
  fail("cpack -G ${generator} failed" "${said}")
endif()
if(PLATFORM STREQUAL "linux")
  file(GLOB package "${scratch}/package/*.deb")
  execute_process(COMMAND dpkg-deb -c "${package}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  list(TRANSFORM files PREPEND "usr/")
else()
  file(GLOB package "${scratch}/package/*.zip")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${package}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
endif()
if(failed OR package STREQUAL "")
  fail("no package was made" "${said}")
endif()
string(REPLACE "\n" ";" listing "${listing}")
foreach(file IN LISTS files)
  if(NOT listing MATCHES "(^|[ ;/.])${file}(;|$)")
    fail("${package} lacks ${file}" "${listing}")
  endif()
endforeach()
expect_files("${package}" "${listing}" ${files})

# A .deb is marked for the architecture of its programs (ARCHITECTURE), in
# its name and in its control file.
if(PLATFORM STREQUAL "linux")
  execute_process(COMMAND dpkg-deb -f "${package}" Architecture
    OUTPUT_VARIABLE marked OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(name "${package}" NAME)
  if(NOT marked STREQUAL ARCHITECTURE OR
     NOT name MATCHES "_${ARCHITECTURE}\\.deb$")
    fail("${name} is not marked for ${ARCHITECTURE}" "Architecture: ${marked}")
  endif()
endif()

# lintian: no error, no warning, and no override hiding one.
if(PLATFORM STREQUAL "linux")
  execute_process(
    COMMAND lintian --fail-on error,warning --show-overrides
            --tag-display-limit 0 "${package}"
    OUTPUT_VARIABLE said ERROR_VARIABLE ignored RESULT_VARIABLE failed)
  if(failed OR said MATCHES "(^|\n)[EWO]: ")
    fail("lintian finds fault with ${package}" "${said}")
  endif()
endif()
# Hardened programs: on Linux, as hardening-check reads those of the .deb;
# on Windows, as the headers and imports of the installed .exe files say.
if(PLATFORM STREQUAL "linux" AND HARDENED)
  # hardening-check is asked for what Debian's own programs of the release
  # and architecture carry, as it finds it in their /usr/bin/ls, and for
  # nothing they lack: neither release's programs have control-flow
  # protection that it sees, Debian 12's are not bound at start-up, and of
  # Debian 13's only arm64's have branch protection (BTI and PAC).
  file(STRINGS /etc/os-release release REGEX "^VERSION_CODENAME=")
  string(REGEX REPLACE "^VERSION_CODENAME=\"?([a-z]*)\"?$" "\\1" release "${release}")
  if(release STREQUAL "bookworm")
    set(lacking --nobindnow --nocfprotection)
  elseif(release STREQUAL "trixie")
    set(lacking --nocfprotection)
    if(NOT ARCHITECTURE STREQUAL "arm64")
      list(APPEND lacking --nobranchprotection)
    endif()
  else()
    fail("no record of what the programs of Debian '${release}' carry" "")
  endif()
  execute_process(COMMAND dpkg --print-architecture
    OUTPUT_VARIABLE machine OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(ARCHITECTURE STREQUAL machine)
    # The record holds for this machine's own programs, exactly.
    execute_process(COMMAND hardening-check ${lacking} /usr/bin/ls
      OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
    string(REGEX MATCHALL "no, not found" lacked "${said}")
    list(LENGTH lacking wanted)
    list(LENGTH lacked found)
    if(failed OR NOT found EQUAL wanted)
      fail("Debian's own /usr/bin/ls does not carry what is recorded for ${release} on ${ARCHITECTURE} (${lacking})" "${said}")
    endif()
  endif()
  execute_process(COMMAND dpkg-deb -x "${package}" "${scratch}/unpacked")
  # Fortify Source: the programs are compiled with it (fortify_level_kept),
  # but the buffers they hand to libc are reached through spans, of sizes
  # the compiler cannot know, so no checked call is made, and
  # hardening-check, which looks for one, finds "only unprotected
  # functions".
  execute_process(
    COMMAND hardening-check ${lacking} --nofortify
            "${scratch}/unpacked/usr/bin/lightest_woman"
            "${scratch}/unpacked/usr/bin/random_diagonal"
    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
  # Beyond Debian's: every symbol bound at start-up.
  string(REGEX MATCHALL "Immediate binding: yes" bound "${said}")
  list(LENGTH bound bound)
  if(failed OR NOT bound EQUAL 2)
    fail("the .deb's programs are not hardened as Debian's ${release} programs of ${ARCHITECTURE} are" "${said}")
  endif()
  message(STATUS "${said}")
elseif(PLATFORM STREQUAL "windows")
  # Text as a Windows resource holds it: UTF-16LE, as hexadecimal digits.
  function(utf16 text into)
    string(HEX "${text}" bytes)
    string(REGEX REPLACE "(..)" "\\100" units "${bytes}")
    set(${into} "${units}" PARENT_SCOPE)
  endfunction()
  foreach(program lightest_woman random_diagonal)
    set(exe "${scratch}/installed/${program}.exe")
    execute_process(COMMAND "${OBJDUMP}" -p "${exe}" OUTPUT_VARIABLE headers)
    set(wanted DYNAMIC_BASE NX_COMPAT)
    if(headers MATCHES "PE32\+")
      list(APPEND wanted HIGH_ENTROPY_VA)
    endif()
    foreach(flag IN LISTS wanted)
      if(NOT headers MATCHES "\n\t+${flag}\n")
        fail("${program}.exe lacks ${flag}" "${headers}")
      endif()
    endforeach()
    # The stack protector's guard comes from the system's random numbers.
    if(NOT headers MATCHES "DLL Name: ADVAPI32.dll" OR NOT headers MATCHES "CryptGenRandom")
      fail("${program}.exe has no stack protector" "${headers}")
    endif()
    if(NOT headers MATCHES "Time/Date[ \t]+Thu Jan  1 00:00:00 1970")
      fail("${program}.exe carries a time stamp" "${headers}")
    endif()
    file(READ "${exe}" bytes HEX)
    foreach(text FileDescription ProductName "console-programs" FileVersion
        ProductVersion "${VERSION}" LegalCopyright "Copyright (c) ${HOLDER}"
        OriginalFilename "${program}.exe")
      utf16("${text}" units)
      string(FIND "${bytes}" "${units}" at)
      if(at EQUAL -1)
        fail("${program}.exe: its version resource lacks \"${text}\"" "")
      endif()
    endforeach()
  endforeach()
  message(STATUS "hardened, with a version resource: ${files}")
endif()

message(STATUS "installed and packed: ${files}")
file(REMOVE_RECURSE "${scratch}")
