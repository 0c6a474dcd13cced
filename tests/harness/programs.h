// The programs under test, named in one place for every test file: this
// build's own, or, when the environment names them, others: those that a
// package installed, or a build for another platform with the launcher
// that runs it. A build of the tests that serves other builds
// (PROGRAMS_NAMED_BY_ENVIRONMENT, as the presets' shared one) has no
// programs of its own to test: there the environment must name them, or
// the test program stops at its start, saying so.
//   DIALOGUE_LAUNCHER   what runs them, words parted by spaces, such as
//                       wine64, or qemu-arm -L /usr/arm-linux-gnueabihf;
//                       unset where they run here as they are
//   LIGHTEST_WOMAN      the lightest_woman to test
//   RANDOM_DIAGONAL     the random_diagonal to test
//   DIALOGUE_PLATFORM   "windows" when they are Windows programs
//   DIALOGUE_SANITIZED  set when they are built with the sanitizers
//   SYSTEM_FAULTS       system_faults.cpp built for their processor
//   DIALOGUE_LOCALES    the tests' Spanish locales made for their C library,
//                       in their processor's byte order; unset where they
//                       read the tests' own
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "child.h"
#include "wine_words.h"

namespace testing_support {

// The program named by `variable`, or else the one at `built` (where the
// build has a program of its own to test).
inline command under_test(const char* variable, const char* built) {
  const char* chosen = std::getenv(variable);
#ifdef PROGRAMS_NAMED_BY_ENVIRONMENT
  if (chosen == nullptr) {
    std::fprintf(stderr,
                 "dialogue_test: %s is not set: this build of the dialogue tests serves "
                 "other builds, and tests only the programs that they name\n",
                 variable);
    std::exit(2);
  }
#endif
  if (chosen == nullptr) return {built_file(built)};
  command program;
  const char* launcher = std::getenv("DIALOGUE_LAUNCHER");
  std::istringstream words(launcher == nullptr ? "" : launcher);
  for (std::string word; words >> word;) program.push_back(word);
  program.emplace_back(chosen);
  return program;
}

// The two programs under test.
inline const command lightest_woman =
    under_test("LIGHTEST_WOMAN", LIGHTEST_WOMAN_PATH);
inline const command random_diagonal =
    under_test("RANDOM_DIAGONAL", RANDOM_DIAGONAL_PATH);

// random_diagonal as this build made it, whatever is under test.
inline const command random_diagonal_built_here = {
    built_file(RANDOM_DIAGONAL_PATH)};

// The setting of LOCPATH that gives the programs under test the tests'
// Spanish locales, whose folder for this machine's C library is `own`.
inline std::string locpath_for_programs(const std::string& own) {
  const char* made_for_them = std::getenv("DIALOGUE_LOCALES");
  return "LOCPATH=" + (made_for_them == nullptr ? own : std::string(made_for_them));
}

// Whether the programs under test are others than this build's.
inline bool testing_programs_from_elsewhere() {
  return std::getenv("LIGHTEST_WOMAN") != nullptr ||
         std::getenv("RANDOM_DIAGONAL") != nullptr;
}

// Whether the programs under test run through a launcher (wine, qemu):
// what is measured of a run is then the launcher's.
inline bool testing_launched_programs() {
  const char* launcher = std::getenv("DIALOGUE_LAUNCHER");
  return launcher != nullptr && *launcher != '\0';
}

// Whether the programs under test carry the sanitizers, whose bookkeeping
// and shadow memory are then measured with them, and whose checks make
// each run slower.
inline bool testing_sanitized_programs() {
  return std::getenv("DIALOGUE_SANITIZED") != nullptr;
}

// The environment that preloads system_faults.cpp's library into the Linux
// programs under test, to bring about `fault` (its SYSTEM_FAULT): through
// qemu-user, which passes QEMU_SET_ENV on to the program it
// runs, where they are emulated.
inline environment_changes preloading_system_fault(const std::string& fault) {
  const char* built_there = std::getenv("SYSTEM_FAULTS");
  if (built_there == nullptr)
    return {"LD_PRELOAD=" + built_file(SYSTEM_FAULTS_PATH),
            "SYSTEM_FAULT=" + fault};
  return {std::string("QEMU_SET_ENV=LD_PRELOAD=") + built_there +
          ",SYSTEM_FAULT=" + fault};
}

// Whether the programs under test are Windows programs: their text streams
// end lines with CR LF, their messages are in Windows-1252, and a POSIX
// terminal, job control and POSIX signals mean nothing to them.
inline bool testing_windows_programs() {
  const char* platform = std::getenv("DIALOGUE_PLATFORM");
  return platform != nullptr && std::string(platform) == "windows";
}

// Whether the C library of the programs under test converts its messages
// to ISO-8859-1. Natively it does; under qemu, only where this machine has
// that processor's own C library, whose converter LATIN1_CONVERTER names:
// the cross compiler's root has none.
inline bool c_library_converts_to_latin1() {
  if (!testing_launched_programs() || testing_windows_programs()) return true;
  const char* converter = std::getenv("LATIN1_CONVERTER");
  return converter != nullptr && access(converter, R_OK) == 0;
}

// `text` as the programs under test write it: with CR LF for each line feed
// where their text streams do so.
inline std::string as_written(const std::string& text) {
  return testing_windows_programs() ? with_crlf(text) : text;
}

// `utf8` in ISO-8859-1, where its characters all lie from U+0000 to U+00FF,
// as the letters of the programs' messages do; there Windows-1252 is the
// same.
inline std::string latin1_from_utf8(const std::string& utf8) {
  std::string latin1;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[++i]);
      latin1 += static_cast<char>(((byte & 0x03U) << 6U) | (next & 0x3FU));
    } else {
      latin1 += utf8[i];
    }
  }
  return latin1;
}

// The system's reason for the failure `error` (an errno value), as the
// programs under test give it in the tests' locale: the C library's words
// natively, and wine's, which are Windows', for a Windows program.
inline std::string system_reason(int error) {
  if (!testing_windows_programs()) return std::strerror(error);
  switch (error) {
    case ENOSPC: return wine_words::disk_full;
    case EBADF: return wine_words::invalid_handle;
    case EPIPE: return wine_words::pipe_not_connected;
    default: return "(no reason of wine's known for errno " + std::to_string(error) + ")";
  }
}

// A message of the programs, given in UTF-8, as they write it to a pipe or
// a file in a UTF-8 locale; a Windows build writes its letters in
// Windows-1252, with CR LF, in any locale.
inline std::string message_as_written(const std::string& utf8) {
  if (!testing_windows_programs()) return utf8;
  return with_crlf(latin1_from_utf8(utf8));
}

}  // namespace testing_support

// Skips the test, saying why, where the programs under test are Windows
// programs, to which what it needs (`needs`: a POSIX terminal, job control,
// POSIX signals) means nothing.
#define SKIP_FOR_WINDOWS_PROGRAMS(needs)                                   \
  do {                                                                     \
    if (::testing_support::testing_windows_programs())                     \
      GTEST_SKIP() << "a Windows program has no " << (needs);              \
  } while (false)

// Skips the test, saying why, where this process may not see in which
// system call a program sleeps: the test waits for that.
#define SKIP_UNLESS_SLEEPS_ARE_VISIBLE()                                   \
  do {                                                                     \
    if (!::testing_support::sleeps_are_visible())                          \
      GTEST_SKIP() << "/proc/PID/syscall cannot be read here "             \
                      "(kernel.yama.ptrace_scope of 2 or more)";          \
  } while (false)
