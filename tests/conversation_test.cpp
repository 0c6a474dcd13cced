// The programs in conversation: every question is seen before it is
// answered, on a pipe read by another program and on a terminal, and what
// only a terminal shows: answers typed ahead, the pause's single key, and
// the terminal's settings put back however the program ends.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "child.h"
#include "programs.h"
#include "survey.h"
#include "test_names.h"
#include "text_checks.h"

namespace {

using namespace survey;
using namespace std::chrono_literals;
using testing_support::conversation;
using testing_support::conversation_options;
using testing_support::ends_with;
using testing_support::environment_changes;
using testing_support::on_terminal;
using testing_support::with_crlf;

// A locale whose character set is UTF-8, as nearly every terminal has now.
const environment_changes utf8_locale = {"LC_ALL", "LC_CTYPE", "LANG=C.UTF-8"};

// "Begoña Núñez", typed at a UTF-8 terminal.
const std::string utf8_name = "Bego\xC3\xB1" "a N\xC3\xBA\xC3\xB1" "ez";

using testing_support::as_written;
using testing_support::latin1_from_utf8;
using testing_support::lightest_woman;
using testing_support::preloading_system_fault;
using testing_support::random_diagonal;
using testing_support::same_text;
using testing_support::testing_windows_programs;

// The size question as a terminal shows it: in UTF-8, as in the locale
// that programs start in here, or, in the C locale, which has no letters
// beyond ASCII, with its ñ as n. A pipe gets `size_question`.
const std::string size_question_in_utf8 = "Ingrese tama\xC3\xB1o de la matriz:";
const std::string size_question_in_ascii = "Ingrese tamano de la matriz:";

// random_diagonal's refusal of a size that is no number, in UTF-8.
const std::string size_refused_in_utf8 =
    "random_diagonal: el tama\xC3\xB1o de la matriz no es un n\xC3\xBAmero "
    "entero v\xC3\xA1lido\n";

// What a test that needs a terminal, as only POSIX has, skips for.
constexpr const char* posix_terminal = "POSIX terminal";

// Answers a survey of one woman on day 1 and one man on each later day,
// checking that each question waits for its answer. The men type their
// weight and another-person answers ahead, on the line of their sex answer.
// Returns once the last answer, `last_line`, is typed.
void answer_a_survey(conversation& program,
                     const std::string& woman = "Ana Maria",
                     const std::string& last_line = "m 70 2\n") {
  ASSERT_TRUE(program.expect(as_written(day_header(1) + name_question)));
  program.send(woman + "\n");
  ASSERT_TRUE(program.expect(as_written(sex_question)));
  program.send("f\n");
  ASSERT_TRUE(program.expect(as_written(weight_question)));
  program.send("50\n");
  ASSERT_TRUE(program.expect(as_written(more_question)));
  program.send("2\n");
  for (int day = 2; day <= 5; ++day) {
    ASSERT_TRUE(program.expect(as_written(day_header(day) + name_question)));
    program.send("Beto\n");
    ASSERT_TRUE(program.expect(as_written(sex_question)));
    program.send(day < 5 ? "m 70 2\n" : last_line);
    if (day < 5) {
      ASSERT_TRUE(program.expect(as_written(weight_question + more_question +
                                            day_header(day + 1) +
                                            name_question)))
          << program.seen;
    }
  }
}

// What follows the last answer of `answer_a_survey`.
std::string survey_end(const std::string& woman = "Ana Maria") {
  return weight_question + more_question + report(woman, 50) + pause_prompt;
}

TEST(conversation, each_question_is_seen_before_its_answer_on_a_pipe) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  conversation program(lightest_woman, false);
  answer_a_survey(program);
  if (testing_windows_programs()) {
    // The command interpreter's pause follows the report, and waits for a
    // key even on a pipe.
    ASSERT_TRUE(program.expect_somewhere(as_written(
        weight_question + more_question + report("Ana Maria", 50))))
        << program.seen;
    program.send("\n");
  } else {
    ASSERT_TRUE(program.expect(survey_end() + "\n"));
  }
  EXPECT_EQ(program.wait(), 0);

  conversation diagonal(random_diagonal, false);
  ASSERT_TRUE(diagonal.expect(as_written(size_question)));
  diagonal.send("2\n");
  EXPECT_EQ(diagonal.wait(), 0);
  EXPECT_EQ(diagonal.seen.size(),
            as_written(size_question).size() + 2 * as_written("\n\nD1=99").size());
}

