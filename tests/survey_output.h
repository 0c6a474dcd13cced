// A survey's output as the programs under test write it, for the tests
// that drive them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "programs.h"
#include "survey.h"
#include "text_checks.h"
#include "wine_words.h"

namespace survey {

// Whether `out` is a whole survey's output: `dialogue` (the questions and
// the report), then the pause's prompt; a Windows program's pause is the
// command interpreter's own, whose prompt is its own too: wine's, under
// which the Windows programs are tested.
inline ::testing::AssertionResult a_whole_survey(const std::string& out,
                                                 const std::string& dialogue) {
  if (!testing_support::testing_windows_programs())
    return testing_support::same_text(out, dialogue + survey::pause_prompt + "\n");
  return testing_support::same_text(
      out, testing_support::as_written(dialogue) + wine_words::pause_prompt);
}

}  // namespace survey
