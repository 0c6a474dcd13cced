// Formatted output through one buffer, flushed only when asked to or full.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace console {

// Hands `count` bytes on. Bytes that cannot be written are the write
// function's to deal with: the programs' own end the program.
using write_function = void (*)(void* context, const char* bytes,
                                std::size_t count);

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
  std::span<char> buffer;          // room for bytes not yet written
                                   // (output_buffer_minimum or more)
  std::size_t used = 0;            // bytes held in `buffer`
  own_text_form own_text = own_text_form::as_is;  // how the program's own
                                                  // texts go out
};

// Text as the user typed it, such as a name: written back byte for byte.
struct typed {
  const char* text;  // NUL-terminated
};

// Hands on what the buffer holds, and empties it.
void flush(output& out);

// Adds `count` bytes of text that do not fit in what is left of the buffer.
void put_with_flushes(output& out, const char* text, std::size_t count);

// Adds `count` bytes of text.
inline void put(output& out, const char* text, std::size_t count) {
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
void put_converted(output& out, std::string_view text);

// Adds text of the program's own (Windows-1252), in the form its stream
// wants.
inline void put_own(output& out, std::string_view text) {
  if (out.own_text != own_text_form::as_is) return put_converted(out, text);
  put(out, text.data(), text.size());
}

// Adds a string literal of the program's own, as "%s" writes it. Only a
// literal is taken for the program's own text: what the user typed goes
// through `typed`, and is never converted.
template <std::size_t size>
void put(output& out, const char (&text)[size]) {
  put_own(out, {text, size - 1});
}

// Adds text as the user typed it.
inline void put(output& out, typed answer) {
  put(out, answer.text, std::strlen(answer.text));
}

// Adds a signed decimal integer, as "%d" writes it.
inline void put(output& out, std::int32_t number) {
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
// together in registers: a diagonal of 10,000,000 values takes a third less
// time that way (bench/run.sh).
template <printable... Parts>
[[gnu::always_inline]] inline void print(output& out, const Parts&... parts) {
  (put(out, parts), ...);
}

}  // namespace console
