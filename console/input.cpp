#include "input.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace console {
namespace {

// Whether `c` is white space, as the C locale knows it.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether `c` is a decimal digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Bytes of text that `field` keeps, before its terminating NUL.
std::size_t room_in(std::span<char> field) {
  return field.empty() ? 0 : field.size() - 1;
}

// Ends the text kept in `field` after `kept` bytes, where it has room.
void end_text(std::span<char> field, std::size_t kept) {
  if (!field.empty()) field[kept] = '\0';
}

// Whether `byte` continues a UTF-8 character.
bool is_continuation(int byte) { return byte >= 0x80 && byte <= 0xBF; }

// Holds at least `count` unread bytes (no more than the buffer's size),
// unless the input ends first; returns how many are held.
std::size_t have(input& in, std::size_t count) {
  while (in.stop - in.start < count && in.state == input_state::open) {
    if (in.stop == in.buffer.size()) {  // make room: move what is held down
      std::memmove(in.buffer.data(), in.buffer.data() + in.start,
                   in.stop - in.start);
      in.stop -= in.start;
      in.start = 0;
    }
    const std::ptrdiff_t got = in.fill(in.context, in.buffer.data() + in.stop,
                                       in.buffer.size() - in.stop);
    if (got > 0)
      in.stop += static_cast<std::size_t>(got);
    else
      in.state = got == 0 ? input_state::ended : input_state::failed;
  }
  return in.stop - in.start;
}

// The unread byte `offset` places ahead, taking in more of its line if
// need be; -1 when the input ends before it.
int peek(input& in, std::size_t offset = 0) {
  const bool available =
      in.stop - in.start > offset || have(in, offset + 1) > offset;
  if (!available) return -1;
  return static_cast<unsigned char>(in.buffer[in.start + offset]);
}

// Consumes the next `count` bytes held; a line feed among them ends its line.
void consume(input& in, std::size_t count) {
  in.start += count;
  in.line_open = in.buffer[in.start - 1] != '\n';
}

// The held bytes up to and including the next line feed, or all of them
// when none is held: how many, and whether the line feed is among them.
struct held_line_part {
  std::size_t length;  // bytes, with the line feed if there is one
  bool ends_line;      // whether the last of them is the line feed
};
held_line_part next_line_part(const input& in) {
  const char* const first = in.buffer.data() + in.start;
  const std::size_t held = in.stop - in.start;
  const void* const line_feed = std::memchr(first, '\n', held);
  if (line_feed == nullptr) return {held, false};
  return {static_cast<std::size_t>(static_cast<const char*>(line_feed) - first) + 1,
          true};
}

// Consumes white space; false when the input ends first. What follows it
// is taken in: its line is open.
bool skip_space(input& in) {
  for (int c = peek(in); c >= 0; c = peek(in)) {
    if (!is_space(c)) {
      in.line_open = true;
      return true;
    }
    consume(in, 1);
  }
  return false;
}

}  // namespace

void discard_unread(input& in) {
  while (in.line_open && have(in, 1) != 0)
    consume(in, next_line_part(in).length);
}

answer read_line(input& in, std::span<char> field) {
  if (peek(in) < 0) return answer::end_of_input;
  in.line_open = true;
  const std::size_t room = room_in(field);
  std::size_t length = 0;  // bytes of the line so far, line feed excluded
  std::size_t kept = 0;    // of them, those stored in `field`
  bool carriage_return = false;  // whether the last of them is CR
  int dropped = -1;              // the first of them not kept, if any
  for (bool ended = false; !ended && have(in, 1) != 0;) {
    const held_line_part part = next_line_part(in);
    ended = part.ends_line;
    const std::size_t text = part.length - (ended ? 1 : 0);
    const char* const first = in.buffer.data() + in.start;
    const std::size_t taken = std::min(text, room - kept);
    if (taken != 0) std::memcpy(field.data() + kept, first, taken);
    if (taken != text && dropped < 0)
      dropped = static_cast<unsigned char>(first[taken]);
    kept += taken;
    if (text != 0) carriage_return = first[text - 1] == '\r';
    length += text;
    consume(in, part.length);
  }
  // A CR stored just before the line feed is the line end of a file
  // written on Windows, not part of the answer.
  if (carriage_return && length <= room) --kept;
  // A line of UTF-8 cut inside a character (its lead byte among the last
  // three kept, its continuation bytes running on past the cut) is cut
  // before it instead, so that no answer ends in half a character.
  if (in.in_utf8 && is_continuation(dropped)) {
    for (std::size_t back = 1; back <= 3 && back <= kept; ++back) {
      const auto byte = static_cast<unsigned char>(field[kept - back]);
      if (is_continuation(byte)) continue;
      if (byte >= 0xC0 && byte <= 0xF7) kept -= back;
      break;
    }
  }
  end_text(field, kept);
  return answer::given;
}

answer read_word(input& in, std::span<char> field) {
  if (!skip_space(in)) return answer::end_of_input;
  const std::size_t room = room_in(field);
  std::size_t kept = 0;
  for (int c = peek(in); c >= 0 && !is_space(c); c = peek(in)) {
    if (kept != room) field[kept++] = static_cast<char>(c);
    consume(in, 1);
  }
  end_text(field, kept);
  return answer::given;
}

answer read_int(input& in, std::int32_t& value) {
  if (!skip_space(in)) return answer::end_of_input;
  const int first = peek(in);
  const std::size_t sign = first == '-' || first == '+' ? 1 : 0;
  // Leading zeros change nothing: all but one are dropped, the sign moved
  // up over them, so that a number of any length is held in a few bytes.
  while (peek(in, sign) == '0' && peek(in, sign + 1) == '0') {
    if (sign != 0) in.buffer[in.start + 1] = in.buffer[in.start];
    ++in.start;
  }
  // Past one zero and ten more digits, a number is out of range, however
  // long it goes on: it is not taken in further.
  constexpr std::size_t digits_in_range = 11;
  std::size_t length = sign;  // bytes of the number so far
  while (length - sign <= digits_in_range && is_digit(peek(in, length))) ++length;
  if (length == sign) return answer::not_a_number;
  // from_chars takes a minus sign, not a plus; out of range, it fails.
  const char* const number = in.buffer.data() + in.start;
  if (std::from_chars(number + (first == '+' ? 1 : 0), number + length, value).ec !=
      std::errc{})
    return answer::not_a_number;
  consume(in, length);
  return answer::given;
}

}  // namespace console
