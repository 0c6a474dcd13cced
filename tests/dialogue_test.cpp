// Both programs driven as users drive them, fed through a pipe or from a
// file, with their whole standard output compared byte for byte.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "programs.h"
#include "random_numbers.h"
#include "test_names.h"
#include "survey.h"
#include "survey_fixtures.h"

namespace {

using namespace survey;
using testing_support::as_written;
using testing_support::message_as_written;
using testing_support::command;
using testing_support::run;
namespace output = testing_support::output;
using namespace std::chrono_literals;

// Under the sanitizers, memory figures measure their bookkeeping, not ours,
// and their shadow memory needs more address space than any limit we set;
// under wine or qemu, they measure the launcher, which also needs more.
bool memory_is_measurable() {
#ifdef BUILT_WITH_SANITIZERS
  return false;
#else
  return !testing_support::testing_another_platform();
#endif
}

using testing_support::lightest_woman;
using testing_support::random_diagonal;
using testing_support::testing_windows_programs;

// Whether `out` is a whole survey's output: `dialogue` (the questions and
// the report), then the pause's prompt; a Windows program's pause is the
// command interpreter's own, whose prompt is its own too.
::testing::AssertionResult a_whole_survey(const std::string& out,
                                          const std::string& dialogue) {
  const std::string written = as_written(dialogue);
  const bool whole = testing_windows_programs()
                         ? out.starts_with(written) && out.size() > written.size()
                         : out == dialogue + pause_prompt + "\n";
  if (whole) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "not the whole survey (" << out.size() << " bytes): "
         << ::testing::PrintToString(out.substr(0, 4096));
}

class complete_surveys_test : public ::testing::TestWithParam<complete_survey> {
};

TEST_P(complete_surveys_test, report_the_lightest_woman_then_pause) {
  const complete_survey& s = GetParam();
  for (const bool from_file : {false, true}) {
    const auto result =
        from_file ? run(lightest_woman, testing_support::input::file{s.answers})
                  : run(lightest_woman, s.answers);
    // A Windows program's answers are Windows-1252, one byte a character;
    // the others', in C.UTF-8, are UTF-8.
    const std::string& lightest = s.lightest_read(!testing_windows_programs());
    EXPECT_TRUE(a_whole_survey(result.out,
                               questions(s.people) + report(lightest, s.weight)))
        << s.what;
    EXPECT_EQ(result.err, "") << s.what;
    EXPECT_EQ(result.status, 0) << s.what;
  }
}

INSTANTIATE_TEST_SUITE_P(lightest_woman, complete_surveys_test,
                         ::testing::ValuesIn(complete_surveys),
                         testing_support::by_what{});

class cut_surveys_test : public ::testing::TestWithParam<cut_survey> {};

TEST_P(cut_surveys_test, report_what_was_recorded_and_fail) {
  const cut_survey& s = GetParam();
  const auto result = run(lightest_woman, s.answers);
  EXPECT_EQ(result.out, as_written(s.output)) << s.what;
  EXPECT_EQ(result.err,
            message_as_written("lightest_woman: la entrada terminó antes de "
                               "completar la encuesta\n"))
      << s.what;
  EXPECT_EQ(result.status, 1) << s.what;
}

INSTANTIATE_TEST_SUITE_P(lightest_woman, cut_surveys_test,
                         ::testing::ValuesIn(cut_surveys),
                         testing_support::by_what{});

TEST(both_programs, end_at_once_without_standard_input) {
  const auto survey = run(lightest_woman, testing_support::input::none{});
  EXPECT_EQ(survey.out,
            as_written(day_header(1) + name_question + report("", 999999)));
  EXPECT_EQ(survey.err,
            message_as_written("lightest_woman: la entrada terminó antes de "
                               "completar la encuesta\n"));
  EXPECT_EQ(survey.status, 1);
  const auto diagonal = run(random_diagonal, testing_support::input::none{});
  EXPECT_EQ(diagonal.out, size_question);
  EXPECT_EQ(diagonal.err,
            message_as_written("random_diagonal: la entrada terminó sin un "
                               "tamaño de matriz\n"));
  EXPECT_EQ(diagonal.status, 1);
}

// A locale of ISO-8859-1 made for the tests, or "" where localedef cannot
// make one: the folder to name in LOCPATH.
std::string latin1_locales() {
  const std::string folder = ::testing::TempDir() + "latin1_locales";
  const std::string make = "mkdir -p '" + folder +
                           "' && localedef -i es_ES -f ISO-8859-1 '" + folder +
                           "/es_ES.ISO-8859-1' >/dev/null 2>&1";
  // localedef may warn, and fail, yet make the locale: what counts is that
  // it is there.
  if (std::system(make.c_str()) != 0) std::cerr << "localedef: " << make << "\n";
  const std::string made = folder + "/es_ES.ISO-8859-1/LC_CTYPE";
  return access(made.c_str(), R_OK) == 0 ? folder : "";
}

// A long name is cut on a character boundary of the locale's character set:
// whole UTF-8 characters in a UTF-8 locale, 127 bytes where each byte is a
// character.
TEST(lightest_woman, cuts_a_long_name_as_the_locale_reads_it) {
  SKIP_FOR_WINDOWS_PROGRAMS("locale (it reads Windows-1252 in any)");
  const std::string name = std::string(126, 'a') + "\xC3\xB1" "b";
  const struct {
    testing_support::environment_changes environment;
    std::string kept;
  } cases[] = {
      {{"LC_ALL=C.UTF-8"}, std::string(126, 'a')},
      {{"LC_ALL", "LC_CTYPE", "LANG=C.UTF-8"}, std::string(126, 'a')},
      {{"LC_ALL=C"}, std::string(126, 'a') + "\xC3"},
      {{"LOCPATH=" + latin1_locales(), "LC_ALL=es_ES.ISO-8859-1"},
       std::string(126, 'a') + "\xC3"},
  };
  for (const auto& c : cases) {
    const auto result = run(lightest_woman, name + "\nf\n50\n2\n" + quiet_days(4),
                            {.environment = c.environment});
    EXPECT_TRUE(a_whole_survey(result.out,
                               questions({1, 1, 1, 1, 1}) + report(c.kept, 50)))
        << c.environment.back();
  }
}

TEST(lightest_woman, a_huge_name_line_keeps_memory_small) {
  // Written in blocks, so that the test itself stays small.
  const int answers = memfd_create("answers", MFD_CLOEXEC);
  const std::string block(1 << 16, 'x');
  for (int i = 0; i < 20'000'000 / (1 << 16); ++i)
    ASSERT_EQ(write(answers, block.data(), block.size()), ssize_t{1 << 16});
  const std::string rest = "\nf\n50\n2\n" + quiet_days(4);
  ASSERT_EQ(write(answers, rest.data(), rest.size()), ssize_t(rest.size()));
  lseek(answers, 0, SEEK_SET);
  const auto result = run(lightest_woman, testing_support::input::open_file{answers},
                          {.measure_memory = memory_is_measurable()});
  close(answers);
  EXPECT_TRUE(a_whole_survey(
      result.out, questions({1, 1, 1, 1, 1}) + report(std::string(127, 'x'), 50)));
  if (memory_is_measurable()) {
    EXPECT_LT(result.peak_memory_kib, 8 * 1024);
  }
}

// Output that cannot be written is an error, never a silent success.
TEST(both_programs, report_output_they_cannot_write) {
  const std::string answers = quiet_days(5);
  for (const auto& [program, name, input] :
       {std::tuple{lightest_woman, "lightest_woman", answers},
        {random_diagonal, "random_diagonal", "3\n"}}) {
    const auto full = run(program, input, {.out = output::named{"/dev/full"}});
    EXPECT_EQ(full.err,
              message_as_written(std::string(name) +
                                 ": no se pudo escribir en la salida "
                                 "estándar\n"));
    EXPECT_EQ(full.status, 1);
    const auto closed = run(program, input, {.out = output::none{}});
    EXPECT_EQ(closed.err, full.err);
    EXPECT_EQ(closed.status, 1);
  }
}

// random_diagonal: the values lines after the question, as a pattern.
std::string diagonal_lines(int count) {
  std::string pattern;
  for (int i = 0; i < count; ++i) pattern += as_written("\n\nD1=") + "[2-9][0-9]";
  return pattern;
}

// Every kind of size answer: the values that follow the question, or the
// message that refuses the answer.
TEST(random_diagonal, answers_each_size) {
  const std::string no_number =
      "el tamaño de la matriz no es un número entero válido";
  const struct {
    const char* size;     // as typed
    int values;           // diagonal values printed
    std::string message;  // on standard error, if refused
  } cases[] = {
      {"1\n", 1, ""},
      {"4\n", 4, ""},
      {"1000\n", 1000, ""},
      {"  +0007 \r\n", 7, ""},
      {"0\n", 0, ""},
      {"-5\n", 0, ""},
      {"-2147483648", 0, ""},
      {"abc\n", 0, no_number},
      {"2147483648\n", 0, no_number},
      {"", 0, "la entrada terminó sin un tamaño de matriz"},
  };
  for (const auto& c : cases) {
    const auto result = run(random_diagonal, c.size);
    EXPECT_TRUE(result.out.starts_with(size_question)) << c.size;
    EXPECT_TRUE(std::regex_match(result.out.substr(size_question.size()),
                                 std::regex(diagonal_lines(c.values))))
        << c.size;
    const bool refused = !c.message.empty();
    EXPECT_EQ(result.err,
              refused ? message_as_written("random_diagonal: " + c.message + "\n")
                      : "")
        << c.size;
    EXPECT_EQ(result.status, refused ? 1 : 0) << c.size;
  }
}


// Each message in the character set of the user's locale, through a pipe
// as on a terminal: UTF-8; plain ASCII letters in the C locale; ISO-8859-1's
// own bytes. A Windows build writes
// Windows-1252 to a pipe in any locale.
TEST(messages, in_the_locale_character_set) {
  const struct {
    command program;
    testing_support::standard_input in;
    testing_support::standard_output out;
    std::string utf8;   // the message, in a UTF-8 locale
    std::string ascii;  // and in plain ASCII letters
    bool under_wine = true;  // whether wine can make it happen
  } messages[] = {
      {random_diagonal, testing_support::input::piped{"abc\n"},
       output::captured{},
       "el tamaño de la matriz no es un número entero válido",
       "el tamano de la matriz no es un numero entero valido"},
      {random_diagonal, testing_support::input::piped{""}, output::captured{},
       "la entrada terminó sin un tamaño de matriz",
       "la entrada termino sin un tamano de matriz"},
      {lightest_woman, testing_support::input::piped{""}, output::captured{},
       "la entrada terminó antes de completar la encuesta",
       "la entrada termino antes de completar la encuesta"},
      {lightest_woman, testing_support::input::named{"/"}, output::captured{},
       "no se pudo leer la entrada estándar",
       "no se pudo leer la entrada estandar",
       false},  // wine hands a Windows program a folder as an empty input
      {random_diagonal, testing_support::input::piped{"3\n"},
       output::named{"/dev/full"}, "no se pudo escribir en la salida estándar",
       "no se pudo escribir en la salida estandar"},
  };
  enum class form { utf8, ascii, latin1 };
  const std::string latin1_folder = latin1_locales();
  const struct {
    testing_support::environment_changes environment;
    form expected;
  } locales[] = {
      {{"LC_ALL=C.UTF-8"}, form::utf8},
      {{"LC_ALL", "LC_CTYPE", "LANG=C.UTF-8"}, form::utf8},
      {{"LC_ALL=C"}, form::ascii},
      // Locales this system lacks: a name that says UTF-8 is taken at its
      // word.
      {{"LC_ALL=xx_XX.UTF-8"}, form::utf8},
      {{"LC_ALL=xx_XX.utf8@euro"}, form::utf8},
      {{"LC_ALL", "LC_CTYPE", "LANG=xx_XX"}, form::ascii},
      {{"LOCPATH=" + latin1_folder, "LC_ALL=es_ES.ISO-8859-1"}, form::latin1},
  };
  for (const auto& locale : locales) {
    if (locale.expected == form::latin1 && latin1_folder.empty()) {
      ADD_FAILURE() << "localedef made no ISO-8859-1 locale";
      continue;
    }
    for (const auto& m : messages) {
      if (testing_windows_programs() && !m.under_wine)
        continue;
      const auto result = run(m.program, m.in,
                              {.out = m.out, .environment = locale.environment});
      const std::string name =
          m.program == lightest_woman ? "lightest_woman" : "random_diagonal";
      std::string expected = message_as_written(name + ": " + m.utf8 + "\n");
      if (!testing_windows_programs()) {
        if (locale.expected == form::ascii) expected = name + ": " + m.ascii + "\n";
        if (locale.expected == form::latin1)
          expected = testing_support::latin1_from_utf8(expected);
      }
      EXPECT_EQ(result.err, expected) << locale.environment.back();
      EXPECT_EQ(result.status, 1);
    }
  }
}

// Over many values, both ends of 20 to 99 turn up, and nothing outside.
TEST(random_diagonal, draws_from_20_to_99_both_included) {
  const auto result = run(random_diagonal, "20000\n");
  ASSERT_EQ(result.status, 0);
  const std::regex value(as_written("\n\nD1=") + "(-?[0-9]+)");
  int lowest = 100;
  int highest = 0;
  int count = 0;
  for (auto at = std::sregex_iterator(result.out.begin(), result.out.end(), value);
       at != std::sregex_iterator(); ++at) {
    const int cell = std::stoi((*at)[1]);
    lowest = std::min(lowest, cell);
    highest = std::max(highest, cell);
    ++count;
  }
  EXPECT_EQ(count, 20000);
  EXPECT_EQ(lowest, 20);
  EXPECT_EQ(highest, 99);
}

// What random_diagonal writes after its question for `size` values drawn
// from `seed`, as this build's generator draws them.
std::string values_drawn_from(std::time_t seed, int size) {
  random_numbers generator{static_cast<std::uint64_t>(seed)};
  std::string values;
  for (int row = 0; row < size; ++row)
    values += "\n\nD1=" + std::to_string(cell_value(generator.next()));
  return values;
}

// Runs random_diagonal `program` (the one under test, or this build's, as
// `under_test` says) for `size` values; true when what it drew is what this build's generator
// draws from a second that the run spans: the program seeds itself with
// the time once it has its size. The second before the run counts too, as
// wine's clock may lag ours by some milliseconds.
::testing::AssertionResult draws_from_the_time_of_its_run(
    const command& program, int size, bool under_test = true) {
  const std::time_t before = std::time(nullptr);
  const auto result = run(program, std::to_string(size) + "\n");
  const std::time_t after = std::time(nullptr);
  if (result.status != 0)
    return ::testing::AssertionFailure() << "status " << result.status;
  for (std::time_t seed = before - 1; seed <= after; ++seed) {
    const std::string drawn = size_question + values_drawn_from(seed, size);
    if (result.out == (under_test ? as_written(drawn) : drawn))
      return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "drawn from no second from " << before - 1 << " to " << after
         << ": " << result.out;
}

TEST(random_diagonal, draws_from_the_time_in_seconds) {
  EXPECT_TRUE(draws_from_the_time_of_its_run(random_diagonal, 3));
  EXPECT_TRUE(draws_from_the_time_of_its_run(random_diagonal, 50));
}

// The program under test, built for another platform, draws as this
// machine's build does.
TEST(random_diagonal, this_build_and_the_one_under_test_agree) {
  if (!testing_support::testing_another_platform())
    GTEST_SKIP() << "no build for another platform under test";
  EXPECT_TRUE(draws_from_the_time_of_its_run(
      testing_support::random_diagonal_built_here, 20, false));
  EXPECT_TRUE(draws_from_the_time_of_its_run(random_diagonal, 20));
}

TEST(random_diagonal, holds_only_the_diagonal) {
  if (!memory_is_measurable()) GTEST_SKIP() << "memory is not measurable here";
  // The test holds more than the limit itself: the figure is the program's
  // alone.
  std::vector<char> held(96 << 20, 1);
  const auto result = run(random_diagonal, "100000\n", {.measure_memory = true});
  // Read after the run, so that the compiler may neither leave it out nor
  // free it before.
  [[maybe_unused]] const volatile char last = held.back();
  EXPECT_EQ(result.status, 0);
  EXPECT_GT(result.peak_memory_kib, 0);
  EXPECT_LT(result.peak_memory_kib, 64 * 1024);
}

// The largest size streams: each value is printed as it is drawn, so the
// run holds nothing of the matrix, and ends only when its reader does: by
// SIGPIPE, or, on Windows, which has no such signal, with the message of a
// write that failed.
TEST(random_diagonal, streams_the_largest_size_in_little_memory) {
  const auto result =
      run(random_diagonal, "2147483647\n",
          {.out = output::reader_stops{1 << 20},
           .address_space_limit = memory_is_measurable() ? 64UL << 20 : 0});
  if (testing_windows_programs()) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              message_as_written("random_diagonal: no se pudo escribir en la "
                                 "salida estándar\n"));
  } else {
    EXPECT_EQ(result.status, 128 + SIGPIPE);
    EXPECT_EQ(result.err, "");
  }
  EXPECT_TRUE(result.out.starts_with(as_written(size_question + "\n\nD1=")));
}

