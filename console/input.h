// Reading answers the way a terminal delivers them: a line at a time.
//
// Bytes may arrive in blocks of any size, but the reads below behave as if
// input were taken in one line (through its line feed) at a time, and the
// next line only once everything of the previous one has been consumed.
// Unread input is what is left of the line taken in last.
#pragma once

#include <algorithm>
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
using fill_function = std::ptrdiff_t (*)(void* context, char* into, std::size_t room);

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
  std::span<char> buffer;         // room for the bytes held (input_buffer_minimum or more)
  char* next = nullptr;           // the first byte held, not yet consumed (null before a fill)
  char* end = nullptr;            // one past the last byte held
  input_state state = input_state::open;  // whether `fill` may give more
  bool line_open = false;         // a line is taken in, its line feed unread
  bool in_utf8 = false;           // its text is UTF-8: a line cut short keeps whole characters
};

namespace detail {

// Whether a byte is white space, as the C locale knows it: one look-up.
inline constexpr std::array<bool, 256> space_bytes = [] {
  std::array<bool, 256> spaces{};
  for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'})
    spaces[static_cast<unsigned char>(c)] = true;
  return spaces;
}();
inline bool is_space(char c) { return space_bytes[static_cast<unsigned char>(c)]; }

// Takes more input in after the bytes held (moved to the buffer's start
// where it is full; none held, it fills from there) until `count` are held
// or the input ends; returns whether `count` are held.
bool fill_to(input& in, std::size_t count);

// The two ways a read consumes the held bytes before `at`: within their
// line, which stays open; or through its line feed, the last of them.
inline void consume_within_line(input& in, char* at) { in.next = at; in.line_open = true; }
inline void consume_through_line_feed(input& in, char* at) { in.next = at; in.line_open = false; }

// The scans, each over the held bytes from `at` to `end`. The first byte
// that is not white space, or `end`:
inline char* first_not_space(char* at, const char* end) {
  while (at != end && is_space(*at)) ++at;
  return at;
}

// The first line feed, or null; most often the first byte (what is left of
// a line after an answer), looked at before memchr is called:
inline char* find_line_feed(char* at, const char* end) {
  if (at == end) return nullptr;
  if (*at == '\n') return at;
  return static_cast<char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
}

// The first byte that is not a decimal digit, or `end`, the digits before
// it added to `magnitude` (which wraps past 19 of them):
inline const char* scan_digits(const char* at, const char* end, std::uint64_t& magnitude) {
  for (unsigned digit = 0; at != end && (digit = static_cast<unsigned char>(*at) - '0') <= 9; ++at)
    magnitude = magnitude * 10 + digit;
  return at;
}

// Bytes of text that `field` keeps, before its terminating NUL; and the
// end of the `kept` bytes of text it holds.
inline std::size_t room_in(std::span<char> field) { return field.empty() ? 0 : field.size() - 1; }
inline answer end_text(std::span<char> field, std::size_t kept) {
  if (!field.empty()) field[kept] = '\0';
  return answer::given;
}

// A line read so far.
struct line_read {
  std::size_t kept = 0;  // its bytes stored in the field
  int dropped = -1;      // the first of its bytes not stored, if any
};

// Needs: the bytes from the next one to `text_end` held, no line feed
// among them. Consumes them, storing what fits in `field` after `line`.
inline void take_line_part(input& in, char* text_end, std::span<char> field, line_read& line) {
  const char* const first = in.next;
  const auto length = static_cast<std::size_t>(text_end - first);
  const std::size_t stored = std::min(length, room_in(field) - line.kept);
  // A line's first part, where short, is moved as 16 bytes where as many
  // are held and the field has room for them: what follows it in the field
  // is past its end.
  constexpr std::size_t short_part = 16;
  if (line.kept == 0 && stored < short_part && field.size() >= short_part &&
      in.end - first >= std::ptrdiff_t{short_part})
    std::memcpy(field.data(), first, short_part);
  else if (stored != 0)
    std::memcpy(field.data() + line.kept, first, stored);
  if (stored != length && line.dropped < 0)
    line.dropped = static_cast<unsigned char>(first[stored]);
  line.kept += stored;
  consume_within_line(in, text_end);
}

// Needs: `kept` bytes of a UTF-8 line in `field`, cut before a continuation
// byte. Returns how many are left without the character that the cut splits.
std::size_t cut_whole_characters(std::span<char> field, std::size_t kept);

// Ends the text of `line` in `field`, without a CR just before its line feed
// (a Windows file's line end) and, in UTF-8, without a character cut short.
inline answer end_line_text(const input& in, std::span<char> field, line_read line) {
  if (line.dropped < 0 && line.kept != 0 && field[line.kept - 1] == '\r') --line.kept;
  if (in.in_utf8 && line.dropped >= 0x80 && line.dropped <= 0xBF)
    line.kept = cut_whole_characters(field, line.kept);
  return end_text(field, line.kept);
}

// Needs: a line feed held at `line_feed`. Takes the line's last part, before
// it, and the line feed in, and ends the line's text.
inline answer take_line_end(input& in, char* line_feed, std::span<char> field, line_read line) {
  take_line_part(in, line_feed, field, line);
  consume_through_line_feed(in, line_feed + 1);
  return end_line_text(in, field, line);
}

// Needs: a byte held at `at`. Consumes the bytes before it and those of a
// word from it on, up to the white space after it or the end of those held,
// storing what fits in `field` after the `kept` bytes stored; returns
// whether it met the space.
inline bool take_word_part(input& in, char* at, std::span<char> field, std::size_t& kept) {
  const std::size_t room = room_in(field);
  while (!is_space(*at)) {
    if (kept != room) field[kept++] = *at;
    if (++at == in.end) break;
  }
  consume_within_line(in, at);
  return at != in.end;
}

// Nine digits make a number in range, whatever they are.
constexpr std::size_t digits_always_in_range = 9;

// Needs: white space, then a number in range, `number`, held before `past`.
// Stores it in `value` and consumes it.
inline answer end_int(input& in, char* past, std::int32_t& value, std::int64_t number) {
  value = static_cast<std::int32_t>(number);
  consume_within_line(in, past);
  return answer::given;
}

// The rest of a read that the held bytes do not settle, out of line: more
// is taken in, and the same scan goes on from where it stopped.
// Needs: every byte held white space. Consumes it, and what comes in after
// it up to the first byte that is not: that one's place (held, the white
// space before it not yet consumed), or null at the end of input.
char* skip_space_rest(input& in);
// Needs: the line open, and no line feed held.
void discard_unread_rest(input& in);
// Needs: no line feed held; those held are the start of `line`.
answer read_line_rest(input& in, std::span<char> field, line_read line);
// Needs: every byte held consumed, `kept` of the word stored.
answer read_word_rest(input& in, std::span<char> field, std::size_t kept);
// Needs: white space before `at`, and from `at` on `length` digits held,
// not led by a zero, of `magnitude` (0 and 0: the number not looked at).
answer read_int_rest(input& in, char* at, std::int32_t& value, std::size_t length,
                     std::uint64_t magnitude);

// The first byte after the white space from the next byte on (held, the
// white space before it not yet consumed), or null at the end of input.
inline char* skip_space(input& in) {
  char* const at = first_not_space(in.next, in.end);
  return at != in.end ? at : skip_space_rest(in);
}

}  // namespace detail