TEST(terminal, the_pause_takes_one_key_unechoed_and_restores_the_terminal) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  const struct {
    const char* key;  // no Enter
    bool min_and_time_zero;
  } cases[] = {
      {"x", false},
      {"x", true},        // on a terminal that another program left so
      {"\x1b[A", false},  // a key that sends several bytes: up
  };
  for (const auto& c : cases) {
    conversation program(lightest_woman, true,
                         {.min_and_time_zero = c.min_and_time_zero});
    const unsigned long before = program.terminal_flags();
    answer_a_survey(program);
    ASSERT_TRUE(program.expect(survey_end()));  // and waits for a key
    EXPECT_TRUE(program.running()) << "the pause did not wait";
    EXPECT_EQ(program.terminal_flags() & (ICANON | ECHO), 0U);
    program.send(c.key);
    EXPECT_EQ(program.wait(), 0);
    EXPECT_TRUE(ends_with(program.seen, pause_prompt + "\r\n"));
    EXPECT_EQ(program.terminal_flags(), before);
  }
}

// A key typed before the pause's question, even on the line of the last
// answer, does not answer it: the pause wants a new one.
TEST(terminal, a_key_typed_ahead_does_not_end_the_pause) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  conversation program(lightest_woman, true);
  answer_a_survey(program, "Ana Maria", "m 70 2\nx");
  ASSERT_TRUE(program.expect(survey_end()))  // and waits for a key
      << "the key typed ahead ended the pause";
  program.send("y");
  EXPECT_EQ(program.wait(), 0);
}

// Every signal that ends the program during the pause, typed or sent,
// leaves the terminal as it was; one that ends nothing leaves the wait going,
// and so does one that the user chose to ignore before the program started
// (SIGHUP under nohup; SIGINT and SIGQUIT in a background job of a shell
// without job control).
TEST(terminal, a_signal_during_the_pause_restores_the_terminal) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  const struct {
    const char* key;    // typed, or else
    int signal_number;  // sent
    int status;         // how the program ends
    std::vector<int> ignored = {};  // ignored from the start
  } cases[] = {
      {"\x03", 0, 128 + SIGINT},   // Ctrl-C
      {"\x1c", 0, 128 + SIGQUIT},  // Ctrl-backslash
      {nullptr, SIGTERM, 128 + SIGTERM},
      {nullptr, SIGHUP, 128 + SIGHUP},
      {nullptr, SIGWINCH, 0},  // the window changed: the key still ends it
      {nullptr, SIGCONT, 0},
      {nullptr, SIGHUP, 0, {SIGHUP}},
      {"\x03", 0, 0, {SIGINT, SIGQUIT}},
      {"\x1c", 0, 0, {SIGINT, SIGQUIT}},
  };
  for (const auto& c : cases) {
    conversation program(lightest_woman, true,
                         {.ignored_signals = c.ignored});
    const unsigned long before = program.terminal_flags();
    answer_a_survey(program);
    ASSERT_TRUE(program.expect(survey_end()));
    if (c.key != nullptr)
      program.send(c.key);
    else
      program.signal(c.signal_number);
    if (c.status == 0) {
      // The signal ended nothing: the program still waits for a key, in a
      // wait that nothing else ends.
      EXPECT_TRUE(program.wait_until_waiting_for_a_key())
          << "signal " << c.signal_number;
      EXPECT_EQ(program.terminal_flags() & (ICANON | ECHO), 0U);
      program.send("x");
    }
    EXPECT_EQ(program.wait(), c.status) << "signal " << c.signal_number;
    EXPECT_EQ(program.terminal_flags(), before) << "signal " << c.signal_number;
  }
}

// Ctrl-Z right after the pause's key, as `kill -TSTP` sends it: wherever it
// falls (in the wait, while the terminal and the handlers are put back, or
// after the end, where nothing stops), the terminal is as it was, while
// stopped and at the end. Every other run sends it a moment before the
// key instead, so that it surely falls in the wait: those must see the
// program stopped. The narrowest of these places is aimed at by the next
// test; the runs fall around it.
TEST(terminal, a_stop_right_after_the_key_leaves_the_terminal_put_back) {
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  for (int run = 1; run <= 20; ++run) {
    const bool before_the_key = run % 2 == 0;
    conversation program(lightest_woman, true, {.job_control = true});
    const unsigned long before = program.terminal_flags();
    answer_a_survey(program);
    ASSERT_TRUE(program.expect(survey_end()));
    if (before_the_key) {
      program.signal(SIGTSTP);
      program.send("x");
    } else {
      program.send("x");
      program.signal(SIGTSTP);
    }
    // However late the stop comes (as late as the exit's own work), the
    // job is continued, as a user would with fg.
    bool stopped = false;
    while (program.wait_for_stop_or_end()) {
      stopped = true;
      EXPECT_EQ(program.terminal_flags(), before) << "stopped, run " << run;
      program.continue_job();
    }
    if (before_the_key) {
      EXPECT_TRUE(stopped) << "not seen stopped, run " << run;
    }
    EXPECT_EQ(program.wait(), 0) << "run " << run;
    EXPECT_EQ(program.terminal_flags(), before) << "at the end, run " << run;
  }
}

