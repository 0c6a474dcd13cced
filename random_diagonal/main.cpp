// random_diagonal: fills the diagonal of a square matrix with random numbers
// from 20 to 99 and prints them.
//
// Only the diagonal of the matrix is ever set or read, and each of its cells
// is printed once, in order: so each value is drawn and printed at once, and
// nothing of the matrix is held, whatever its size.

#include <cstdint>
#include <ctime>

#include "console.h"
#include "random_numbers.h"

namespace {

constexpr console::help diagonal_help{
    .purpose = "Pregunta el tama\xF1o de una matriz cuadrada, llena su diagonal con\n"
               "n\xFAmeros al azar del 20 al 99 y los muestra.\n",
    .completed = "la diagonal se mostr\xF3 entera",
    .failed = "el tama\xF1o no es un n\xFAmero entero, la entrada termin\xF3 antes\n"
              "     o no se pudo leer, o no se pudo escribir la salida"};

}  // namespace

int main(int argc, char* argv[]) {
  console::begin("random_diagonal");
  if (const auto status = console::answer_command_line(argc, argv, diagonal_help))
    return console::end(*status);
  console::output& out = console::standard_output;

  console::print(out, "Ingrese tama\xF1o de la matriz:");
  std::int32_t size = 0;
  // Each of the three answers that read_int gives is a case; the switch's
  // fourth way, for a value that no answer has, is the compiler's own.
  switch (console::read_int(console::standard_input, size)) {  // GCOVR_EXCL_BR_LINE: above
    case console::answer::given:
      break;
    case console::answer::not_a_number:
      console::complain("el tama\xF1o de la matriz no es un n\xFAmero entero v\xE1lido");
      return console::end(1);
    case console::answer::end_of_input:
      console::complain_input_ran_out("la entrada termin\xF3 sin un tama\xF1o de matriz");
      return console::end(1);
  }

  // Seeded once the size is known, from the time in seconds.
  random_numbers generator{static_cast<std::uint64_t>(std::time(nullptr))};
  console::print_each(out, size, "\n\nD1=",
                      [generator]() mutable noexcept { return cell_value(generator.next()); });
  return console::end();
}
