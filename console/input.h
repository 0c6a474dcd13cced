// Reading answers the way a terminal delivers them: a line at a time.
//
// Bytes may arrive in blocks of any size, but the reads below behave as if
// input were taken in one line (through its line feed) at a time, and the
// next line only once everything of the previous one has been consumed.
// Unread input is what is left of the line taken in last.
#pragma once

#include <cstddef>
#include <cstdint>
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
  std::size_t start = 0;          // first byte in `buffer` not yet consumed
  std::size_t stop = 0;           // one past the last byte held in `buffer`
  input_state state = input_state::open;  // whether `fill` may give more
  bool line_open = false;         // a line is taken in, its line feed unread
  bool in_utf8 = false;           // its text is UTF-8: a line cut short
                                  // keeps whole characters
};

// Drops what is left of the line taken in last, through its line feed;
// nothing when that line has been consumed whole.
void discard_unread(input& in);

// Reads the rest of a line into `field` as a NUL-terminated text, without its
// line feed or a carriage return just before it. What does not fit is
// consumed and dropped; where the input is UTF-8 (`in_utf8`), a character
// that does not fit whole is dropped whole, and elsewhere each byte is a
// character of its own. A field with no room even for the zero keeps
// nothing. A
// last line without a line feed still counts.
answer read_line(input& in, std::span<char> field);

// Skips white space, then consumes a whole word and keeps as much of its
// start as fits in `field`, NUL-terminated (as read_line does). The white space
// after it stays.
answer read_word(input& in, std::span<char> field);

// Skips white space and converts an optionally signed decimal integer in
// the range of `value`. When nothing converts, `value` is left alone and the
// text stays unread from its first character that is not white space, but
// for a run of leading zeros, which is held as one zero.
answer read_int(input& in, std::int32_t& value);

}  // namespace console