// Ctrl-Z at the narrowest place: the terminal put back, the handlers not
// yet. It waits for them, then stops the program with the terminal as it
// was; continued, the program ends and leaves it so.
TEST(terminal, a_stop_as_the_terminal_is_put_back_waits_for_the_handlers) {
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  conversation program(lightest_woman, true,
                       {.environment = preloading_system_fault("stop_after_restore"),
                        .job_control = true});
  const unsigned long before = program.terminal_flags();
  answer_a_survey(program);
  ASSERT_TRUE(program.expect(survey_end()));
  program.send("x");
  ASSERT_TRUE(program.wait_until_stopped()) << "the library did not stop it";
  EXPECT_EQ(program.terminal_flags(), before) << "stopped";
  program.continue_job();
  EXPECT_EQ(program.wait(), 0);
  EXPECT_EQ(program.terminal_flags(), before) << "at the end";
}

// What the terminal can do to the pause where no test can time it from
// outside (harness/system_faults.cpp): Ctrl-Z while the pause sets the
// terminal for its key, as the call waits for the output to drain, which
// interrupts the call; a hang-up (under nohup) before the pause, as it sets
// the terminal, or as it waits for the key; a read of the key that fails;
// one that finds the terminal not ready, left non-blocking, when standard
// output is elsewhere. Stopped, the terminal is as it was; continued, the
// pause still waits for its key. A terminal that fails ends the pause as a
// key would. Either way, the terminal is left as it was.
TEST(terminal, a_pause_that_the_terminal_fails_leaves_it_as_it_was) {
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  const struct {
    const char* fault;
    bool stops;
    bool waits;  // for a key, which is then typed
    bool output_on_terminal;
  } cases[] = {
      {"stop_while_draining", true, true, true},
      {"hang_up_before_pause", false, false, true},
      {"hang_up_in_pause", false, false, true},
      {"key_read_fails", false, false, true},
      {"key_read_finds_the_end", false, false, true},
      {"key_not_ready_at_first", false, true, false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.fault);
    conversation program(
        lightest_woman, true,
        {.environment = preloading_system_fault(each.fault),
         .job_control = true,
         // Where standard output is elsewhere, standard error goes with
         // it: the terminal's echo of an answer would otherwise be read
         // before or after the next question, in no fixed order.
         .streams = {.out = each.output_on_terminal,
                     .err = each.output_on_terminal}});
    const unsigned long before = program.terminal_flags();
    answer_a_survey(program);
    if (each.stops) {
      ASSERT_TRUE(program.wait_until_stopped()) << "the library did not stop it";
      EXPECT_EQ(program.terminal_flags(), before) << "stopped";
      program.continue_job();
      EXPECT_TRUE(program.wait_until_waiting_for_a_key()) << "no wait for the key";
      program.send("x");
    } else if (each.waits) {
      ASSERT_TRUE(program.expect(survey_end()));
      program.send("x");
    } else {
      EXPECT_TRUE(program.expect(survey_end() + "\n")) << program.seen;
    }
    EXPECT_EQ(program.wait(), 0);
    EXPECT_EQ(program.terminal_flags(), before) << "at the end";
  }
}

// A refused answer is reported on a line of its own, the same whether
// Enter ended it (the echoed Enter already ended the terminal's line, so no
// empty line comes before the message) or Ctrl-D did (the line is still
// open after the echoed answer, and the message ends it first); and so is
// input that ends after an Enter alone, a read of one byte. A sign alone is
// refused as soon as its Enter is typed, not once more is.
TEST(terminal, a_refused_answer_is_reported_on_the_next_line) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  const std::string ran_out_in_utf8 =
      "random_diagonal: la entrada termin\xC3\xB3 sin un tama\xC3\xB1o de matriz\n";
  const struct {
    const char* typed;
    std::string shown;
  } cases[] = {
      {"abc\n", "abc\r\n" + with_crlf(size_refused_in_utf8)},
      {"abc\x04", "abc\r\n" + with_crlf(size_refused_in_utf8)},
      {"\n\x04", "\r\n" + with_crlf(ran_out_in_utf8)},
      {"-\n", "-\r\n" + with_crlf(size_refused_in_utf8)},
  };
  for (const auto& c : cases) {
    conversation diagonal(random_diagonal, true);
    ASSERT_TRUE(diagonal.expect(size_question_in_utf8));
    diagonal.send(c.typed);
    EXPECT_EQ(diagonal.wait(), 1);
    EXPECT_EQ(diagonal.seen, size_question_in_utf8 + c.shown)
        << "typed " << ::testing::PrintToString(c.typed);
  }
}

