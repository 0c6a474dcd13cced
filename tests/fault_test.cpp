// The programs under faults of their surroundings and under input that
// nobody would type: they end with the truth, and never loop or crash; and
// lightest_woman, on random answers, against a model of its dialogue.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "child.h"
#include "programs.h"
#include "survey.h"
#include "survey_output.h"
#include "survey_fixtures.h"

namespace {

using namespace survey;
using testing_support::run;
namespace output = testing_support::output;

using testing_support::lightest_woman;
using testing_support::message_as_written;
using testing_support::random_diagonal;
using testing_support::testing_launched_programs;
using testing_support::testing_sanitized_programs;
using testing_support::testing_windows_programs;

// A file of `count` copies of `answers`, rounded up to a multiple of 4096,
// for the program to read.
int file_of(std::string_view answers, int count) {
  const int file = memfd_create("answers", MFD_CLOEXEC);
  std::string block;
  for (int i = 0; i < 4096; ++i) block += answers;
  for (int written = 0; written < count; written += 4096)
    EXPECT_EQ(write(file, block.data(), block.size()), ssize_t(block.size()));
  lseek(file, 0, SEEK_SET);
  return file;
}

// A reader that goes away: the program ends at its next write, having read
// a little of a long survey, killed by SIGPIPE or, where SIGPIPE is
// ignored, with a message and status 1. Windows has no SIGPIPE: there the
// message and status 1 come either way.
TEST(faults, a_reader_that_closes_the_pipe_ends_the_program_at_once) {
  const auto ended_as_it_should = [](const testing_support::run_result& result,
                                     const std::string& name, bool ignored) {
    if (ignored || testing_windows_programs()) {
      EXPECT_EQ(result.status, 1) << name << ", ignored: " << ignored;
      EXPECT_EQ(result.err,
                message_as_written(name +
                                   ": no se pudo escribir en la salida "
                                   "estándar: " +
                                   testing_support::system_reason(EPIPE) + "\n"))
          << "ignored: " << ignored;
    } else {
      EXPECT_EQ(result.status, 128 + SIGPIPE) << name;
      EXPECT_EQ(result.err, "") << name;
    }
  };
  for (const bool ignored : {false, true}) {
    const int answers = file_of("Ana\nf\n50\n1\n", 1'000'000);
    const off_t size = lseek(answers, 0, SEEK_END);
    lseek(answers, 0, SEEK_SET);
    const auto result =
        run(lightest_woman, testing_support::input::open_file{answers},
            {.out = output::reader_stops{100}, .sigpipe_ignored = ignored});
    // The program shares the file's offset: it tells how far it read.
    const off_t read = lseek(answers, 0, SEEK_CUR);
    close(answers);
    EXPECT_LT(read, size / 10) << "ignored: " << ignored;
    ended_as_it_should(result, "lightest_woman", ignored);
  }
  for (const bool ignored : {false, true}) {
    const auto result = run(random_diagonal, "50000000\n",
                            {.out = output::reader_stops{100},
                             .sigpipe_ignored = ignored});
    ended_as_it_should(result, "random_diagonal", ignored);
  }
}

// Failures that only the system can bring about, brought about by a stand-in
// for its calls (harness/system_faults.cpp): a write of standard output that
// writes no byte and reports no error, as a file system's may, fails the
// program, with a message that has no reason to give, before anything is
// written; a wait for input that the system cannot make fails the read,
// with the system's reason.
TEST(faults, calls_that_only_the_system_fails_end_the_program_saying_so) {
  SKIP_FOR_WINDOWS_PROGRAMS("preloaded library");
  const struct {
    const char* fault;
    std::string message;
    bool output_written;
  } cases[] = {
      {"write_writes_nothing", "no se pudo escribir en la salida estándar\n", false},
      {"wait_fails",
       "no se pudo leer la entrada estándar: " + testing_support::system_reason(ENOMEM) + "\n",
       true},
  };
  for (const auto& c : cases) {
    for (const auto* program : {&lightest_woman, &random_diagonal}) {
      const std::string name =
          program == &lightest_woman ? "lightest_woman" : "random_diagonal";
      const auto result =
          run(*program, "Ana\nf\n50\n2\n",
              {.environment = testing_support::preloading_system_fault(c.fault)});
      EXPECT_EQ(result.status, 1) << c.fault << ", " << name;
      EXPECT_EQ(result.out.empty(), !c.output_written) << c.fault << ", " << name;
      EXPECT_EQ(result.err, message_as_written(name + ": " + c.message))
          << c.fault << ", " << name;
    }
  }
}

// Pieces that random answers are made of: words and numbers the dialogue
// knows, white space of every kind, and bytes nobody types.
const std::vector<std::string> pieces = {
    "f", "m", "F", "femenino", "1", "2", "0", "7", "-", "+", "50", "-3",
    "999999", "999998", "2147483647", "2147483648", "-2147483648",
    "-2147483649", "00000000000000000042", "kg", "Ana Maria", "\n", "\n",
    "\n", "\n", " ", "\t", "\r\n", "\r", "\v", std::string(1, '\0'), "\xF1",
    "\xFF", "\xC3\xB1", std::string(200, 'x'), std::string(126, 'a') + "\r",
    std::string(125, 'a') + "\xE2\x82\xAC", std::string(127, 'a')};

// A model of lightest_woman, written from its manual page, lightest_woman(1),
// and sharing nothing with the program: not its loops (the dialogue here is
// a walk from question to question, each step as the page states it), nor
// the console layer (its answers are read as a terminal delivers them, a
// line at a time, and "unread" is what is left of the line that a read has
// looked into).
class survey_model {
 public:
  // What the program writes, its exit status and its message.
  struct outcome {
    std::string out;   // standard output
    std::string err;   // standard error
    int status;        // exit status
  };

