// random_diagonal: fills the diagonal of a square matrix with random numbers
// from 20 to 99 and prints them.
//
// Only the diagonal of the matrix is ever set or read, so only the diagonal
// is held: memory grows with the size, not with its square.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "console.h"
#include "random_numbers.h"

int main() {
  console::begin("random_diagonal");

  console::print("Ingrese tama\xF1o de la matriz:");
  std::int32_t size = 0;
  switch (console::read_int(size)) {
    case console::answer::given:
      break;
    case console::answer::not_a_number:
      console::complain("el tamano de la matriz no es un numero entero valido");
      return console::end(1);
    case console::answer::end_of_input:
      console::complain("la entrada termino sin un tamano de matriz");
      return console::end(1);
  }
  const std::size_t count = size > 0 ? static_cast<std::size_t>(size) : 0;

  // The matrix, held as its diagonal: cell i is row i, column i.
  // Its size in bytes may not even be counted where words are 32 bits.
  std::int32_t* diagonal = nullptr;
  if (count != 0) {
    if (count <= PTRDIFF_MAX / sizeof(std::int32_t))
      diagonal = static_cast<std::int32_t*>(
          std::malloc(count * sizeof(std::int32_t)));
    if (diagonal == nullptr) {
      console::complain("no hay memoria para una matriz de ese tamano");
      return console::end(1);
    }
  }

  random_numbers generator{static_cast<std::uint64_t>(std::time(nullptr))};
  for (std::size_t i = 0; i < count; ++i)
    diagonal[i] = static_cast<std::int32_t>(generator.next() % 80) + 20;

  for (std::size_t i = 0; i < count; ++i)
    console::print("\n\nD1=", diagonal[i]);

  std::free(diagonal);
  return console::end();
}