// Through a pipe, the programs' bytes stay as they are in any locale: its
// ñ is 0xF1 in UTF-8, in ASCII and in ISO-8859-1 alike.
TEST(random_diagonal, writes_its_bytes_to_a_pipe_in_any_locale) {
  using testing_support::environment_changes;
  const std::vector<environment_changes> locales = {
      {"LC_ALL", "LC_CTYPE", "LANG=C.UTF-8"},
      {"LC_ALL=C"},
      {"LC_ALL", "LANG", "LC_CTYPE=C.UTF-8"},
      {"LOCPATH=" + latin1_locales(), "LC_ALL=es_ES.ISO-8859-1"},
      {"LC_ALL=xx_XX.UTF-8"},  // a locale this system lacks
  };
  for (const environment_changes& locale : locales) {
    const auto result = run(random_diagonal, "0\n", {.environment = locale});
    EXPECT_EQ(result.out, as_written(size_question)) << locale.back();
    EXPECT_EQ(result.status, 0) << locale.back();
  }
}

// Standard input or output left non-blocking by another program: the
// programs wait for them, and nothing is lost or reported.
TEST(unready_streams, answers_that_come_late_are_waited_for) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  const auto late = [](const std::string& answers) {
    return testing_support::input::piped{
        .text = answers, .once_waited_for = true, .nonblocking = true};
  };
  const auto survey =
      run(lightest_woman, late("Ana\nf\n50\n2\n" + quiet_days(4)));
  EXPECT_TRUE(a_whole_survey(survey.out,
                             questions({1, 1, 1, 1, 1}) + report("Ana", 50)));
  EXPECT_EQ(survey.err, "");
  EXPECT_EQ(survey.status, 0);
  const auto diagonal = run(random_diagonal, late("3\n"));
  EXPECT_TRUE(std::regex_match(diagonal.out.substr(size_question.size()),
                               std::regex(diagonal_lines(3))))
      << diagonal.out;
  EXPECT_EQ(diagonal.err, "");
  EXPECT_EQ(diagonal.status, 0);
}