  // `in_utf8`: the answers are UTF-8, and a long name keeps whole
  // characters; else each byte is a character.
  explicit survey_model(std::string_view answers, bool in_utf8 = true)
      : text_(answers), in_utf8_(in_utf8) {}

  outcome run() {
    // The women recorded: the lightest, the first of equals. "Si no hubo
    // ninguna mujer, el nombre queda vacío y el peso es 999999; una mujer
    // de 999999 o más nunca se registra."
    std::int32_t lightest_weight = 999999;
    std::string lightest_name;
    // The person being asked: only a whole person counts.
    std::string name;
    char sex = '\0';
    std::int32_t weight = 0;
    bool weighed = false;
    // "conserva su respuesta anterior (si no la hay, el día se cierra)"
    std::int32_t last_choice = 0;
    int days_begun = 0;
    outcome result{"", "", 0};
    enum class step { day, name, sex, weight, another, report };
    step next = step::day;
    bool ran_out = false;  // "Si la entrada termina antes de completar la
                           // encuesta, no se hace ninguna pregunta más"
    while (next != step::report) {
      switch (next) {
        case step::day:  // "cinco días numerados", each "DIA #n"
          if (days_begun == 5) {
            next = step::report;
            break;
          }
          result.out += day_header(++days_begun);
          next = step::name;
          break;
        case step::name:  // "Antes de leer cada nombre y cada sexo se
                          // descarta lo que quede de la línea"
          result.out += name_question;
          discard();
          ran_out = !read_line(name);
          next = step::sex;
          break;
        case step::sex:
          result.out += sex_question;
          discard();
          ran_out = !read_word(sex);
          next = step::weight;
          break;
        case step::weight: {
          result.out += weight_question;
          const conversion read = read_int(weight);
          ran_out = read == conversion::ended;
          weighed = read == conversion::done;
          next = step::another;
          break;
        }
        case step::another: {
          // The person is whole once weighed: "una f minúscula es una
          // mujer"; "Un peso que no es un número ... no se registra nunca".
          if (weighed && sex == 'f' && weight < lightest_weight) {
            lightest_weight = weight;
            lightest_name = name;
          }
          result.out += more_question;
          const conversion read = read_int(last_choice);
          ran_out = read == conversion::ended;
          // "Sólo 1 sigue con otra persona del mismo día; cualquier otro
          // número cierra el día."
          next = last_choice == 1 ? step::name : step::day;
          break;
        }
        case step::report:
          break;
      }
      if (ran_out) next = step::report;
    }
    // A name is shown up to a NUL byte, as a NUL-terminated text.
    result.out += report(lightest_name.substr(0, lightest_name.find('\0')),
                         lightest_weight);
    if (ran_out) {
      result.err =
          "lightest_woman: la entrada terminó antes de completar la "
          "encuesta\n";
      result.status = 1;
    } else {
      result.out += pause_prompt + "\n";
    }
    return result;
  }

 private:
  // What became of a number's conversion.
  enum class conversion { done, failed, ended };

  static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

  bool at_end() const { return at_ >= text_.size(); }

  // Consumes one byte; a line feed consumed closes its line.
  void consume() { line_open_ = text_[at_++] != '\n'; }

  // Drops the rest of the line looked into last, through its line feed.
  void discard() {
    if (!line_open_) return;
    const auto line_feed = text_.find('\n', at_);
    at_ = line_feed == std::string_view::npos ? text_.size() : line_feed + 1;
    line_open_ = false;
  }

  // Skips white space, across lines; false at the end of the input.
  bool skip_space() {
    while (!at_end() && is_space(text_[at_])) consume();
    if (at_end()) return false;
    line_open_ = true;
    return true;
  }

