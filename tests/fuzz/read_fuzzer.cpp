// libFuzzer target over the console layer's reads.
//
// The first byte, modulo 33, says how many of the bytes after it are reads
// to make (up to 32), each picked by its two lowest bits; the rest is the
// input. The reads run over that input as a terminal delivers it (a line at
// a time), in blocks of one byte, and all at once, through the smallest buffer allowed and a large one.
// Every read must stay within its field and the buffer, make progress or
// report the end, and give the same answers however the input arrives.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "input.h"
#include "scripted_source.h"

namespace {

using console::answer;

using testing_support::script;

// Stops the run when `held` is false: libFuzzer reports the input.
void require(bool held) {
  if (!held) std::abort();
}

// Makes the reads `operations` asks for and writes down what they gave.
std::string transcript(std::string_view operations, std::string_view text,
                       std::size_t block, std::size_t capacity) {
  script from{text, block};
  std::vector<char> room(capacity);
  console::input in{.fill = testing_support::fill_from_script, .context = &from,
                    .buffer = room};
  std::string said;
  std::int32_t value = 0;
  for (const char operation : operations) {
    std::array<char, 17> line;  // as long as a short line's one move
    std::array<char, 2> word;
    line.fill('\x7F');  // a zero must end what is stored
    word.fill('\x7F');
    const std::size_t before = from.given - static_cast<std::size_t>(in.end - in.next);
    const bool was_ended =
        in.state != console::input_state::open && in.next == in.end;
    answer got = answer::given;
    switch (operation & 3) {
      case 0:
        got = console::read_line(in, line);
        if (got == answer::given) {
          require(std::memchr(line.data(), 0, line.size()) != nullptr);
          said.append(line.data()) += '\n';
        }
        break;
      case 1:
        got = console::read_word(in, word);
        if (got == answer::given) {
          require(word[1] == '\0');
          said.append(word.data());
        }
        break;
      case 2:
        got = console::read_int(in, value);
        said += std::to_string(value);
        if (got == answer::not_a_number) said += '!';
        break;
      case 3:
        console::discard_unread(in);
        said += '|';
        continue;
    }
    require(in.next <= in.end && in.end <= room.data() + capacity);
    require(from.ends <= 1);  // asked again after the end: a loop
    // A given answer consumed something; after the end, nothing is given.
    const std::size_t consumed = from.given - static_cast<std::size_t>(in.end - in.next);
    if (got == answer::given) require(consumed > before);
    if (was_ended) require(got == answer::end_of_input);
    said += got == answer::end_of_input ? '$' : ' ';
  }
  return said;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::size_t reads = std::min<std::size_t>(data[0] % 33, size - 1);
  std::string operations;
  for (std::size_t i = 0; i < reads; ++i)
    operations += static_cast<char>(data[1 + i]);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1 + reads,
                              size - 1 - reads);
  for (const std::size_t capacity : {std::size_t{16}, std::size_t{65536}}) {
    const std::string by_line = transcript(operations, text, 0, capacity);
    require(transcript(operations, text, 1, capacity) == by_line);
    require(transcript(operations, text, text.size() + 1, capacity) ==
            by_line);
  }
  return 0;
}
