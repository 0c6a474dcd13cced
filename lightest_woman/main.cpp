// lightest_woman: a survey over five days that reports the lightest woman.
//
// Each day takes one or more people: name, sex and weight. Across all days
// the woman (sex answer starting with a lowercase f) with the lowest weight
// is kept, and reported at the end.

#include <array>
#include <cstdint>

#include "console.h"

namespace {

// Bytes kept of a name; the rest of a longer line is dropped.
constexpr std::size_t name_capacity = 127;

// Days in the survey.
constexpr std::int32_t last_day = 5;

// The lightest weight while no woman is recorded: she must weigh less. It
// is also the weight that the report shows when no woman was recorded.
constexpr std::int32_t no_woman_yet = 999999;

constexpr console::help survey_help{
    .purpose = "Lleva una encuesta de cinco d\xED" "as: pregunta el nombre, el sexo y el\n"
               "peso de cada persona y, al final, informa de la mujer con el menor\n"
               "peso.\n",
    .completed = "la encuesta lleg\xF3 a su fin",
    .failed = "la entrada termin\xF3 antes o no se pudo leer, o no se pudo escribir\n"
              "     la salida"};

}  // namespace

int main(int argc, char* argv[]) {
  using console::answer;
  console::begin("lightest_woman");
  if (const auto status = console::answer_command_line(argc, argv, survey_help))
    return console::end(*status);
  console::output& out = console::standard_output;
  console::input& in = console::standard_input;

  std::int32_t day = 1;
  std::array<char, name_capacity + 1> name{};
  std::array<char, 2> sex{};
  std::int32_t weight = 0;
  std::int32_t choice = 0;
  std::int32_t lightest_weight = no_woman_yet;
  std::array<char, name_capacity + 1> lightest_name{};
  answer last_read = answer::given;  // the survey stops at end_of_input

  do {
    console::print(out, "\nDIA #", day);
    ++day;
    do {
      // Only the name question drops what is left of the line typed last
      // (the sex question comes after the name, whose line is read whole):
      // that is what lets "f 50 2" answer sex, weight and another person
      // on one line.
      console::print(out, "\n\nIngrese su nombre:");
      console::discard_unread(in);
      last_read = console::read_line(in, name);
      if (last_read == answer::end_of_input) break;

      console::print(out, "\n\nIngrese su sexo(m/f):");
      last_read = console::read_word(in, sex);
      if (last_read == answer::end_of_input) break;

      console::print(out, "\n\nIngrese su peso:");
      last_read = console::read_int(in, weight);
      if (last_read == answer::end_of_input) break;

      // A weight that did not convert is no weight: she is not recorded.
      if (last_read == answer::given && weight < lightest_weight &&
          sex[0] == 'f') {
        lightest_weight = weight;
        lightest_name = name;
      }

      // An answer that is no number keeps the choice made before (at first
      // 0, which ends the day), as the dialogue always has: it never asks
      // twice, and scripted answers rely on that.
      console::print(out, "\n\nDesea ingresar otra persona?\n1:Si\n2:No\n:");
      last_read = console::read_int(in, choice);
      if (last_read == answer::end_of_input) break;
    } while (choice == 1);
  } while (day <= last_day && last_read != answer::end_of_input);

  console::print(out, "\nLa mujer con el menor peso fue ",
                 console::typed{lightest_name.data()}, ",con un peso de ",
                 lightest_weight);
  if (last_read == answer::end_of_input) {  // the survey is not complete
    console::complain_input_ran_out(
        "la entrada termin\xF3 antes de completar la encuesta");
    return console::end(1);
  }
  console::pause();
  return console::end();
}