TEST(terminal, end_of_input_reports_on_a_line_of_its_own) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  conversation program(lightest_woman, true);
  ASSERT_TRUE(program.expect(day_header(1) + name_question));
  program.send("\x04");  // Ctrl-D
  EXPECT_EQ(program.wait(), 1);
  EXPECT_TRUE(ends_with(program.seen,
      "\r\nLa mujer con el menor peso fue ,con un peso de 999999\r\n"
      "lightest_woman: la entrada termin\xC3\xB3 antes de completar la "
      "encuesta\r\n"))
      << program.seen;
}

// The programs' own texts reach a terminal in its locale's character set,
// as their messages do: the ñ of the question is two bytes in UTF-8, and a
// plain n in the C locale, which has no letters beyond ASCII. A locale that
// this system lacks (xx_XX) is taken at its name's word: UTF-8, spelt so or
// as utf8, before any @modifier; any other, or none named, is ASCII. The
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty names it.
TEST(terminal, own_texts_in_the_locale_character_set) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  const struct {
    environment_changes environment;
    std::string question;
  } cases[] = {
      {utf8_locale, size_question_in_utf8},
      {{}, size_question_in_utf8},
      {{"LC_ALL=C", "LANG=C.UTF-8"}, size_question_in_ascii},
      {{"LC_ALL", "LC_CTYPE", "LANG=C"}, size_question_in_ascii},
      {{"LC_ALL=", "LC_CTYPE", "LANG=xx_XX.utf8"}, size_question_in_utf8},
      {{"LC_ALL", "LC_CTYPE=xx_XX.UTF-8@euro", "LANG=C"}, size_question_in_utf8},
      {{"LC_ALL", "LC_CTYPE", "LANG=xx_XX.UTF-16"}, size_question_in_ascii},
      {{"LC_ALL", "LC_CTYPE", "LANG=xx_XX.koi8"}, size_question_in_ascii},
      {{"LC_ALL", "LC_CTYPE", "LANG=xx_XX.utf-8"}, size_question_in_ascii},
      {{"LC_ALL", "LC_CTYPE", "LANG=xx_XX"}, size_question_in_ascii},
  };
  for (const auto& c : cases) {
    conversation program(random_diagonal, true, {.environment = c.environment});
    EXPECT_TRUE(program.expect(c.question))
        << program.seen << " with " << ::testing::PrintToString(c.environment);
    program.send("0\n");
    EXPECT_EQ(program.wait(), 0);
  }
}

// What the user typed comes back byte for byte: a UTF-8 name as typed.
TEST(terminal, a_name_comes_back_as_typed) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  conversation program(lightest_woman, true, {.environment = utf8_locale});
  answer_a_survey(program, utf8_name);
  ASSERT_TRUE(program.expect(survey_end(utf8_name))) << program.seen;
  program.send("x");
  EXPECT_EQ(program.wait(), 0);
}

// On a terminal, the shell's prompt that follows the program starts on a
// line of its own: after the last value, a line feed ends the line; after
// the answer typed with Enter (echoed as CR LF), nothing is added.
TEST(terminal, random_diagonal_leaves_the_prompt_on_a_line_of_its_own) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  conversation diagonal(random_diagonal, true);
  ASSERT_TRUE(diagonal.expect(size_question_in_utf8));
  diagonal.send("3\n");
  EXPECT_EQ(diagonal.wait(), 0);
  // The echoed answer, three values, and the line feed that ends the last.
  EXPECT_TRUE(std::regex_match(
      diagonal.seen.substr(size_question_in_utf8.size()),
      std::regex("3\r\n(\r\n\r\nD1=[2-9][0-9]){3}\r\n")))
      << diagonal.seen;

  conversation none(random_diagonal, true);
  ASSERT_TRUE(none.expect(size_question_in_utf8));
  none.send("0\n");
  EXPECT_EQ(none.wait(), 0);
  EXPECT_EQ(none.seen, size_question_in_utf8 + "0\r\n");
}

