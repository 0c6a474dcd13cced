// The survey as a straightforward port would write it: std::getline and
// operator>> on std::cin, std::cout flushed after every question. The
// benchmark's yardstick; it handles only well-formed surveys.
#include <climits>
#include <iostream>
#include <string>

int main() {
  int day = 1;
  std::string name;
  std::string sex;
  int weight = 0;
  int choice = 0;
  int lightest_weight = 999999;
  std::string lightest_name;
  do {
    std::cout << "\nDIA #" << day << std::flush;
    ++day;
    do {
      std::cout << "\n\nIngrese su nombre:" << std::flush;
      if (!std::getline(std::cin, name)) return 1;
      std::cout << "\n\nIngrese su sexo(m/f):" << std::flush;
      std::cin >> sex;
      std::cout << "\n\nIngrese su peso:" << std::flush;
      std::cin >> weight;
      if (weight < lightest_weight && sex[0] == 'f') {
        lightest_weight = weight;
        lightest_name = name;
      }
      std::cout << "\n\nDesea ingresar otra persona?\n1:Si\n2:No\n:"
                << std::flush;
      std::cin >> choice;
      std::cin.ignore(INT_MAX, '\n');
    } while (choice == 1);
  } while (day <= 5);
  std::cout << "\nLa mujer con el menor peso fue " << lightest_name
            << ",con un peso de " << lightest_weight << std::flush;
  return 0;
}
