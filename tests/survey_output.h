// A survey's output as the programs under test write it, for the tests
// that drive them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "programs.h"
#include "survey.h"

namespace survey {

// Whether `out` is a whole survey's output: `dialogue` (the questions and
// the report), then the pause's prompt; a Windows program's pause is the
// command interpreter's own, whose prompt is its own too.
inline ::testing::AssertionResult a_whole_survey(const std::string& out,
                                                 const std::string& dialogue) {
  const std::string written = testing_support::as_written(dialogue);
  const bool whole =
      testing_support::testing_windows_programs()
          ? out.starts_with(written) && out.size() > written.size()
          : out == dialogue + survey::pause_prompt + "\n";
  if (whole) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "not the whole survey (" << out.size() << " bytes): "
         << ::testing::PrintToString(out.substr(0, 4096));
}

}  // namespace survey