// Each standard stream on a terminal by itself, the others on pipes: the
// programs' own texts follow standard output's character set, the pause
// waits for a key only where one can be typed, and the line left open is
// ended only on the terminal it was left open on.
TEST(terminal_alone, standard_output) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  conversation diagonal(random_diagonal, true,
                        {.environment = utf8_locale,
                         .streams = {.in = false, .out = true, .err = false}});
  ASSERT_TRUE(diagonal.expect(size_question_in_utf8))
      << diagonal.seen;
  diagonal.send("0\n");  // not typed at the terminal: its line stays open
  EXPECT_EQ(diagonal.wait(), 0);
  EXPECT_EQ(diagonal.seen, size_question_in_utf8 + "\r\n");

  // A message goes to its own pipe as it is: the line left open on the
  // terminal is ended there, at the end, and not on the pipe.
  conversation refused(random_diagonal, true,
                       {.environment = utf8_locale,
                        .streams = {.in = false, .out = true, .err = false}});
  ASSERT_TRUE(refused.expect(size_question_in_utf8)) << refused.seen;
  refused.send("abc\n");
  EXPECT_EQ(refused.wait(), 1);
  const std::string& message = size_refused_in_utf8;
  EXPECT_EQ(testing_support::occurrences(refused.seen, message), 1) << refused.seen;
  EXPECT_EQ(refused.seen.size(), size_question_in_utf8.size() + message.size() + 2)
      << refused.seen;

  conversation survey(lightest_woman, true,
                      {.streams = {.in = false, .out = true, .err = false}});
  answer_a_survey(survey);
  EXPECT_EQ(survey.wait(), 0) << "the pause waited with no key to be had";
  EXPECT_TRUE(ends_with(survey.seen, with_crlf(survey_end() + "\n")));
}

TEST(terminal_alone, standard_input) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  conversation diagonal(random_diagonal, true,
                        {.environment = utf8_locale,
                         .streams = {.in = true, .out = false, .err = false}});
  ASSERT_TRUE(diagonal.expect(size_question)) << "not the program's own bytes";
  diagonal.send("2\n");
  EXPECT_EQ(diagonal.wait(), 0);
  EXPECT_EQ(diagonal.seen.size(), size_question.size() + 2 * 7);

  // The pause's terminal is standard input, the only one the program has:
  // stopped (Ctrl-Z) and continued, then ended by a key or by Ctrl-C, the
  // terminal is put back each time.
  for (const auto& [key, status] : {std::pair{"x", 0}, {"\x03", 128 + SIGINT}}) {
    conversation survey(lightest_woman, true,
                        {.job_control = true,
                         .streams = {.in = true, .out = false, .err = false}});
    const unsigned long before = survey.terminal_flags();
    answer_a_survey(survey);
    ASSERT_TRUE(survey.expect(survey_end())) << "the pause did not wait for a key";
    survey.send("\x1a");  // Ctrl-Z
    ASSERT_TRUE(survey.wait_until_stopped());
    EXPECT_EQ(survey.terminal_flags(), before) << "not put back while stopped";
    const long asleep = survey.times_asleep();
    survey.continue_job();
    ASSERT_TRUE(survey.wait_until_waiting_on_a_stream(asleep));
    EXPECT_EQ(survey.terminal_flags() & (ICANON | ECHO), 0U);
    survey.send(key);
    EXPECT_EQ(survey.wait(), status);
    EXPECT_EQ(survey.terminal_flags(), before) << "not put back at the end";
    if (status == 0) {
      EXPECT_TRUE(ends_with(survey.seen, survey_end() + "\n"));
    }
  }
}

TEST(terminal_alone, standard_error) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  SKIP_FOR_WINDOWS_PROGRAMS(posix_terminal);
  conversation diagonal(random_diagonal, true,
                        {.environment = utf8_locale,
                         .streams = {.in = false, .out = false, .err = true}});
  ASSERT_TRUE(diagonal.expect(size_question));
  diagonal.send("abc\n");
  EXPECT_EQ(diagonal.wait(), 1);
  // The message ends its own line, in the locale's character set; nothing
  // more is added.
  const std::string message = with_crlf(size_refused_in_utf8);
  if (diagonal.seen.starts_with(message)) {
    EXPECT_TRUE(same_text(diagonal.seen, message + size_question));
  } else {
    EXPECT_TRUE(ends_with(diagonal.seen, message));
  }
  EXPECT_EQ(diagonal.seen.size(), size_question.size() + message.size());
}

