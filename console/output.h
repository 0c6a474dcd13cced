// Formatted output through one buffer, flushed only when asked to or full.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <tuple>

namespace console {

// Hands `count` bytes on. Bytes that cannot be written are the write
// function's to deal with: the programs' own end the program.
using write_function = void (*)(void* context, const char* bytes, std::size_t count);

// The least room an output buffer needs: any integer fits in it at once,
// "-2147483648" the longest.
constexpr std::size_t output_buffer_minimum = 11;

// How the program's own texts, written in Windows-1252, reach a stream.
enum class own_text_form : std::uint8_t {
  as_is,  // byte for byte: pipes and files, and character sets that hold
          // the letters of our texts at the same bytes (ISO-8859-1, -15)
  utf8,   // in UTF-8, for a locale that wants it
  ascii,  // in plain ASCII letters, for a locale that has no others (the C
          // locale): ñ as n, á as a
};

// Text on its way out, and where it goes.
struct output {
  write_function write = nullptr;  // where the bytes go
  void* context = nullptr;         // handed to `write` on every call
  std::span<char> buffer;          // room for bytes not yet written (output_buffer_minimum or more)
  std::size_t used = 0;            // bytes held in `buffer`
  own_text_form own_text = own_text_form::as_is;  // how the program's own texts go out
};

// Text as the user typed it, such as a name: written back byte for byte.
struct typed {
  const char* text;  // NUL-terminated
};

// Hands on what the buffer holds, and empties it.
void flush(output& out) noexcept;

// Adds `count` bytes of text that do not fit in what is left of the buffer.
void put_with_flushes(output& out, const char* text, std::size_t count) noexcept;

// Adds `count` bytes of text.
inline void put(output& out, const char* text, std::size_t count) noexcept {
  if (out.used + count > out.buffer.size())
    return put_with_flushes(out, text, count);
  std::memcpy(out.buffer.data() + out.used, text, count);
  out.used += count;
}

// Only the kinds of part below are printed: any other type (a size, a
// character, a truth value, a text known only at run time) would otherwise
// convert, or be taken for the program's own text, without a word.
template <class Part>
void put(output& out, const Part& part) = delete;

// Adds text of the program's own that its stream cannot take as it is.
void put_converted(output& out, std::string_view text) noexcept;

// Adds text of the program's own (Windows-1252), in the form its stream
// wants.
inline void put_own(output& out, std::string_view text) noexcept {
  if (out.own_text != own_text_form::as_is) return put_converted(out, text);
  put(out, text.data(), text.size());
}

// Adds a string literal of the program's own, as "%s" writes it. Only a
// literal is taken for the program's own text: what the user typed goes
// through `typed`, and is never converted.
template <std::size_t size>
void put(output& out, const char (&text)[size]) noexcept {
  put_own(out, {text, size - 1});
}

// Adds text as the user typed it.
inline void put(output& out, typed answer) noexcept {
  put(out, answer.text, std::strlen(answer.text));
}

// Adds a signed decimal integer, as "%d" writes it.
inline void put(output& out, std::int32_t number) noexcept {
  if (out.buffer.size() - out.used < output_buffer_minimum) flush(out);
  char* const at = out.buffer.data() + out.used;
  const char* const past = std::to_chars(at, at + output_buffer_minimum, number).ptr;
  out.used += static_cast<std::size_t>(past - at);
}

// What `print` takes: the parts that a `put` above adds.
template <class Part>
concept printable = requires(output& out, const Part& part) { put(out, part); };

// Adds each part in turn: texts (the program's own string literals, or as
// typed) and 32-bit integers. Always inlined, so that a printed line is put
// together in registers, each text's bytes moved as constants.
template <printable... Parts>
[[gnu::always_inline]] inline void print(output& out, const Parts&... parts) noexcept {
  (put(out, parts), ...);
}

namespace detail {

// A line that print_each makes once: its text and a two-digit number, in 8
// bytes, moved out whole.
using made_line = std::array<char, 8>;
inline constexpr std::int32_t made_lowest = 10;
inline constexpr std::int32_t made_highest = 99;

// print_each's lines, each with room for `longest_line` bytes, those of a
// number from made_lowest to made_highest made once, `made_length` long.
template <std::size_t made_length, std::size_t longest_line, std::size_t size, class Next>
void print_made_lines(output& out, std::int32_t count, const char (&text)[size], Next next) {
  constexpr std::size_t text_length = size - 1;
  std::array<made_line, 100> lines{};  // each at its number's place
  static_assert(made_highest < std::tuple_size_v<decltype(lines)>);
  for (std::int32_t number = made_lowest; number <= made_highest; ++number) {
    made_line& line = lines[static_cast<std::size_t>(number)];
    std::memcpy(line.data(), text, text_length);
    line[text_length] = static_cast<char>('0' + number / 10);
    line[text_length + 1] = static_cast<char>('0' + number % 10);
  }
  // Each line of a batch has the room of the longest, and 8 bytes are no
  // more than that: so the move of a shorter line stays inside the room,
  // and the bytes it writes past the line are written over by the next, or
  // never handed on.
  static_assert(sizeof(made_line) <= longest_line);
  while (count > 0) {
    if (out.buffer.size() - out.used < longest_line) flush(out);
    const std::int32_t batch = std::min(
        count, static_cast<std::int32_t>((out.buffer.size() - out.used) / longest_line));
    char* at = out.buffer.data() + out.used;
#pragma GCC unroll 4
    for (std::int32_t done = 0; done < batch; ++done) {
      const std::int32_t number = next();
      if (number >= made_lowest && number <= made_highest) {
        std::memcpy(at, lines[static_cast<std::size_t>(number)].data(), sizeof(made_line));
        at += made_length;
      } else {
        std::memcpy(at, text, text_length);
        char* const digits = at + text_length;
        // to_chars reports in its result, never throws, but libstdc++ 12
        // does not declare it noexcept: its call keeps a branch for a throw.
        at = std::to_chars(digits, at + longest_line, number).ptr;  // GCOVR_EXCL_BR_LINE: above
      }
    }
    out.used = static_cast<std::size_t>(at - out.buffer.data());
    count -= batch;
  }
}

}  // namespace detail

// Adds `count` times `text` (a string literal of the program's own) and
// after it a number that `next()` gives, as `count` prints of the two
// would; with lines made once where the text goes out as it is and a line
// with two digits fits in one.
template <std::size_t size, class Next>
void print_each(output& out, std::int32_t count, const char (&text)[size], Next next) {
  constexpr std::size_t made_length = size - 1 + 2;
  constexpr std::size_t longest_line = size - 1 + output_buffer_minimum;
  if constexpr (made_length <= sizeof(detail::made_line)) {
    if (out.own_text == own_text_form::as_is && out.buffer.size() >= longest_line)
      return detail::print_made_lines<made_length, longest_line>(out, count, text, next);
  }
  for (; count > 0; --count) print(out, text, next());
}

}  // namespace console
