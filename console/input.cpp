#include "input.h"

namespace console::detail {

// Past one zero and eleven more digits, a number is out of range, however
// long it goes on: it is not taken in further.
constexpr std::size_t most_digits = 12;

bool fill_to(input& in, std::size_t count) {
  const auto count_held = [&in] { return static_cast<std::size_t>(in.end - in.next); };
  while (count_held() < count && in.state == input_state::open) {
    char* const start = in.buffer.data();
    const char* const room_end = start + in.buffer.size();
    if (in.next == in.end) {  // nothing held: fill from the start
      in.next = in.end = start;
    } else if (in.end == room_end) {  // make room: move what is held down
      in.end = std::copy(in.next, in.end, start);
      in.next = start;
    }
    const auto got = in.fill(in.context, in.end, static_cast<std::size_t>(room_end - in.end));
    if (got > 0)
      in.end += got;
    else
      in.state = got == 0 ? input_state::ended : input_state::failed;
  }
  return count_held() >= count;
}

std::size_t cut_whole_characters(std::span<char> field, std::size_t kept) {
  // Cut inside a character: its lead byte is among the last three kept, and
  // the line is cut before it instead.
  for (std::size_t back = 1; back <= 3 && back <= kept; ++back) {
    const auto byte = static_cast<unsigned char>(field[kept - back]);
    if (byte >= 0x80 && byte <= 0xBF) continue;
    if (byte >= 0xC0 && byte <= 0xF7) return kept - back;
    break;
  }
  return kept;
}

char* skip_space_rest(input& in) {
  for (;;) {
    if (in.next != in.end)
      (in.end[-1] == '\n' ? consume_through_line_feed : consume_within_line)(in, in.end);
    if (!fill_to(in, 1)) return nullptr;
    char* const at = first_not_space(in.next, in.end);
    if (at != in.end) return at;
  }
}

void discard_unread_rest(input& in) {
  for (;;) {
    consume_within_line(in, in.end);
    if (!fill_to(in, 1)) return;
    char* const line_feed = find_line_feed(in.next, in.end);
    if (line_feed != nullptr) return consume_through_line_feed(in, line_feed + 1);
  }
}

answer read_line_rest(input& in, std::span<char> field, line_read line) {
  for (;;) {
    if (in.next != in.end) take_line_part(in, in.end, field, line);
    if (!fill_to(in, 1)) break;
    char* const line_feed = find_line_feed(in.next, in.end);
    if (line_feed != nullptr) return take_line_end(in, line_feed, field, line);
  }
  // Only a line feed ends a line of no bytes: without one, there was none.
  if (line.kept == 0 && line.dropped < 0) return answer::end_of_input;
  return end_line_text(in, field, line);
}

answer read_word_rest(input& in, std::span<char> field, std::size_t kept) {
  while (fill_to(in, 1) && !take_word_part(in, in.next, field, kept)) {
  }
  return end_text(field, kept);
}

answer read_int_rest(input& in, char* at, std::int32_t& value, std::size_t length,
                     std::uint64_t magnitude) {
  // The white space before the number is consumed whatever becomes of it,
  // so that the number is the first byte held however it is taken in.
  consume_within_line(in, at);
  const char lead = *in.next;
  const std::size_t sign_length = length == 0 && (lead == '-' || lead == '+') ? 1 : 0;
  // Leading zeros change nothing: all but one are dropped, the sign moved
  // up over them, so that a number of any length is held in a few bytes.
  while (length == 0 && fill_to(in, sign_length + 1) && in.next[sign_length] == '0' &&
         fill_to(in, sign_length + 2) && in.next[sign_length + 1] == '0') {
    if (sign_length != 0) in.next[1] = in.next[0];
    ++in.next;
  }
  length = std::max(length, sign_length);
  while (length - sign_length < most_digits) {
    const char* const limit = std::min<const char*>(in.end, in.next + sign_length + most_digits);
    const char* const past = scan_digits(in.next + length, limit, magnitude);
    length = static_cast<std::size_t>(past - in.next);
    if (past != in.end || length - sign_length == most_digits || !fill_to(in, length + 1)) break;
  }
  const bool negative = lead == '-';
  if (length == sign_length || length - sign_length >= most_digits ||
      magnitude > std::uint64_t{INT32_MAX} + (negative ? 1 : 0))
    return answer::not_a_number;
  auto number = static_cast<std::int64_t>(magnitude);
  if (negative) number = -number;
  return end_int(in, in.next + length, value, number);
}

}  // namespace console::detail