// Drops what is left of the line taken in last, through its line feed;
// nothing when that line has been consumed whole.
inline void discard_unread(input& in) {
  if (!in.line_open) return;
  char* const line_feed = detail::find_line_feed(in.next, in.end);
  if (line_feed == nullptr) return detail::discard_unread_rest(in);
  detail::consume_through_line_feed(in, line_feed + 1);
}

// Reads the rest of a line into `field` as a NUL-terminated text, without
// its line feed or a carriage return just before it. What does not fit is
// consumed and dropped; where the input is UTF-8 (`in_utf8`), a character
// that does not fit whole is dropped whole, and elsewhere each byte is a
// character of its own. A field with no room even for the zero keeps
// nothing. A last line without a line feed still counts.
inline answer read_line(input& in, std::span<char> field) {
  char* const line_feed = detail::find_line_feed(in.next, in.end);
  if (line_feed == nullptr) return detail::read_line_rest(in, field, {});
  return detail::take_line_end(in, line_feed, field, {});
}

// Skips white space, then consumes a whole word and keeps as much of its
// start as fits in `field`, NUL-terminated (as read_line does). The white
// space after it stays.
inline answer read_word(input& in, std::span<char> field) {
  char* const at = detail::skip_space(in);
  if (at == nullptr) return answer::end_of_input;
  std::size_t kept = 0;
  if (!detail::take_word_part(in, at, field, kept)) return detail::read_word_rest(in, field, kept);
  return detail::end_text(field, kept);
}

// Skips white space and converts an optionally signed decimal integer in
// the range of `value`. When nothing converts, `value` is left alone and the
// text stays unread from its first character that is not white space, but
// for a run of leading zeros, which is held as one zero.
inline answer read_int(input& in, std::int32_t& value) {
  char* const at = detail::skip_space(in);
  if (at == nullptr) return answer::end_of_input;
  // Scanned where held, consumed once it converts; a sign or a leading zero, out of line.
  if (*at < '1' || *at > '9') return detail::read_int_rest(in, at, value, 0, 0);
  std::uint64_t magnitude = static_cast<unsigned>(*at - '0');
  const char* const past = detail::scan_digits(at + 1, in.end, magnitude);
  const auto length = static_cast<std::size_t>(past - at);
  if (past == in.end || length > detail::digits_always_in_range)
    return detail::read_int_rest(in, at, value, length, magnitude);
  return detail::end_int(in, at + length, value, static_cast<std::int64_t>(magnitude));
}

}  // namespace console
