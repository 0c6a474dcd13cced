// Readable names for the cases of parameterized tests.
#pragma once

#include <cctype>
#include <string>

namespace testing_support {

// `what` made into a test name: letters and digits, words joined by _.
inline std::string test_name(const char* what) {
  std::string name;
  for (const char* c = what; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c)) != 0)
      name += *c;
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// Names each case of a table after its `what`.
struct by_what {
  template <class Info>
  std::string operator()(const Info& info) const {
    return test_name(info.param.what);
  }
};

}  // namespace testing_support