// Every wait of the programs, on every kind of stream, stopped and
// continued, or woken by a signal whose handler returns: each time the
// program goes on as if nothing had happened.
//
// The waits are for an answer, for the pause's key, and for room in a full
// output. Each stream is a terminal or a pipe, blocking or left
// non-blocking by another program. On a terminal, a stop is Ctrl-Z under a
// shell with job control, and the continue is its fg; on a pipe, where no
// key stops anything, they are SIGSTOP and SIGCONT, as `kill` sends them.
// While the output is full, the stop is SIGTSTP sent, as `kill -TSTP` does:
// at Ctrl-Z the terminal itself drops the output it holds (unless NOFLSH
// is set), which is no doing of the program's.
//
// Pairs that cannot occur, and so are not in the table:
//  - the pause's key from a pipe: the pause waits for a key only where one
//    can be typed;
//  - a handler that returns, but at the pause: a signal finds a handler of
//    the program only there (Ctrl-Z, which cannot stop a program that
//    leads its own session); elsewhere each signal ends it, stops it, or is
//    ignored.
enum class waits_for { answer, key, room };
enum class interruption { stop_and_continue, handler_returns };

struct wait_case {
  const char* what;        // the row, as its test is named
  waits_for wait;          // what the program waits for
  bool terminal;           // the stream it waits on is a terminal
  bool nonblocking;        // left non-blocking by another program
  interruption event;      // what happens meanwhile
};

// Names a row in a failure message.
void PrintTo(const wait_case& c, std::ostream* out) { *out << c.what; }

class every_wait_test : public ::testing::TestWithParam<wait_case> {};

// The values that random_diagonal writes after its question.
constexpr int many_values = 100'000;

// How many times each wait is interrupted.
constexpr int interruptions = 3;

TEST_P(every_wait_test, goes_on_as_if_nothing_happened) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  SKIP_FOR_WINDOWS_PROGRAMS("POSIX terminal or signals");
  const wait_case& c = GetParam();
  const bool job_control =
      c.terminal && c.event == interruption::stop_and_continue;
  const bool on_input = c.wait != waits_for::room;
  conversation_options how{.job_control = job_control};
  if (on_input)
    how.input_nonblocking = c.nonblocking;
  else
    how.output_nonblocking = c.nonblocking;
  if (!c.terminal) how.streams = {false, false, false};
  conversation program(c.wait == waits_for::key ? lightest_woman : random_diagonal,
                       c.terminal, how);
  const unsigned long before = c.terminal ? program.terminal_flags() : 0;
  const std::string& question =
      c.terminal ? size_question_in_utf8 : size_question;

  // Brings the program to its wait.
  if (c.wait == waits_for::key) {
    answer_a_survey(program);
    ASSERT_TRUE(program.expect(survey_end())) << program.seen;
  } else {
    ASSERT_TRUE(program.expect(question)) << program.seen;
  }
  if (c.wait == waits_for::room) {
    program.pause_reading();
    program.send(std::to_string(many_values) + "\n");
    ASSERT_TRUE(program.wait_until_waiting_for_room())
        << "never filled its output";
  }

  // The interruption, three times over: the second and later find the
  // program as the first left it.
  for (int time = 1; time <= interruptions; ++time) {
    if (c.wait == waits_for::room) {
      ASSERT_TRUE(program.waiting_for_room())
          << "not waiting for room before interruption " << time;
    }
    if (c.event == interruption::stop_and_continue) {
      if (c.terminal && c.wait != waits_for::room)
        program.send("\x1a");  // Ctrl-Z
      else if (c.terminal)
        program.signal(SIGTSTP);  // as Ctrl-Z, but see above
      else
        program.signal(SIGSTOP);
      ASSERT_TRUE(program.wait_until_stopped()) << "never stopped, time " << time;
      if (c.wait == waits_for::key) {
        EXPECT_EQ(program.terminal_flags(), before)
            << "the terminal not put back while stopped, time " << time;
      }
      const long asleep = program.times_asleep();
      if (c.terminal)
        program.continue_job();
      else
        program.signal(SIGCONT);
      ASSERT_TRUE(program.wait_until_waiting_on_a_stream(asleep))
          << "did not wait again, time " << time;
    } else {
      const long asleep = program.times_asleep();
      program.send("\x1a");  // Ctrl-Z, which nobody could continue
      ASSERT_TRUE(program.wait_until_waiting_on_a_stream(asleep))
          << "did not wait again, time " << time;
    }
    if (c.wait == waits_for::key) {
      EXPECT_EQ(program.terminal_flags() & (ICANON | ECHO), 0U)
          << "the key wait did not go on, time " << time;
    }
  }

  // Nothing was lost, and the program ends as it would have.
  if (c.wait == waits_for::answer) {
    program.send("3\n");
    EXPECT_EQ(program.wait(), 0);
    // On a terminal: each echoed ^Z, the answer, CR LF, and the line ended
    // at exit.
    const std::string value = c.terminal ? "\r\n\r\nD1=" : "\n\nD1=";
    EXPECT_EQ(testing_support::occurrences(program.seen, value), 3)
        << program.seen;
    EXPECT_EQ(program.seen.size(), question.size() +
                                       (c.terminal ? 2 * interruptions + 3 : 0) +
                                       3 * (value.size() + 2) +
                                       (c.terminal ? 2 : 0))
        << program.seen;
  } else if (c.wait == waits_for::key) {
    program.send("x");
    EXPECT_EQ(program.wait(), 0);
    EXPECT_TRUE(ends_with(program.seen, with_crlf(pause_prompt + "\n")));
    EXPECT_EQ(program.terminal_flags(), before);
  } else {
    program.resume_reading();
    EXPECT_EQ(program.wait(), 0);
    const std::string value = c.terminal ? "\r\n\r\nD1=" : "\n\nD1=";
    EXPECT_EQ(testing_support::occurrences(program.seen, value), many_values);
    EXPECT_EQ(program.seen.size(),
              program.seen.find(value) + many_values * (value.size() + 2) +
                  (c.terminal ? 2 : 0))
        << "bytes lost or added";
  }
}

