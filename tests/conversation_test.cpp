// The programs in conversation: every question is seen before it is
// answered, on a pipe read by another program and on a terminal, and what
// only a terminal shows: answers typed ahead, the pause's single key, and
// the terminal's settings put back however the program ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <thread>

#include "child.h"
#include "survey.h"

namespace {

using namespace survey;
using namespace std::chrono_literals;
using testing_support::conversation;

const std::string lightest_woman = LIGHTEST_WOMAN_PATH;
const std::string random_diagonal = RANDOM_DIAGONAL_PATH;

// Answers a survey of one woman on day 1 and one man on each later day,
// checking that each question waits for its answer. The men type their
// weight and another-person answers ahead, on the line of their sex answer.
// Returns once the last answer is typed.
void answer_a_survey(conversation& program) {
  ASSERT_TRUE(program.expect(day_header(1) + name_question));
  program.send("Ana Maria\n");
  ASSERT_TRUE(program.expect(sex_question));
  program.send("f\n");
  ASSERT_TRUE(program.expect(weight_question));
  program.send("50\n");
  ASSERT_TRUE(program.expect(more_question));
  program.send("2\n");
  for (int day = 2; day <= 5; ++day) {
    ASSERT_TRUE(program.expect(day_header(day) + name_question));
    program.send("Beto\n");
    ASSERT_TRUE(program.expect(sex_question));
    program.send("m 70 2\n");
    if (day < 5) {
      ASSERT_TRUE(program.expect(weight_question + more_question +
                                 day_header(day + 1) + name_question))
          << program.seen;
    }
  }
}

// What follows the last answer of `answer_a_survey`.
const std::string survey_end =
    weight_question + more_question + report("Ana Maria", 50) + pause_prompt;

TEST(conversation, each_question_is_seen_before_its_answer_on_a_pipe) {
  conversation program(lightest_woman, false);
  answer_a_survey(program);
  ASSERT_TRUE(program.expect(survey_end + "\n"));
  EXPECT_EQ(program.wait(), 0);

  conversation diagonal(random_diagonal, false);
  ASSERT_TRUE(diagonal.expect(size_question));
  diagonal.send("2\n");
  EXPECT_EQ(diagonal.wait(), 0);
  EXPECT_EQ(diagonal.seen.size(), size_question.size() + 2 * 7);
}

TEST(terminal, the_pause_takes_one_key_unechoed_and_restores_the_terminal) {
  conversation program(lightest_woman, true);
  const unsigned long before = program.terminal_flags();
  answer_a_survey(program);
  ASSERT_TRUE(program.expect(survey_end));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(program.running()) << "the pause did not wait";
  EXPECT_EQ(program.terminal_flags() & (ICANON | ECHO), 0U);
  program.send("x");  // no Enter
  EXPECT_EQ(program.wait(), 0);
  EXPECT_TRUE(program.seen.ends_with(pause_prompt + "\r\n")) << program.seen;
  EXPECT_EQ(program.terminal_flags(), before);
}

TEST(terminal, an_interrupt_during_the_pause_restores_the_terminal) {
  for (const char* key : {"\x03", "\x1c"}) {  // Ctrl-C, Ctrl-backslash
    conversation program(lightest_woman, true);
    const unsigned long before = program.terminal_flags();
    answer_a_survey(program);
    ASSERT_TRUE(program.expect(survey_end));
    program.send(key);
    const int status = program.wait();
    EXPECT_TRUE(status == 128 + SIGINT || status == 128 + SIGQUIT) << status;
    EXPECT_EQ(program.terminal_flags(), before);
  }
}

TEST(terminal, end_of_input_reports_on_a_line_of_its_own) {
  conversation program(lightest_woman, true);
  ASSERT_TRUE(program.expect(day_header(1) + name_question));
  program.send("\x04");  // Ctrl-D
  EXPECT_EQ(program.wait(), 1);
  EXPECT_TRUE(program.seen.ends_with(
      "\r\nLa mujer con el menor peso fue ,con un peso de 999999\r\n"
      "lightest_woman: la entrada termino antes de completar la encuesta\r\n"))
      << program.seen;
}

TEST(terminal, random_diagonal_asks_then_prints) {
  conversation program(random_diagonal, true);
  ASSERT_TRUE(program.expect(size_question));
  program.send("3\n");
  EXPECT_EQ(program.wait(), 0);
  EXPECT_EQ(program.seen.size(), size_question.size() + 3 + 3 * 9);
}

}  // namespace
