// Formatted output through one buffer, drained only when asked to or full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace console {

// Hands `count` bytes on; false when they could not be written.
using drain_function = bool (*)(void* context, const char* bytes,
                                std::size_t count);

// The least room an output buffer needs: any integer fits in it at once.
constexpr std::size_t output_buffer_minimum = 11;

// Text on its way out, and where it goes.
struct output {
  drain_function drain = nullptr;  // where the bytes go
  void* context = nullptr;         // handed to `drain` on every call
  std::span<char> buffer{};        // room for bytes not yet drained
                                   // (output_buffer_minimum or more)
  std::size_t used = 0;            // bytes held in `buffer`
  char last = '\n';                // the last byte drained
  bool failed = false;             // a drain failed; the rest is dropped
  bool own_text_in_utf8 = false;   // the program's own texts, Windows-1252,
                                   // go out in UTF-8
};

// Text as the user typed it, such as a name: written back byte for byte.
struct typed {
  const char* text;  // zero-ended
};

// Drains what the buffer holds; false once any drain has failed.
bool flush(output& out);

// Adds `count` bytes of text that do not fit in what is left of the buffer.
void put_beyond(output& out, const char* text, std::size_t count);

// Adds `count` bytes of text.
inline void put(output& out, const char* text, std::size_t count) {
  if (count > out.buffer.size() - out.used) return put_beyond(out, text, count);
  std::memcpy(out.buffer.data() + out.used, text, count);
  out.used += count;
}

// Only the kinds of part below are printed: any other type (a size, a
// character, a truth value) would otherwise convert without a word.
template <class Part>
void put(output& out, Part part) = delete;

// Adds a zero-ended text of the program's own in UTF-8.
void put_in_utf8(output& out, const char* text);

// Adds a zero-ended text of the program's own, as "%s" writes it.
inline void put(output& out, const char* text) {
  if (out.own_text_in_utf8) return put_in_utf8(out, text);
  put(out, text, std::strlen(text));
}

// Adds text as the user typed it.
inline void put(output& out, typed answer) {
  put(out, answer.text, std::strlen(answer.text));
}

// Adds a signed decimal integer, as "%d" writes it.
inline void put(output& out, std::int32_t number) {
  // In unsigned arithmetic, the most negative number has a magnitude too.
  auto magnitude = static_cast<std::uint32_t>(number);
  if (number < 0) magnitude = 0U - magnitude;
  std::size_t length = number < 0 ? 2 : 1;  // the sign and the first digit
  for (std::uint64_t power = 10; power <= magnitude; power *= 10) ++length;
  if (length > out.buffer.size() - out.used) flush(out);
  // The digits go straight into the buffer, from the last one back.
  char* at = out.buffer.data() + out.used + length;
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) *--at = '-';
  out.used += length;
}

// What `print` takes: the parts that a `put` above adds.
template <class Part>
concept printable = requires(output& out, const Part& part) { put(out, part); };

// Adds each part in turn: zero-ended texts (the program's own, or as typed)
// and 32-bit integers. Always inlined, so that a printed line is put
// together in registers: a diagonal of 10,000,000 values takes a third less
// time that way (bench/run.sh).
template <printable... Parts>
[[gnu::always_inline]] inline void print(output& out, const Parts&... parts) {
  (put(out, parts), ...);
}

}  // namespace console