INSTANTIATE_TEST_SUITE_P(
    waits, every_wait_test,
    ::testing::Values(
        wait_case{"answer on a terminal, stopped", waits_for::answer, true,
                  false, interruption::stop_and_continue},
        wait_case{"answer on a non-blocking terminal, stopped",
                  waits_for::answer, true, true,
                  interruption::stop_and_continue},
        wait_case{"answer on a pipe, stopped", waits_for::answer, false, false,
                  interruption::stop_and_continue},
        wait_case{"answer on a non-blocking pipe, stopped", waits_for::answer,
                  false, true, interruption::stop_and_continue},
        wait_case{"key on a terminal, stopped", waits_for::key, true, false,
                  interruption::stop_and_continue},
        wait_case{"key on a non-blocking terminal, stopped", waits_for::key,
                  true, true, interruption::stop_and_continue},
        wait_case{"key on a terminal, a handler returns", waits_for::key, true,
                  false, interruption::handler_returns},
        wait_case{"key on a non-blocking terminal, a handler returns",
                  waits_for::key, true, true, interruption::handler_returns},
        wait_case{"room on a terminal, stopped", waits_for::room, true, false,
                  interruption::stop_and_continue},
        wait_case{"room on a non-blocking terminal, stopped", waits_for::room,
                  true, true, interruption::stop_and_continue},
        wait_case{"room on a pipe, stopped", waits_for::room, false, false,
                  interruption::stop_and_continue},
        wait_case{"room on a non-blocking pipe, stopped", waits_for::room,
                  false, true, interruption::stop_and_continue}),
    testing_support::by_what{});

// The descriptors that every program started from this test process
// inherits, as it would from any: its three standard streams, and those
// that this process got without close-on-exec from whoever started it.
std::vector<int> passed_on_by_this_process() {
  std::vector<int> passed = {0, 1, 2};
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    const int flags = fcntl(fd, F_GETFD);
    if (fd > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0) passed.push_back(fd);
  }
  std::sort(passed.begin(), passed.end());
  return passed;
}

// A program started beside another holds nothing of the other's: no end of
// its terminal or of its pipes.
TEST(harness, a_program_holds_only_its_own_streams) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  SKIP_FOR_WINDOWS_PROGRAMS("POSIX descriptors");
  const std::vector<int> passed_on = passed_on_by_this_process();
  conversation first(random_diagonal, true);
  ASSERT_TRUE(first.expect(size_question_in_utf8));
  for (const bool with_terminal : {false, true}) {
    conversation second(random_diagonal, with_terminal);
    ASSERT_TRUE(second.expect(with_terminal ? size_question_in_utf8
                                            : size_question));
    EXPECT_EQ(second.descriptors(), passed_on)
        << "with a terminal: " << with_terminal;
    second.send("0\n");
    EXPECT_EQ(second.wait(), 0);
  }
  EXPECT_EQ(first.descriptors(), passed_on);
  first.send("0\n");
  EXPECT_EQ(first.wait(), 0);
}

