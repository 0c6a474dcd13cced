// Writes the fuzzers' first inputs: the answers of every scripted survey,
// and a few matrix sizes, one file each, into <folder>/lightest_woman/ and
// <folder>/random_diagonal/.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "survey_fixtures.h"

namespace {

// Writes `text` as the file `name` in `folder`; false when it cannot.
bool write_seed(const std::filesystem::path& folder, int name,
                const std::string& text) {
  std::ofstream file(folder / std::to_string(name), std::ios::binary);
  file << text;
  return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_seeds <folder>\n", stderr);
    return 2;
  }
  const std::filesystem::path survey_seeds =
      std::filesystem::path(argv[1]) / "lightest_woman";
  const std::filesystem::path size_seeds =
      std::filesystem::path(argv[1]) / "random_diagonal";
  std::filesystem::create_directories(survey_seeds);
  std::filesystem::create_directories(size_seeds);
  bool written = true;
  int name = 0;
  for (const auto& survey : survey::complete_surveys)
    written = write_seed(survey_seeds, ++name, survey.answers) && written;
  for (const auto& survey : survey::cut_surveys)
    written = write_seed(survey_seeds, ++name, survey.answers) && written;
  name = 0;
  for (const char* size : {"4\n", "1", "0\n", "-5\n", "abc\n", "2147483648\n",
                           "  +0007 \r\n"})
    written = write_seed(size_seeds, ++name, size) && written;
  if (!written) std::fputs("write_seeds: a seed could not be written\n", stderr);
  return written ? 0 : 1;
}
