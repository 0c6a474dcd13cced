#include "input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace console {
namespace {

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

// Bytes held and not yet consumed.
std::size_t held(const input& in) {
  return static_cast<std::size_t>(in.end - in.next);
}

// Holds at least `count` unread bytes (no more than the buffer's size),
// unless the input ends first; returns how many are held.
std::size_t have(input& in, std::size_t count) {
  while (held(in) < count && in.state == input_state::open) {
    char* const first = in.buffer.data();
    const char* const room_end = first + in.buffer.size();
    if (in.next == in.end) {  // nothing held: fill from the start
      in.next = in.end = first;
    } else if (in.end == room_end) {  // make room: move what is held down
      const std::size_t count_held = held(in);
      std::memmove(first, in.next, count_held);
      in.next = first;
      in.end = first + count_held;
    }
    const std::ptrdiff_t got =
        in.fill(in.context, in.end, static_cast<std::size_t>(room_end - in.end));
    if (got > 0)
      in.end += got;
    else
      in.state = got == 0 ? input_state::ended : input_state::failed;
  }
  return held(in);
}

// Consumes the next `count` bytes held; a line feed among them ends its line.
void consume(input& in, std::size_t count) {
  in.next += count;
  in.line_open = in.next[-1] != '\n';
}

// The held bytes up to and including the next line feed, or all of them
// when none is held: how many, and whether the line feed is among them.
struct held_line_part {
  std::size_t length;  // bytes, with the line feed if there is one
  bool ends_line;      // whether the last of them is the line feed
};
held_line_part next_line_part(const input& in) {
  const void* const line_feed = std::memchr(in.next, '\n', held(in));
  if (line_feed == nullptr) return {held(in), false};
  return {static_cast<std::size_t>(static_cast<const char*>(line_feed) - in.next) + 1,
          true};
}

// Consumes white space; false when the input ends first. What follows it
// is taken in: its line is open.
bool skip_space(input& in) {
  while (have(in, 1) != 0) {
    char* at = in.next;
    while (at != in.end && is_space(*at)) ++at;
    if (at != in.end) {
      in.next = at;
      in.line_open = true;
      return true;
    }
    consume(in, held(in));
  }
  return false;
}

// Ends a line read into `field`: `kept` of its `length` bytes stored, the
// last of them a CR where `carriage_return`, and `dropped` the first byte
// not kept (-1 for none).
void end_line(const input& in, std::span<char> field, std::size_t kept,
              std::size_t length, bool carriage_return, int dropped) {
  // A CR stored just before the line feed is the line end of a file
  // written on Windows, not part of the answer.
  if (carriage_return && length <= room_in(field)) --kept;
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
}

}  // namespace

void discard_unread_taking_in(input& in) {
  while (in.line_open && have(in, 1) != 0)
    consume(in, next_line_part(in).length);
}

answer read_held_line(input& in, std::span<char> field, const char* line_feed) {
  const char* const first = in.next;
  const auto length = static_cast<std::size_t>(line_feed - first);
  const std::size_t kept = std::min(length, room_in(field));
  if (kept != 0) std::memcpy(field.data(), first, kept);
  in.next += length + 1;
  in.line_open = false;
  end_line(in, field, kept, length, length != 0 && line_feed[-1] == '\r',
           kept != length ? static_cast<unsigned char>(first[kept]) : -1);
  return answer::given;
}

answer read_line_taking_in(input& in, std::span<char> field) {
  if (have(in, 1) == 0) return answer::end_of_input;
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
    const char* const first = in.next;
    const std::size_t taken = std::min(text, room - kept);
    if (taken != 0) std::memcpy(field.data() + kept, first, taken);
    if (taken != text && dropped < 0)
      dropped = static_cast<unsigned char>(first[taken]);
    kept += taken;
    if (text != 0) carriage_return = first[text - 1] == '\r';
    length += text;
    consume(in, part.length);
  }
  end_line(in, field, kept, length, carriage_return, dropped);
  return answer::given;
}

answer read_word_taking_in(input& in, std::span<char> field) {
  if (!skip_space(in)) return answer::end_of_input;
  const std::size_t room = room_in(field);
  std::size_t kept = 0;
  do {
    char* at = in.next;
    for (; at != in.end && !is_space(*at); ++at) {
      if (kept != room) field[kept++] = *at;
    }
    in.next = at;  // no line feed among them: the line stays open
    if (at != in.end) break;
  } while (have(in, 1) != 0);
  end_text(field, kept);
  return answer::given;
}

answer read_int_taking_in(input& in, std::int32_t& value) {
  if (!skip_space(in)) return answer::end_of_input;
  // The number is looked at where it is held, and consumed only once it
  // converts; more is taken in as needed.
  const auto byte_at = [&in](std::size_t offset) {
    if (have(in, offset + 1) <= offset) return -1;
    return static_cast<int>(static_cast<unsigned char>(in.next[offset]));
  };
  const int first = byte_at(0);
  const std::size_t sign = first == '-' || first == '+' ? 1 : 0;
  // Leading zeros change nothing: all but one are dropped, the sign moved
  // up over them, so that a number of any length is held in a few bytes.
  while (byte_at(sign) == '0' && byte_at(sign + 1) == '0') {
    if (sign != 0) in.next[1] = in.next[0];
    ++in.next;
  }
  // Past one zero and eleven more digits, a number is out of range, however
  // long it goes on: it is not taken in further. Twelve digits fit in 64
  // bits.
  constexpr std::size_t most_digits = 12;
  std::int64_t magnitude = 0;
  std::size_t length = sign;  // bytes of the number so far
  for (int c = 0; length - sign < most_digits && (c = byte_at(length)) >= 0 &&
                  is_digit(static_cast<char>(c));
       ++length)
    magnitude = magnitude * 10 + (c - '0');
  if (length == sign) return answer::not_a_number;
  const std::int64_t converted = first == '-' ? -magnitude : magnitude;
  if (converted < INT32_MIN || converted > INT32_MAX) return answer::not_a_number;
  value = static_cast<std::int32_t>(converted);
  in.next += length;  // no line feed among them: the line stays open
  return answer::given;
}

}  // namespace console
