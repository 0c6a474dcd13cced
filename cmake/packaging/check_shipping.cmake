# Installs the build in BUILD_DIR into a scratch folder and checks that it
# holds exactly the files of PLATFORM (linux or windows). On Linux, each
# manual page must render with no warning and with the release's VERSION
# and RELEASE_DATE (the Debian package is checked as Debian checks one:
# cmake/debian-packages.sh). On Windows, the build is packed with cpack
# too, and the .zip must hold the same files; each program must be
# hardened (DYNAMIC_BASE, NX_COMPAT, HIGH_ENTROPY_VA on x64, the stack
# protector) and carry its version resource.
#   cmake -DBUILD_DIR=... -DPLATFORM=linux -DPREFIX=... -DVERSION=...
#         -DRELEASE_DATE=... -P check_shipping.cmake
#   cmake -DBUILD_DIR=... -DPLATFORM=windows -DCPACK=... -DVERSION=...
#         -DOBJDUMP=... -DHOLDER=... -DPACKAGE=... -P check_shipping.cmake

# The tools' words read here (objdump's), in the C locale, whatever the
# caller's; the manual pages are rendered in the locales named for them.
set(ENV{LC_ALL} C)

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
    share/man/man1/lightest_woman.1 share/man/man1/random_diagonal.1)
else()
  set(files lightest_woman.exe random_diagonal.exe LEAME.txt LICENSE)
endif()

# cmake --install: on Linux into DESTDIR, as a distribution stages a
# package, under the build's own PREFIX; on Windows into a folder of its
# own, which the .zip holds as it is.
if(PLATFORM STREQUAL "linux")
  set(installed "${scratch}/staged${PREFIX}")
  set(install "${CMAKE_COMMAND}" -E env "DESTDIR=${scratch}/staged"
    "${CMAKE_COMMAND}" --install "${BUILD_DIR}")
else()
  set(installed "${scratch}/installed")
  set(install "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${installed}")
endif()
execute_process(COMMAND ${install}
  OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
if(failed)
  fail("cmake --install failed" "${said}")
endif()
foreach(file IN LISTS files)
  if(NOT EXISTS "${installed}/${file}")
    fail("cmake --install did not install ${file}" "${said}")
  endif()
endforeach()
file(GLOB_RECURSE staged RELATIVE "${scratch}" "${scratch}/*")
list(TRANSFORM files PREPEND "${installed}/" OUTPUT_VARIABLE wanted)
list(TRANSFORM wanted REPLACE "^${scratch}/" "")
expect_files("the installation" "${staged}" ${wanted})

# The manual pages render cleanly, in Spanish, in UTF-8 and in ASCII.
if(PLATFORM STREQUAL "linux")
  foreach(page lightest_woman random_diagonal)
    foreach(locale C.UTF-8 C)
      execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=${locale} MANWIDTH=80
                man --warnings -l "${installed}/share/man/man1/${page}.1"
        OUTPUT_VARIABLE shown ERROR_VARIABLE warnings RESULT_VARIABLE failed)
      if(failed OR NOT warnings STREQUAL "")
        fail("man -l ${page}.1 (${locale}) warns or fails" "${warnings}")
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

# On Windows, cpack: the .zip holds the same files.
if(PLATFORM STREQUAL "windows")
  execute_process(
    COMMAND "${CPACK}" -G ZIP --config "${BUILD_DIR}/CPackConfig.cmake"
            -B "${scratch}/package"
    OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
  if(failed)
    fail("cpack -G ZIP failed" "${said}")
  endif()
  file(GLOB package "${scratch}/package/*.zip")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${package}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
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

  # Its text files, all but the programs, end each line with CR LF.
  set(unpacked "${scratch}/unpacked")
  file(MAKE_DIRECTORY "${unpacked}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${package}"
    WORKING_DIRECTORY "${unpacked}" RESULT_VARIABLE failed)
  if(failed)
    fail("${package} cannot be unpacked" "")
  endif()
  file(GLOB_RECURSE texts "${unpacked}/*")
  list(FILTER texts EXCLUDE REGEX "\\.exe$")
  if(texts STREQUAL "")
    fail("${package} holds no text file" "${listing}")
  endif()
  foreach(text IN LISTS texts)
    # Read as bytes (a text read drops each CR), one a word.
    file(READ "${text}" bytes HEX)
    string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
    string(REPLACE "0d 0a " "" lone "${bytes}")
    if(lone MATCHES "(^| )0[ad] " OR lone STREQUAL bytes)
      fail("${text} does not end each line with CR LF" "")
    endif()
  endforeach()
  # Text as a Windows resource holds it: UTF-16LE, as hexadecimal digits.
  function(utf16 text into)
    string(HEX "${text}" bytes)
    string(REGEX REPLACE "(..)" "\\100" units "${bytes}")
    set(${into} "${units}" PARENT_SCOPE)
  endfunction()
  foreach(program lightest_woman random_diagonal)
    set(exe "${installed}/${program}.exe")
    execute_process(COMMAND "${OBJDUMP}" -p "${exe}" OUTPUT_VARIABLE headers)
    set(wanted DYNAMIC_BASE NX_COMPAT)
    if(headers MATCHES "PE32\\+")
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
    foreach(text FileDescription ProductName "${PACKAGE}" FileVersion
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

message(STATUS "shipped: ${files}")
file(REMOVE_RECURSE "${scratch}")
