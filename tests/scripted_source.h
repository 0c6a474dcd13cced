// A scripted source for the console layer's reads, as the reads' tests and
// fuzzer feed them: the input handed out a line at a time, as a terminal
// delivers it, or in blocks of any size, as pipes and files do.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace testing_support {

// The input and how much of it has been handed out.
struct script {
  std::string_view text;  // everything the source holds
  std::size_t block;      // bytes per fill, 0 for a line per fill
  std::size_t given = 0;  // bytes handed out so far
  int fills = 0;          // fills that handed out bytes
  int ends = 0;           // fills that reported the end
};

// The input's fill function (console::fill_function) over a `script`.
inline std::ptrdiff_t fill_from_script(void* context, char* into,
                                       std::size_t room) {
  auto& source = *static_cast<script*>(context);
  std::size_t count = source.text.size() - source.given;
  if (source.block == 0) {
    const std::size_t line_feed = source.text.find('\n', source.given);
    if (line_feed != std::string_view::npos)
      count = line_feed + 1 - source.given;
  } else {
    count = std::min(count, source.block);
  }
  count = std::min(count, room);
  if (count == 0) {
    ++source.ends;
    return 0;
  }
  std::memcpy(into, source.text.data() + source.given, count);
  source.given += count;
  ++source.fills;
  return static_cast<std::ptrdiff_t>(count);
}

}  // namespace testing_support
