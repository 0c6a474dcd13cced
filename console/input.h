// Reading answers the way a terminal delivers them: a line at a time.
//
// Bytes may arrive in blocks of any size, but the reads below behave as if
// input were taken in one line (through its line feed) at a time, and the
// next line only once everything of the previous one has been consumed.
// Unread input is what is left of the line taken in last.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace console {

// What became of a read.
enum class answer : std::uint8_t {
  given,         // the answer was read and stored
  not_a_number,  // no integer converts; its text stays unread
  end_of_input,  // the input ran out before the answer began
};

// Fetches up to `room` more bytes into `into`; returns how many, 0 at the
// end of the input, or -1 when it cannot be read.
using fill_function = std::ptrdiff_t (*)(void* context, char* into,
                                         std::size_t room);

// Whether more input may come, and if not, why.
enum class input_state : std::uint8_t {
  open,    // `fill` may give more
  ended,   // `fill` gave the end of the input: what is held is still read
  failed,  // `fill` could not read on: likewise, as at the end
};

// The least room an input buffer needs: a number's sign, one zero for all
// its leading ones, ten digits and the byte after them, with room to spare.
constexpr std::size_t input_buffer_minimum = 16;

// A source of answers and the part of it taken in but not yet read.
struct input {
  fill_function fill = nullptr;   // where the bytes come from
  void* context = nullptr;        // handed to `fill` on every call
  std::span<char> buffer;         // room for the bytes held
                                  // (input_buffer_minimum or more)
  char* next = nullptr;           // the first byte held and not yet
                                  // consumed (null before the first fill)
  char* end = nullptr;            // one past the last byte held
  input_state state = input_state::open;  // whether `fill` may give more
  bool line_open = false;         // a line is taken in, its line feed unread
  bool in_utf8 = false;           // its text is UTF-8: a line cut short
                                  // keeps whole characters
};

// What each byte is to the reads: white space, as the C locale knows it,
// or a decimal digit; one look-up answers either question.
enum byte_kind : std::uint8_t { other_byte = 0, space_byte = 1, digit_byte = 2 };
inline constexpr std::array<std::uint8_t, 256> byte_kinds = [] {
  std::array<std::uint8_t, 256> kinds{};
  for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'})
    kinds[static_cast<unsigned char>(c)] = space_byte;
  for (char c = '0'; c <= '9'; ++c) kinds[static_cast<unsigned char>(c)] = digit_byte;
  return kinds;
}();
inline bool is_space(char c) { return byte_kinds[static_cast<unsigned char>(c)] == space_byte; }
inline bool is_digit(char c) { return byte_kinds[static_cast<unsigned char>(c)] == digit_byte; }

// The reads. Most answers are held whole among the bytes taken in, and are
// read there, inline; where the held bytes do not settle an answer, the
// read is made over the input as it comes (the reads "taking_in", out of
// line), which gives the same answer. A survey's person costs 247
// instructions so, where every read out of line cost 693
// (bench/RESULTS.md).

// Drops what is left of the line taken in last, through its line feed;
// nothing when that line has been consumed whole.
void discard_unread_taking_in(input& in);
inline void discard_unread(input& in) {
  if (!in.line_open) return;
  if (in.next != in.end && *in.next == '\n') {
    ++in.next;
    in.line_open = false;
    return;
  }
  discard_unread_taking_in(in);
}

// Reads the rest of a line into `field` as a NUL-terminated text, without its
// line feed or a carriage return just before it. What does not fit is
// consumed and dropped; where the input is UTF-8 (`in_utf8`), a character
// that does not fit whole is dropped whole, and elsewhere each byte is a
// character of its own. A field with no room even for the zero keeps
// nothing. A last line without a line feed still counts.
answer read_line_taking_in(input& in, std::span<char> field);
answer read_held_line(input& in, std::span<char> field, const char* line_feed);
inline answer read_line(input& in, std::span<char> field) {
  const char* const first = in.next;
  const auto held = static_cast<std::size_t>(in.end - first);
  const auto* const line_feed =
      static_cast<const char*>(held != 0 ? std::memchr(first, '\n', held) : nullptr);
  if (line_feed == nullptr) return read_line_taking_in(in, field);
  // Held through its line feed, fits whole, and ends in no CR.
  const auto length = static_cast<std::size_t>(line_feed - first);
  if (length >= field.size() || (length != 0 && line_feed[-1] == '\r'))
    return read_held_line(in, field, line_feed);
  // A short line is moved in one piece of 16 bytes, where both the buffer
  // and the field have them: what follows it in the field is past its end.
  constexpr std::size_t piece = 16;
  if (length < piece && field.size() >= piece &&
      in.buffer.data() + in.buffer.size() - first >= std::ptrdiff_t{piece})
    std::memcpy(field.data(), first, piece);
  else
    std::memcpy(field.data(), first, length);
  field[length] = '\0';
  in.next += length + 1;
  in.line_open = false;
  return answer::given;
}

// Skips white space, then consumes a whole word and keeps as much of its
// start as fits in `field`, NUL-terminated (as read_line does). The white space
// after it stays.
answer read_word_taking_in(input& in, std::span<char> field);
inline answer read_word(input& in, std::span<char> field) {
  char* at = in.next;
  while (at != in.end && is_space(*at)) ++at;
  if (at == in.end || field.empty()) return read_word_taking_in(in, field);
  // Held through the white space after it.
  std::size_t kept = 0;
  for (; at != in.end && !is_space(*at); ++at) {
    if (kept != field.size() - 1) field[kept++] = *at;
  }
  if (at == in.end) return read_word_taking_in(in, field);
  field[kept] = '\0';
  in.next = at;
  in.line_open = true;
  return answer::given;
}

// Skips white space and converts an optionally signed decimal integer in
// the range of `value`. When nothing converts, `value` is left alone and the
// text stays unread from its first character that is not white space, but
// for a run of leading zeros, which is held as one zero.
answer read_int_taking_in(input& in, std::int32_t& value);
inline answer read_int(input& in, std::int32_t& value) {
  char* at = in.next;
  while (at != in.end && is_space(*at)) ++at;
  // Up to nine digits, neither signed nor led by a zero, and the byte after
  // them held: converted with no room to go out of range.
  if (at == in.end || *at < '1' || *at > '9') return read_int_taking_in(in, value);
  const char* const digits = at;
  std::uint32_t number = 0;
  do {
    number = number * 10 + static_cast<std::uint32_t>(*at - '0');
    ++at;
  } while (at != in.end && is_digit(*at));
  if (at == in.end || at - digits > 9) return read_int_taking_in(in, value);
  value = static_cast<std::int32_t>(number);
  in.next = at;
  in.line_open = true;
  return answer::given;
}

}  // namespace console