// The harness asks the system whether a program still runs, every time: a
// program that ends while nobody reads it is seen to have ended.
TEST(harness, a_program_that_ends_unwatched_is_seen_to_have_ended) {
  conversation ending({"/bin/sh", "-c", "exit 0"}, false);
  // Waits, without reaping it, until the test's one child has ended.
  siginfo_t ended{};
  ASSERT_EQ(waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(ending.running()) << "still running once it has ended";
}

// A wait for what never comes ends as soon as the program has ended and
// all it wrote is read, not at the wait's deadline.
TEST(harness, a_wait_ends_with_the_program) {
  conversation ending({"/bin/sh", "-c", "printf x"}, false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ending.expect("never written", 20s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(ending.seen, "x");
  EXPECT_EQ(ending.wait(), 0);
}

// The library that makes the programs' system calls fail stops a program at
// its start where SYSTEM_FAULT names none of its faults, saying so: a test
// that misspells a fault fails, rather than bring about another.
TEST(harness, an_unknown_system_fault_stops_the_program_naming_it) {
  environment_changes unset = preloading_system_fault("");
  unset.back() = "SYSTEM_FAULT";
  const struct {
    environment_changes environment;
    std::string said;
  } cases[] = {
      {preloading_system_fault("wait_fail"),
       "system_faults: SYSTEM_FAULT names no fault: 'wait_fail'\n"},
      {unset, "system_faults: SYSTEM_FAULT is not set\n"},
  };
  for (const auto& c : cases) {
    const auto result =
        testing_support::run(random_diagonal, "3\n", {.environment = c.environment});
    EXPECT_EQ(result.status, 125) << c.said;
    EXPECT_EQ(result.err, c.said);
    EXPECT_EQ(result.out, "");
  }
}

// What wine's console shows, without the hiding and showing of the cursor
// around each write.
std::string without_cursor_controls(const std::string& shown) {
  return std::regex_replace(shown, std::regex("\x1B\\[\\?25[lh]"), "");
}

// The Windows programs at a console: wine's, on a raw pseudo-terminal whose
// locale is UTF-8, as Windows consoles of any code page show characters.
// The question and a message show their ñ, a name typed with accents comes
// back as typed, Enter (CR) ends an answer, and a key ends PAUSE.
TEST(windows_console, shows_and_takes_characters) {
  if (!testing_windows_programs())
    GTEST_SKIP() << "no Windows build under test";
  conversation diagonal(random_diagonal, true,
                        {.environment = utf8_locale, .raw = true});
  ASSERT_TRUE(diagonal.expect_somewhere(size_question_in_utf8))
      << diagonal.seen;
  diagonal.send("2\r");
  EXPECT_EQ(diagonal.wait(), 0);
  EXPECT_TRUE(diagonal.expect_somewhere("D1=", 2)) << diagonal.seen;

  // A message at the console, in characters too, on a line of its own:
  // after an answer typed with Enter, the very next one; after an answer
  // from a pipe, which leaves the console's line open after the question,
  // a new one. A message to a pipe is only the message, in Windows-1252.
  const std::string shown = with_crlf(size_refused_in_utf8);
  const std::string message = latin1_from_utf8(shown);
  const struct {
    on_terminal streams;
    std::string after_question;
  } messages[] = {{{.in = true, .out = true, .err = true}, "abc\r\n" + shown},
                  {{.in = false, .out = true, .err = true}, "\r\n" + shown},
                  {{.in = false, .out = true, .err = false}, message}};
  for (const auto& [streams, after_question] : messages) {
    conversation refused(random_diagonal, true,
                         {.environment = utf8_locale, .raw = true, .streams = streams});
    ASSERT_TRUE(refused.expect_somewhere(size_question_in_utf8)) << refused.seen;
    refused.send(streams.in ? "abc\r" : "abc\n");
    EXPECT_EQ(refused.wait(), 1);
    EXPECT_TRUE(ends_with(without_cursor_controls(refused.seen),
                          size_question_in_utf8 + after_question));
  }

  conversation survey(lightest_woman, true,
                      {.environment = utf8_locale, .raw = true});
  for (int day = 1; day <= 5; ++day) {
    ASSERT_TRUE(survey.expect_somewhere("Ingrese su nombre:", day))
        << survey.seen;
    survey.send(day == 1 ? utf8_name + "\r" : "Beto\r");
    ASSERT_TRUE(survey.expect_somewhere("Ingrese su sexo(m/f):", day))
        << survey.seen;
    survey.send(day == 1 ? "f 50 2\r" : "m 70 2\r");
  }
  ASSERT_TRUE(survey.expect_somewhere("La mujer con el menor peso fue " +
                                      utf8_name + ",con un peso de 50"))
      << survey.seen;
  // The pause is the command interpreter's own PAUSE, and wine shows no
  // state of it to wait for: that it waits is cmd's to answer for.
  survey.send("x");
  EXPECT_EQ(survey.wait(), 0);
}

}  // namespace
