// Both programs driven as users drive them, fed through a pipe or from a
// file, with their whole standard output compared byte for byte.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "child.h"
#include "programs.h"
#include "random_numbers.h"
#include "test_names.h"
#include "text_checks.h"
#include "survey.h"
#include "survey_output.h"
#include "survey_fixtures.h"

namespace {

using namespace survey;
using testing_support::as_written;
using testing_support::message_as_written;
using testing_support::command;
using testing_support::run;
using testing_support::starts_with;
using testing_support::system_reason;
namespace output = testing_support::output;

// Under the sanitizers, memory figures measure their bookkeeping, not ours,
// and their shadow memory needs more address space than any limit we set;
// under wine or qemu, they measure the launcher, which also needs more.
bool memory_is_measurable() {
  return !testing_support::testing_sanitized_programs() &&
         !testing_support::testing_launched_programs();
}

using testing_support::lightest_woman;
using testing_support::random_diagonal;
using testing_support::testing_windows_programs;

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

// The Spanish letters of `utf8` without their marks, as the C locale has
// them.
std::string in_plain_ascii(std::string utf8) {
  for (const auto& [marked, plain] :
       {std::pair{"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"},
        {"ñ", "n"}, {"Í", "I"}, {"Ó", "O"}}) {
    for (auto at = utf8.find(marked); at != std::string::npos; at = utf8.find(marked))
      utf8.replace(at, std::string_view(marked).size(), plain);
  }
  return utf8;
}

// `program` started with `arguments`.
command with_arguments(command program, const std::vector<const char*>& arguments) {
  program.insert(program.end(), arguments.begin(), arguments.end());
  return program;
}

// What --help says, in UTF-8: how the program is called, `about` (what it
// does, and what its exit statuses mean), its options and its manual.
std::string help_of(const std::string& name, const std::string& about) {
  const bool windows = testing_windows_programs();
  return "Uso: " + name + " [OPCIÓN]\n" + about.substr(0, about.find("\n\n") + 1) +
         "\nOpciones:\n"
         "  --help     muestra esta ayuda y termina\n"
         "  --version  muestra la versión y termina\n" +
         (windows ? "  /?         lo mismo que --help\n" : "") +
         about.substr(about.find("\n\n") + 1) +
         "  2  la orden lleva un parámetro que no es ninguna opción\n"
         "\nEl manual completo: " +
         (windows ? "LEAME.txt, junto al programa" : "man " + name) + "\n";
}

// --help, --version and, on Windows, /?: each answered on standard output
// with status 0, and nothing asked. Through a pipe, the answer is in the
// locale's character set, as it is read by a person.
TEST(command_line, help_and_version) {
  const std::string lightest_woman_about =
      "Lleva una encuesta de cinco días: pregunta el nombre, el sexo y el\n"
      "peso de cada persona y, al final, informa de la mujer con el menor\n"
      "peso.\n\n"
      "Estado de salida:\n"
      "  0  la encuesta llegó a su fin\n"
      "  1  la entrada terminó antes o no se pudo leer, o no se pudo escribir\n"
      "     la salida\n";
  const std::string random_diagonal_about =
      "Pregunta el tamaño de una matriz cuadrada, llena su diagonal con\n"
      "números al azar del 20 al 99 y los muestra.\n\n"
      "Estado de salida:\n"
      "  0  la diagonal se mostró entera\n"
      "  1  el tamaño no es un número entero, la entrada terminó antes\n"
      "     o no se pudo leer, o no se pudo escribir la salida\n";
  const auto version_of = [](const std::string& name) {
    return name + " (" RELEASE_PACKAGE ") " RELEASE_VERSION "\n"
           "Copyright (C) " RELEASE_COPYRIGHT "\n"
           "Licencia MIT: <https://opensource.org/licenses/MIT>.\n"
           "Esto es software libre: usted es libre de cambiarlo y redistribuirlo.\n"
           "No hay NINGUNA GARANTÍA, hasta donde lo permite la ley.\n";
  };
  const struct {
    command program;
    const char* argument;
    std::string utf8;  // the answer, in a UTF-8 locale
  } answers[] = {
      {lightest_woman, "--help", help_of("lightest_woman", lightest_woman_about)},
      {random_diagonal, "--help", help_of("random_diagonal", random_diagonal_about)},
      {lightest_woman, "--version", version_of("lightest_woman")},
      {random_diagonal, "--version", version_of("random_diagonal")},
  };
  for (const auto& a : answers) {
    const auto answered = run(with_arguments(a.program, {a.argument}), "3\n");
    EXPECT_EQ(answered.out, message_as_written(a.utf8)) << a.argument;
    EXPECT_EQ(answered.err, "");
    EXPECT_EQ(answered.status, 0);
    // An option before "--" is still an option.
    const auto before_the_end = run(with_arguments(a.program, {a.argument, "--"}), "3\n");
    EXPECT_EQ(before_the_end.out, answered.out) << a.argument;
    EXPECT_EQ(before_the_end.err, "") << a.argument;
    EXPECT_EQ(before_the_end.status, 0);
    if (testing_windows_programs()) {
      if (std::string_view(a.argument) == "--help") {
        const auto asked = run(with_arguments(a.program, {"/?"}), "3\n");
        EXPECT_EQ(asked.out, answered.out);
        EXPECT_EQ(asked.status, 0);
      }
      continue;
    }
    // In the C locale, plain ASCII letters; the first argument decides.
    const auto plain = run(with_arguments(a.program, {a.argument, "--bad"}), "",
                           {.environment = {"LC_ALL=C"}});
    EXPECT_EQ(plain.out, in_plain_ascii(a.utf8)) << a.argument;
    EXPECT_EQ(plain.status, 0);
  }
}

// Any other argument: one line on standard error that names it and points
// to --help, status 2, and nothing asked. After "--", which ends the
// options, any argument is an operand, named as an extra one: the programs
// take none.
TEST(command_line, refuses_what_is_no_option) {
  struct refused {
    std::vector<const char*> arguments;
    std::string said;  // of the argument, before the pointer to --help
  };
  std::vector<refused> wrong;
  for (const char* argument : {"--helps", "--HELP", "-h", "-", "", "help", "--version=1",
                               "s\xC3\xAD"})
    wrong.push_back({{argument, "--help"}, "«" + std::string(argument) + "» no es ninguna opción"});
  if (!testing_windows_programs())
    wrong.push_back({{"/?", "--help"}, "«/?» no es ninguna opción"});
  wrong.push_back({{"--", "x"}, "operando extra «x»"});
  wrong.push_back({{"--", "--help"}, "operando extra «--help»"});
  wrong.push_back({{"--", "--", "x"}, "operando extra «--»"});
  wrong.push_back({{"--", "/?"}, "operando extra «/?»"});  // Windows' own help, too
  for (const auto& [program, name] : {std::pair{lightest_woman, "lightest_woman"},
                                      {random_diagonal, "random_diagonal"}}) {
    for (const auto& [arguments, said] : wrong) {
      const auto result = run(with_arguments(program, arguments), "3\n");
      EXPECT_EQ(result.out, "") << said;
      // The argument as typed: in UTF-8, and in Windows-1252 to a Windows
      // program.
      EXPECT_EQ(result.err, message_as_written(std::string(name) + ": " + said +
                                               " (véase «" + name + " --help»)\n"))
          << said;
      EXPECT_EQ(result.status, 2) << said;
    }
  }
}

// A lone "--" ends the options before there are any: the dialogue runs as
// without it.
TEST(command_line, a_lone_double_dash_leaves_the_dialogue_as_it_is) {
  const std::string& survey = complete_surveys[0].answers;
  for (const auto& [program, answers] :
       {std::pair{lightest_woman, survey}, {random_diagonal, std::string{"0\n"}}}) {
    const auto plain = run(program, answers);
    const auto ended = run(with_arguments(program, {"--"}), answers);
    EXPECT_NE(plain.out, "");
    EXPECT_EQ(ended.out, plain.out);
    EXPECT_EQ(ended.err, plain.err);
    EXPECT_EQ(ended.status, plain.status);
  }
}

// An answer that cannot be written is a failure, as any output is.
TEST(command_line, an_answer_that_cannot_be_written_fails) {
  for (const char* argument : {"--help", "--version"}) {
    const auto result = run(with_arguments(random_diagonal, {argument}), "",
                            {.out = output::named{"/dev/full"}});
    EXPECT_EQ(result.err,
              message_as_written("random_diagonal: no se pudo escribir en la salida "
                                 "estándar: " + system_reason(ENOSPC) + "\n"));
    EXPECT_EQ(result.status, 1);
  }
}

// The tests' own Spanish locales, es_ES.UTF-8, es_ES.ISO-8859-1 and
// es_ES.CP1252, which the build makes with localedef: the folder to name in
// LOCPATH; and the setting that names them to the programs, as made for
// their C library.
const std::string spanish_locales = testing_support::built_file(SPANISH_LOCALES);
const std::string programs_locpath =
    testing_support::locpath_for_programs(spanish_locales);

// The C library's reason for the failure `error` (an errno value) in the
// tests' Spanish locale `name`: the words of this system's translation, in
// that locale's character set.
std::string reason_in_spanish(int error, const char* name) {
  // newlocale() looks for the locale where LOCPATH says, as the programs do.
  const char* locpath = std::getenv("LOCPATH");
  const std::string saved = locpath == nullptr ? "" : locpath;
  setenv("LOCPATH", spanish_locales.c_str(), 1);
  locale_t spanish = newlocale(LC_ALL_MASK, name, nullptr);
  if (locpath == nullptr) {
    unsetenv("LOCPATH");
  } else {
    setenv("LOCPATH", saved.c_str(), 1);
  }
  if (spanish == nullptr) return std::string("(no locale ") + name + ")";
  std::string reason = strerror_l(error, spanish);
  freelocale(spanish);
  return reason;
}

// A long name is cut on a character boundary of the locale's character set:
// whole UTF-8 characters in a UTF-8 locale, 127 bytes where each byte is a
// character. That the program has the locale each case names is seen in
// its help, written in that locale's characters.
TEST(lightest_woman, cuts_a_long_name_as_the_locale_reads_it) {
  SKIP_FOR_WINDOWS_PROGRAMS("locale (it reads Windows-1252 in any)");
  const std::string name = std::string(126, 'a') + "\xC3\xB1" "b";
  const struct {
    testing_support::environment_changes environment;
    std::string kept;
    const char* usage;  // the help's first line, as written in that locale
  } cases[] = {
      {{"LC_ALL=C.UTF-8"}, std::string(126, 'a'), "Uso: lightest_woman [OPCI\xC3\x93N]\n"},
      {{"LC_ALL", "LC_CTYPE", "LANG=C.UTF-8"}, std::string(126, 'a'),
       "Uso: lightest_woman [OPCI\xC3\x93N]\n"},
      {{"LC_ALL=C"}, std::string(126, 'a') + "\xC3", "Uso: lightest_woman [OPCION]\n"},
      {{programs_locpath, "LC_ALL=es_ES.ISO-8859-1"},
       std::string(126, 'a') + "\xC3", "Uso: lightest_woman [OPCI\xD3N]\n"},
  };
  for (const auto& c : cases) {
    const auto result = run(lightest_woman, name + "\nf\n50\n2\n" + quiet_days(4),
                            {.environment = c.environment});
    EXPECT_TRUE(a_whole_survey(result.out,
                               questions({1, 1, 1, 1, 1}) + report(c.kept, 50)))
        << c.environment.back();
    const auto help = run(with_arguments(lightest_woman, {"--help"}), "",
                          {.environment = c.environment});
    EXPECT_TRUE(starts_with(help.out, c.usage)) << c.environment.back();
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
    const std::string message =
        std::string(name) + ": no se pudo escribir en la salida estándar: ";
    const auto full = run(program, input, {.out = output::named{"/dev/full"}});
    EXPECT_EQ(full.err,
              message_as_written(message + system_reason(ENOSPC) + "\n"));
    EXPECT_EQ(full.status, 1);
    const auto closed = run(program, input, {.out = output::none{}});
    EXPECT_EQ(closed.err,
              message_as_written(message + system_reason(EBADF) + "\n"));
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
    EXPECT_TRUE(starts_with(result.out, size_question)) << c.size;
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
// as on a terminal: UTF-8; plain ASCII letters in the C locale; the own
// bytes of ISO-8859-1 and CP1252, which hold these letters at the same
// places. A Windows build writes
// Windows-1252 to a pipe in any locale.
TEST(messages, in_the_locale_character_set) {
  const struct {
    command program;
    testing_support::standard_input in;
    testing_support::standard_output out;
    std::string utf8;   // the message, in a UTF-8 locale
    std::string ascii;  // and in plain ASCII letters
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
  };
  enum class form { utf8, ascii, latin1 };
  const struct {
    testing_support::environment_changes environment;
    form expected;
  } locales[] = {
      {{"LC_ALL=C.UTF-8"}, form::utf8},
      {{"LC_ALL", "LC_CTYPE", "LANG=C.UTF-8"}, form::utf8},
      {{"LC_ALL=C"}, form::ascii},
      // Locales this system lacks: a name that says UTF-8 is taken at its
      // word; one that names another character set, or none, is ASCII.
      {{"LC_ALL=xx_XX.UTF-8"}, form::utf8},
      {{"LC_ALL=xx_XX.utf8@euro"}, form::utf8},
      {{"LC_ALL", "LC_CTYPE", "LANG=xx_XX"}, form::ascii},
      {{"LC_ALL=xx_XX.UTF-7"}, form::ascii},
      {{"LC_ALL=xx_XX.utf7"}, form::ascii},
      {{programs_locpath, "LC_ALL=es_ES.ISO-8859-1"}, form::latin1},
      {{programs_locpath, "LC_ALL=es_ES.CP1252"}, form::latin1},
  };
  for (const auto& locale : locales) {
    for (const auto& m : messages) {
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

// Each failed read or write: the message, then the system's reason, in the
// locale's language and character set, as "program: message: reason": the
// C library's own words, whatever its translation says. A Windows program
// gives wine's reason, in Windows-1252 whatever the locale. A folder as
// standard input is read as an empty one by wine. lightest_woman, whose
// input is a folder, reports the survey as far as it went (no one) first.
TEST(messages, give_the_system_reason) {
  const int write_only = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(write_only, 0);
  const std::string written = "no se pudo escribir en la salida estándar: ";
  const std::string read = "no se pudo leer la entrada estándar: ";
  const struct {
    const char* name;          // the program's
    testing_support::standard_input in;
    testing_support::standard_output out;
    int error;                 // errno of the failure
    std::string wine_spanish;  // wine's reason in Spanish, or "" where
                               // wine cannot fail so
  } failures[] = {
      {"random_diagonal", testing_support::input::piped{"3\n"},
       output::named{"/dev/full"}, ENOSPC, written + "Disco lleno"},
      {"random_diagonal", testing_support::input::open_file{write_only},
       output::captured{}, EBADF, read + "Descriptor inválido"},
      {"random_diagonal", testing_support::input::named{"/"}, output::captured{},
       EISDIR, ""},
      {"lightest_woman", testing_support::input::named{"/"}, output::captured{},
       EISDIR, ""},
  };
  enum class form { utf8, ascii, latin1 };
  const struct {
    testing_support::environment_changes environment;
    form expected;
    const char* spanish;  // the Spanish locale's name, or nullptr
  } locales[] = {
      {{"LC_ALL=C.UTF-8"}, form::utf8, nullptr},
      {{"LC_ALL=C"}, form::ascii, nullptr},
      {{programs_locpath, "LC_ALL=es_ES.UTF-8"}, form::utf8, "es_ES.UTF-8"},
      {{programs_locpath, "LC_ALL=es_ES.ISO-8859-1"}, form::latin1,
       "es_ES.ISO-8859-1"},
  };
  for (const auto& locale : locales) {
    for (const auto& f : failures) {
      if (testing_windows_programs() && f.wine_spanish.empty()) continue;
      const std::string name = f.name;
      const bool surveyed = name == "lightest_woman";
      const auto result = run(surveyed ? lightest_woman : random_diagonal, f.in,
                              {.out = f.out, .environment = locale.environment});
      if (surveyed) {
        EXPECT_EQ(result.out, day_header(1) + name_question + report("", 999999));
      }
      std::string expected = name + ": " + (f.error == ENOSPC ? written : read) +
                             system_reason(f.error) + "\n";
      const bool in_spanish = locale.spanish != nullptr;
      if (testing_windows_programs()) {
        expected = message_as_written(
            in_spanish ? name + ": " + f.wine_spanish + "\n" : expected);
      } else if (in_spanish) {
        std::string message = name + ": " + (f.error == ENOSPC ? written : read);
        std::string reason = reason_in_spanish(f.error, locale.spanish);
        // Where the C library's words are English in Spanish too, a program
        // that never asked for the locale's messages would pass.
        ASSERT_NE(reason, std::strerror(f.error))
            << "this system lacks the C library's Spanish messages "
               "(package libc-l10n)";
        if (locale.expected == form::latin1) {
          message = testing_support::latin1_from_utf8(message);
          // glibc gives its English words where it cannot convert its
          // translation to the locale's character set.
          if (!testing_support::c_library_converts_to_latin1())
            reason = std::strerror(f.error);
        }
        expected = message + reason + "\n";
      } else if (locale.expected == form::ascii) {
        expected = std::regex_replace(expected, std::regex("á"), "a");
      }
      EXPECT_EQ(result.err, expected) << locale.environment.back();
      EXPECT_EQ(result.status, 1) << locale.environment.back();
    }
  }
  close(write_only);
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
// wine's clock may lag ours by some milliseconds. The run's end is read
// from the fine clock: time() gives the second as of the clock's last
// tick, some milliseconds behind, and a program that reads the fine clock
// (under wine, as wine's own time() does) may already be in the next.
::testing::AssertionResult draws_from_the_time_of_its_run(
    const command& program, int size, bool under_test = true) {
  const std::time_t before = std::time(nullptr);
  const auto result = run(program, std::to_string(size) + "\n");
  const std::time_t after =
      std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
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

// The program under test, where it is not this build's (another platform's,
// or the one a package installed), draws as this machine's build does.
TEST(random_diagonal, this_build_and_the_one_under_test_agree) {
  if (!testing_support::testing_programs_from_elsewhere())
    GTEST_SKIP() << "this build's own programs under test";
  EXPECT_TRUE(draws_from_the_time_of_its_run(
      testing_support::random_diagonal_built_here, 20, false));
  EXPECT_TRUE(draws_from_the_time_of_its_run(random_diagonal, 20));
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
                                 "salida estándar: " + system_reason(EPIPE) + "\n"));
  } else {
    EXPECT_EQ(result.status, 128 + SIGPIPE);
    EXPECT_EQ(result.err, "");
  }
  EXPECT_TRUE(starts_with(result.out, as_written(size_question + "\n\nD1=")));
}

// Through a pipe, the programs' bytes stay as they are in any locale: its
// ñ is 0xF1 in UTF-8, in ASCII and in ISO-8859-1 alike.
TEST(random_diagonal, writes_its_bytes_to_a_pipe_in_any_locale) {
  using testing_support::environment_changes;
  const std::vector<environment_changes> locales = {
      {"LC_ALL", "LC_CTYPE", "LANG=C.UTF-8"},
      {"LC_ALL=C"},
      {"LC_ALL", "LANG", "LC_CTYPE=C.UTF-8"},
      {programs_locpath, "LC_ALL=es_ES.ISO-8859-1"},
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

// A read that fails is no end of input: it is said so, and why, and the
// survey still reports what it recorded. Standard input open only for
// writing cannot be read, unlike one that is not there at all (closed),
// which is empty.
TEST(unready_streams, input_that_cannot_be_read_is_reported) {
  const int write_only = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(write_only, 0);
  const testing_support::input::open_file unreadable{write_only};
  const std::string message = ": no se pudo leer la entrada estándar: " +
                              system_reason(EBADF) + "\n";
  const auto survey = run(lightest_woman, unreadable);
  EXPECT_EQ(survey.out,
            as_written(day_header(1) + name_question + report("", 999999)));
  EXPECT_EQ(survey.err, message_as_written("lightest_woman" + message));
  EXPECT_EQ(survey.status, 1);
  const auto diagonal = run(random_diagonal, unreadable);
  EXPECT_EQ(diagonal.out, size_question);
  EXPECT_EQ(diagonal.err, message_as_written("random_diagonal" + message));
  EXPECT_EQ(diagonal.status, 1);
  close(write_only);
}

}  // namespace
