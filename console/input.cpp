#include "input.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace console {
namespace {

// White space as the C locale knows it, by byte value: a table, as the
// reads ask for every byte they skip or take.
constexpr auto white_space = [] {
  std::array<bool, 256> table{};
  for (const unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = true;
  return table;
}();

// Whether `c` is white space.
bool is_space(unsigned char c) { return white_space[c]; }

// Makes `count` unconsumed bytes available if the input holds that many
// before its end and the buffer has room for them; returns how many are.
std::size_t have(input& in, std::size_t count) {
  const std::size_t capacity = in.buffer.size();
  while (in.stop - in.start < count && !in.ended) {
    if (in.stop == capacity) {
      if (in.start == 0) break;  // full of bytes still needed
      std::memmove(in.buffer.data(), in.buffer.data() + in.start,
                   in.stop - in.start);
      in.stop -= in.start;
      in.start = 0;
    }
    const std::size_t got =
        in.fill(in.context, in.buffer.data() + in.stop, capacity - in.stop);
    if (got == 0)
      in.ended = true;
    else
      in.stop += got;
  }
  return in.stop - in.start;
}

// The next unconsumed byte, taking in a new line if need be; -1 at the end.
int peek(input& in) {
  if (in.start == in.stop && have(in, 1) == 0) return -1;
  in.line_open = true;
  return static_cast<unsigned char>(in.buffer[in.start]);
}

// Consumes the byte that `peek` has just returned.
void consume(input& in, int c) {
  ++in.start;
  if (c == '\n') in.line_open = false;
}

// Consumes white space; false when the input ends first.
bool skip_space(input& in) {
  for (;;) {
    if (in.start == in.stop && have(in, 1) == 0) return false;
    const char* const held = in.buffer.data();
    std::size_t at = in.start;
    while (at != in.stop && is_space(static_cast<unsigned char>(held[at])))
      ++at;
    in.start = at;
    if (at != in.stop) {
      in.line_open = true;  // the line of what comes next is taken in
      return true;
    }
    in.line_open = held[at - 1] != '\n';
  }
}

// The buffer is full of one number's sign and digits. They are at most ten
// significant digits after a run of leading zeros (more would be out of
// range), so a buffer of 16 or more holds a run of at least five. The run is
// cut to one zero, which leaves the value and everything after it unchanged;
// a buffer of zeros alone keeps its last two.
// Returns the length of what is left of the number.
std::size_t shorten_zeros(input& in, std::size_t sign, std::size_t length) {
  std::size_t zeros = 0;  // leading zeros, short of the last digit held
  while (sign + zeros + 1 < length && in.buffer[in.start + sign + zeros] == '0')
    ++zeros;
  const char sign_char = in.buffer[in.start];
  in.start += zeros - 1;
  if (sign != 0) in.buffer[in.start] = sign_char;
  return length - (zeros - 1);
}

// A number of `length` bytes (`sign` of them a sign) that came to
// `magnitude`: stores it and consumes it, or leaves all as it was when it
// has no digit.
answer give_number(input& in, std::int32_t& value, std::size_t sign,
                   bool negative, std::uint64_t magnitude,
                   std::size_t length) {
  if (length == sign) return answer::not_a_number;
  value = static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
  in.start += length;
  return answer::given;
}

// The rest of `read_int` for a number that reaches the end of what is
// held, `length` bytes of it so far: more is taken in, digit by digit,
// until something else follows or the input ends.
[[gnu::noinline]] answer read_int_across(input& in, std::int32_t& value,
                                         std::size_t sign, bool negative,
                                         std::uint64_t limit,
                                         std::uint64_t magnitude,
                                         std::size_t length) {
  for (;;) {
    if (in.start + length >= in.stop && have(in, length + 1) <= length) {
      if (in.ended) break;
      length = shorten_zeros(in, sign, length);
      continue;
    }
    const unsigned digit =
        static_cast<unsigned char>(in.buffer[in.start + length]) - 0x30U;
    if (digit > 9) break;
    magnitude = magnitude * 10 + digit;
    if (magnitude > limit) return answer::not_a_number;
    ++length;
  }
  return give_number(in, value, sign, negative, magnitude, length);
}

}  // namespace

void discard_rest_of_line(input& in) {
  while (in.line_open && (in.start != in.stop || have(in, 1) != 0)) {
    const char* first = in.buffer.data() + in.start;
    const auto* line_feed = static_cast<const char*>(
        std::memchr(first, '\n', in.stop - in.start));
    if (line_feed == nullptr) {
      in.start = in.stop;
    } else {
      in.start += static_cast<std::size_t>(line_feed - first) + 1;
      in.line_open = false;
    }
  }
}

answer read_line(input& in, std::span<char> field) {
  if (peek(in) < 0) return answer::end_of_input;
  const std::size_t room = field.size() - 1;
  // Most lines end within what is held: they are stored in one go.
  const char* const line = in.buffer.data() + in.start;
  const auto* const end_of_line = static_cast<const char*>(
      std::memchr(line, '\n', in.stop - in.start));
  if (end_of_line != nullptr) {
    const auto part = static_cast<std::size_t>(end_of_line - line);
    const std::size_t length =
        part != 0 && line[part - 1] == '\r' ? part - 1 : part;
    const std::size_t kept = std::min(length, room);
    std::memcpy(field.data(), line, kept);
    field[kept] = '\0';
    in.start += part + 1;
    in.line_open = false;
    return answer::given;
  }
  // Otherwise it is taken in a block at a time.
  std::size_t kept = 0;    // bytes stored in `field`
  std::size_t length = 0;  // bytes of the line before its line feed
  bool carriage_return = false;
  while (in.start != in.stop || have(in, 1) != 0) {
    const char* first = in.buffer.data() + in.start;
    const std::size_t held = in.stop - in.start;
    const auto* line_feed =
        static_cast<const char*>(std::memchr(first, '\n', held));
    const std::size_t part =
        line_feed == nullptr ? held : static_cast<std::size_t>(line_feed - first);
    const std::size_t taken = std::min(part, room - kept);
    std::memcpy(field.data() + kept, first, taken);
    kept += taken;
    if (part != 0) carriage_return = first[part - 1] == '\r';
    length += part;
    in.start += part;
    if (line_feed != nullptr) {
      consume(in, '\n');
      break;
    }
  }
  if (carriage_return && length <= room) --kept;
  field[kept] = '\0';
  return answer::given;
}

answer read_word(input& in, std::span<char> field) {
  if (!skip_space(in)) return answer::end_of_input;
  const std::size_t room = field.size() - 1;
  std::size_t kept = 0;
  while (in.start != in.stop || have(in, 1) != 0) {
    const char* const held = in.buffer.data();
    std::size_t at = in.start;
    // Words are short, and mostly cut to one character: byte by byte.
    for (; at != in.stop && !is_space(static_cast<unsigned char>(held[at]));
         ++at) {
      if (kept != room) field[kept++] = held[at];
    }
    in.start = at;
    if (at != in.stop) break;
  }
  field[kept] = '\0';
  return answer::given;
}

answer read_int(input& in, std::int32_t& value) {
  if (!skip_space(in)) return answer::end_of_input;
  // Most numbers end within what is held: they are converted right there,
  // in 64 bits, where one more digit cannot overflow what is out of range.
  const char* const held = in.buffer.data() + in.start;
  const std::size_t count = in.stop - in.start;
  const bool negative = held[0] == '-';
  const std::size_t sign = (negative || held[0] == '+') ? 1 : 0;
  const std::uint64_t limit = negative ? 0x80000000U : 0x7FFFFFFFU;
  std::uint64_t magnitude = 0;
  std::size_t length = sign;  // bytes of the number looked at so far
  for (; length != count; ++length) {
    const unsigned digit = static_cast<unsigned char>(held[length]) - 0x30U;
    if (digit > 9) break;
    magnitude = magnitude * 10 + digit;
    if (magnitude > limit) return answer::not_a_number;
  }
  if (length == count && !in.ended)
    return read_int_across(in, value, sign, negative, limit, magnitude,
                           length);
  return give_number(in, value, sign, negative, magnitude, length);
}

}  // namespace console