TEST(unready_streams, output_read_slowly_loses_nothing) {
  SKIP_UNLESS_SLEEPS_ARE_VISIBLE();
  constexpr int people = 150'000;
  std::string answers;
  for (int i = 1; i < people - 4; ++i) answers += "Ana\nf\n50\n1\n";
  answers += "Eva\nf\n40\n2\n" + quiet_days(4);
  const auto result = run(lightest_woman, answers,
                          {.out = output::slow_reader{1 << 16},
                           .output_cap = 32U << 20});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(a_whole_survey(
      result.out, questions({people - 4, 1, 1, 1, 1}) + report("Eva", 40)));
}

// A read that fails is no end of input: it is said so, and the survey still
// reports what it recorded.
TEST(unready_streams, input_that_cannot_be_read_is_reported) {
  SKIP_FOR_WINDOWS_PROGRAMS(
      "folder as standard input: wine hands it over as an empty one");
  const auto survey = run(lightest_woman, testing_support::input::named{"/"});
  EXPECT_EQ(survey.out, day_header(1) + name_question + report("", 999999));
  EXPECT_EQ(survey.err,
            "lightest_woman: no se pudo leer la entrada estándar\n");
  EXPECT_EQ(survey.status, 1);
  const auto diagonal = run(random_diagonal, testing_support::input::named{"/"});
  EXPECT_EQ(diagonal.out, size_question);
  EXPECT_EQ(diagonal.err,
            "random_diagonal: no se pudo leer la entrada estándar\n");
  EXPECT_EQ(diagonal.status, 1);
}

}  // namespace
