#include "input.h"

#include <algorithm>
#include <cstring>

namespace console {
namespace {

// White space as the C locale knows it.
bool is_space(int c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Makes `count` unconsumed bytes available if the input holds that many
// before its end and the buffer has room for them; returns how many are.
std::size_t have(input& in, std::size_t count) {
  while (in.stop - in.start < count && !in.ended) {
    if (in.buffer.empty()) in.buffer.resize(in.capacity);
    if (in.stop == in.capacity) {
      if (in.start == 0) break;  // full of bytes still needed
      std::memmove(in.buffer.data(), in.buffer.data() + in.start,
                   in.stop - in.start);
      in.stop -= in.start;
      in.start = 0;
    }
    const std::size_t got =
        in.fill(in.context, in.buffer.data() + in.stop, in.capacity - in.stop);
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
    const int c = peek(in);
    if (c < 0) return false;
    if (!is_space(c)) return true;
    consume(in, c);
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

}  // namespace

void discard_pending(input& in) {
  while (in.line_open && have(in, 1) != 0) {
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
  std::size_t kept = 0;    // bytes stored in `field`
  std::size_t length = 0;  // bytes of the line before its line feed
  bool carriage_return = false;
  while (have(in, 1) != 0) {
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
  while (have(in, 1) != 0) {
    const char* first = in.buffer.data() + in.start;
    const std::size_t held = in.stop - in.start;
    std::size_t part = 0;
    while (part < held && !is_space(static_cast<unsigned char>(first[part])))
      ++part;
    const std::size_t taken = std::min(part, room - kept);
    std::memcpy(field.data() + kept, first, taken);
    kept += taken;
    in.start += part;
    if (part < held) break;
  }
  field[kept] = '\0';
  return answer::given;
}

answer read_int(input& in, std::int32_t& value) {
  if (!skip_space(in)) return answer::end_of_input;
  const char first = in.buffer[in.start];
  const bool negative = first == '-';
  const std::size_t sign = (negative || first == '+') ? 1 : 0;
  const std::uint32_t limit = negative ? 0x80000000U : 0x7FFFFFFFU;
  std::uint32_t magnitude = 0;
  std::size_t length = sign;  // bytes looked at so far
  for (;;) {
    if (in.start + length >= in.stop && have(in, length + 1) <= length) {
      if (in.ended) break;
      length = shorten_zeros(in, sign, length);
      continue;
    }
    const int c = static_cast<unsigned char>(in.buffer[in.start + length]);
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<std::uint32_t>(c - '0');
    if (magnitude > (limit - digit) / 10) return answer::not_a_number;
    magnitude = magnitude * 10 + digit;
    ++length;
  }
  if (length == sign) return answer::not_a_number;
  value = static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
  in.start += length;
  return answer::given;
}

}  // namespace console