  // A whole line as the name: at most 127 bytes, without a CR that ends
  // it, and, in UTF-8, never half a character.
  bool read_line(std::string& name) {
    if (at_end()) return false;
    auto line_feed = text_.find('\n', at_);
    if (line_feed == std::string_view::npos) line_feed = text_.size();
    std::string line(text_.substr(at_, line_feed - at_));
    at_ = std::min(line_feed + 1, text_.size());
    line_open_ = false;
    if (line.size() <= 127) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      name = line;
      return true;
    }
    name = line.substr(0, 127);
    const auto byte = [](char c) { return static_cast<unsigned char>(c); };
    const bool splits =
        in_utf8_ && byte(line[127]) >= 0x80 && byte(line[127]) <= 0xBF;
    for (std::size_t back = 1; splits && back <= 3; ++back) {
      const unsigned char c = byte(name[127 - back]);
      if (c >= 0x80 && c <= 0xBF) continue;
      if (c >= 0xC0 && c <= 0xF7) name.resize(127 - back);
      break;
    }
    return true;
  }

  // A word; only its first character is kept.
  bool read_word(char& first) {
    if (!skip_space()) return false;
    first = text_[at_];
    while (!at_end() && !is_space(text_[at_])) consume();
    line_open_ = true;
    return true;
  }

  // An optionally signed decimal number in the signed 32-bit range; when
  // there is none, `value` stays and so does the text.
  conversion read_int(std::int32_t& value) {
    if (!skip_space()) return conversion::ended;
    std::size_t end = at_;
    if (text_[end] == '-' || text_[end] == '+') ++end;
    const std::size_t digits = end;
    std::int64_t magnitude = 0;
    for (; end < text_.size() && text_[end] >= '0' && text_[end] <= '9'; ++end)
      magnitude = std::min<std::int64_t>(magnitude * 10 + (text_[end] - '0'),
                                         std::int64_t{1} << 40);
    if (end == digits) return conversion::failed;
    const std::int64_t number = text_[at_] == '-' ? -magnitude : magnitude;
    if (number < INT32_MIN || number > INT32_MAX) return conversion::failed;
    value = static_cast<std::int32_t>(number);
    while (at_ < end) consume();
    return conversion::done;
  }

  std::string_view text_;   // all the answers
  bool in_utf8_;            // whether the answers are UTF-8
  std::size_t at_ = 0;      // the first byte not yet consumed
  bool line_open_ = false;  // a line is looked into, its line feed unread
};

// The model shows what it is meant to show on surveys whose outcome is
// known, so that a disagreement below is the program's.
TEST(faults, the_model_agrees_with_the_scripted_surveys) {
  for (const auto& survey : complete_surveys) {
    for (const bool in_utf8 : {true, false}) {
      const auto expected = survey_model(survey.answers, in_utf8).run();
      EXPECT_EQ(expected.out, questions(survey.people) +
                                  report(survey.lightest_read(in_utf8),
                                         survey.weight) +
                                  pause_prompt + "\n")
          << survey.what << ", in UTF-8: " << in_utf8;
      EXPECT_EQ(expected.status, 0) << survey.what;
    }
  }
  for (const auto& survey : cut_surveys) {
    const auto expected = survey_model(survey.answers).run();
    EXPECT_EQ(expected.out, survey.output) << survey.what;
    EXPECT_EQ(expected.status, 1) << survey.what;
  }
}

// Whether `out` is what the model wrote, `modelled`, as the program under
// test writes it; a Windows program's pause is the command interpreter's,
// whose prompt is its own.
::testing::AssertionResult written_as_the_model_says(
    const std::string& out, const std::string& modelled) {
  const std::string pause = pause_prompt + "\n";
  if (modelled.ends_with(pause))
    return a_whole_survey(
        out, modelled.substr(0, modelled.size() - pause.size()));
  return testing_support::same_text(out, testing_support::as_written(modelled));
}

// Random surveys, from a fixed seed so that a failure can be replayed: the
// program writes what the model writes, ends as it ends, and says what it
// says.
TEST(faults, random_surveys_end_as_the_model_says) {
  std::mt19937 random(20261212);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 120);
  // The trials find faults of the logic, which is the same on every
  // platform: they run at full depth natively. Through an emulator (wine,
  // qemu), each run pays its start-up, and what can differ there is seen in
  // a sample; under the sanitizers each run pays theirs (some 50 ms). Fewer
  // trials there, so that the test ends well inside its deadline on a busy
  // machine.
  const int trials = testing_launched_programs()    ? 25
                     : testing_sanitized_programs() ? 400
                                                    : 2000;
  for (int trial = 0; trial < trials; ++trial) {
    std::string answers;
    for (int n = length(random); n > 0; --n) answers += pieces[piece(random)];
    // A Windows program reads Windows-1252; the others, in C.UTF-8, UTF-8.
    const auto expected =
        survey_model(answers, !testing_windows_programs()).run();
    const auto result = run(lightest_woman, answers);
    ASSERT_TRUE(written_as_the_model_says(result.out, expected.out))
        << testing::PrintToString(answers);
    ASSERT_EQ(result.err, message_as_written(expected.err))
        << testing::PrintToString(answers);
    ASSERT_EQ(result.status, expected.status) << testing::PrintToString(answers);
  }
}

}  // namespace
