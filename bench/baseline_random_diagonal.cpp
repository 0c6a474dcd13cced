// The diagonal as a straightforward port would write it: scanf for the
// size, the C library's rand, and printf for every value. The benchmark's
// yardstick.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

int main() {
  std::printf("Ingrese tama\xF1o de la matriz:");
  int size = 0;
  if (std::scanf("%d", &size) != 1 || size < 0) return 1;
  std::vector<int> diagonal(static_cast<std::size_t>(size));
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  for (int& value : diagonal) value = std::rand() % 80 + 20;
  for (const int value : diagonal) std::printf("\n\nD1=%d", value);
  return 0;
}
