// The programs under faults of their surroundings and under input that
// nobody would type: they end with the truth, and never loop or crash.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "child.h"
#include "survey.h"

namespace {

using namespace survey;
using testing_support::occurrences;
using testing_support::run;
namespace output = testing_support::output;

const std::string lightest_woman = LIGHTEST_WOMAN_PATH;
const std::string random_diagonal = RANDOM_DIAGONAL_PATH;

// A file of `count` copies of `answers`, rounded up to a multiple of 4096,
// for the program to read.
int file_of(std::string_view answers, int count) {
  const int file = memfd_create("answers", 0);
  std::string block;
  for (int i = 0; i < 4096; ++i) block += answers;
  for (int written = 0; written < count; written += 4096)
    EXPECT_EQ(write(file, block.data(), block.size()), ssize_t(block.size()));
  lseek(file, 0, SEEK_SET);
  return file;
}

// A reader that goes away: the program ends at its next write, having read
// a little of a long survey, killed by SIGPIPE or, where SIGPIPE is
// ignored, with a message and status 1.
TEST(faults, a_reader_that_closes_the_pipe_ends_the_program_at_once) {
  for (const bool ignored : {false, true}) {
    const int answers = file_of("Ana\nf\n50\n1\n", 1'000'000);
    const off_t size = lseek(answers, 0, SEEK_END);
    lseek(answers, 0, SEEK_SET);
    const auto result =
        run({lightest_woman}, testing_support::input::open_file{answers},
            {.out = output::reader_stops{100}, .sigpipe_ignored = ignored});
    // The program shares the file's offset: it tells how far it read.
    const off_t read = lseek(answers, 0, SEEK_CUR);
    close(answers);
    EXPECT_LT(read, size / 10) << "ignored: " << ignored;
    if (ignored) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err,
                "lightest_woman: no se pudo escribir en la salida estandar\n");
    } else {
      EXPECT_EQ(result.status, 128 + SIGPIPE);
      EXPECT_EQ(result.err, "");
    }
  }
  for (const bool ignored : {false, true}) {
    const auto result = run({random_diagonal}, "50000000\n",
                            {.out = output::reader_stops{100},
                             .sigpipe_ignored = ignored});
    EXPECT_EQ(result.status, ignored ? 1 : 128 + SIGPIPE);
  }
}

// Pieces that random answers are made of: words and numbers the dialogue
// knows, white space of every kind, and bytes nobody types.
const std::vector<std::string> pieces = {
    "f", "m", "F", "femenino", "1", "2", "0", "7", "-", "+", "50", "-3",
    "999999", "2147483648", "00000000000000000042", "kg", "Ana Maria",
    "\n", "\n", "\n", "\n", " ", "\t", "\r\n", "\v", std::string(1, '\0'),
    "\xF1", "\xFF", std::string(200, 'x')};

// Positions of each day header in `out`, by the day number it shows.
std::vector<int> day_numbers(const std::string& out) {
  std::vector<int> days;
  const std::string header = "\nDIA #";
  for (auto at = out.find(header); at != std::string::npos;
       at = out.find(header, at + 1))
    days.push_back(out[at + header.size()] - '0');
  return days;
}

// Whatever the answers, a survey ends with status 0 (after five days and
// the pause) or 1 (input ended, said on standard error), its days counted
// from 1 to at most 5, and exactly one report line.
TEST(faults, any_answers_end_in_one_report) {
  std::mt19937 random(20261212);  // fixed: a failure can be replayed
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 120);
  const std::string report_start = "\nLa mujer con el menor peso fue ";
  for (int trial = 0; trial < 2000; ++trial) {
    std::string answers;
    for (int n = length(random); n > 0; --n) answers += pieces[piece(random)];
    const auto result = run({lightest_woman}, answers);
    const std::vector<int> days = day_numbers(result.out);
    ASSERT_FALSE(days.empty()) << testing::PrintToString(answers);
    ASSERT_LE(days.size(), 5U) << testing::PrintToString(answers);
    for (std::size_t d = 0; d < days.size(); ++d)
      ASSERT_EQ(days[d], static_cast<int>(d) + 1)
          << testing::PrintToString(answers);
    ASSERT_EQ(occurrences(result.out, report_start), 1)
        << testing::PrintToString(answers);
    if (result.status == 0) {
      ASSERT_EQ(days.size(), 5U) << testing::PrintToString(answers);
      ASSERT_TRUE(result.out.ends_with(pause_prompt + "\n"));
      ASSERT_EQ(result.err, "");
    } else {
      ASSERT_EQ(result.status, 1) << testing::PrintToString(answers);
      ASSERT_EQ(result.err,
                "lightest_woman: la entrada termino antes de completar la "
                "encuesta\n");
    }
  }
}

}  // namespace
