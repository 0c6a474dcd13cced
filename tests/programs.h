// The programs under test: this build's own, or, when the environment names
// them, a build for another platform and the launcher that runs it:
//   DIALOGUE_LAUNCHER   a program that runs them, such as wine64
//   LIGHTEST_WOMAN      the lightest_woman to test
//   RANDOM_DIAGONAL     the random_diagonal to test
//   DIALOGUE_LINE_END   "crlf" when their text streams end lines with CR LF
#pragma once

#include <cstdlib>
#include <string>

#include "child.h"

namespace testing_support {

// The program named by `variable`, or else the one at `built`.
inline command under_test(const char* variable, const char* built) {
  const char* chosen = std::getenv(variable);
  if (chosen == nullptr) return {built};
  const char* launcher = std::getenv("DIALOGUE_LAUNCHER");
  if (launcher == nullptr || *launcher == '\0') return {chosen};
  return {launcher, chosen};
}

// Whether the programs under test are built for another platform.
inline bool testing_another_platform() {
  return std::getenv("LIGHTEST_WOMAN") != nullptr ||
         std::getenv("RANDOM_DIAGONAL") != nullptr;
}

// `text` as the programs under test write it: with CR LF for each line feed
// where their text streams do so.
inline std::string as_written(const std::string& text) {
  const char* line_end = std::getenv("DIALOGUE_LINE_END");
  if (line_end == nullptr || std::string(line_end) != "crlf") return text;
  return with_crlf(text);
}

}  // namespace testing_support
