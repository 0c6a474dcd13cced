// The texts of the two dialogues, to build expected transcripts from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace survey {

inline const std::string name_question = "\n\nIngrese su nombre:";
inline const std::string sex_question = "\n\nIngrese su sexo(m/f):";
inline const std::string weight_question = "\n\nIngrese su peso:";
inline const std::string more_question =
    "\n\nDesea ingresar otra persona?\n1:Si\n2:No\n:";
inline const std::string pause_prompt =
    "\nPresione una tecla para continuar . . . ";
inline const std::string size_question = "Ingrese tama\xF1o de la matriz:";

// The header of day `day`.
inline std::string day_header(int day) {
  return "\nDIA #" + std::to_string(day);
}

// All four questions asked of one person.
inline std::string person() {
  return name_question + sex_question + weight_question + more_question;
}

// The report line.
inline std::string report(const std::string& name, std::int64_t weight) {
  return "\nLa mujer con el menor peso fue " + name + ",con un peso de " +
         std::to_string(weight);
}

// A whole survey's questions, with `people[d]` people on day d + 1.
inline std::string questions(const std::vector<int>& people) {
  std::string text;
  for (std::size_t day = 0; day < people.size(); ++day) {
    text += day_header(static_cast<int>(day) + 1);
    for (int i = 0; i < people[day]; ++i) text += person();
  }
  return text;
}

// The answers of one man who ends his day: fills days that don't matter.
inline const std::string quiet_day = "Nadie\nm\n1\n2\n";

// `count` days of `quiet_day`.
inline std::string quiet_days(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += quiet_day;
  return text;
}

}  // namespace survey
