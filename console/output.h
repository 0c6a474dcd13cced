// Formatted output through one buffer, drained only when asked to or full.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace console {

// Hands `count` bytes on; false when they could not be written.
using drain_function = bool (*)(void* context, const char* bytes,
                                std::size_t count);

// Text on its way out, and where it goes.
struct output {
  drain_function drain = nullptr;  // where the bytes go
  void* context = nullptr;         // handed to `drain` on every call
  std::span<char> buffer{};        // room for bytes not yet drained
  std::size_t used = 0;            // bytes held in `buffer`
  char last = '\n';                // the last byte drained
  bool failed = false;             // a drain failed; the rest is dropped
};

// Drains what the buffer holds; false once any drain has failed.
bool flush(output& out);

// Adds `count` bytes of text that do not fit in what is left of the buffer.
void put_beyond(output& out, const char* text, std::size_t count);

// Adds `count` bytes of text.
inline void put(output& out, const char* text, std::size_t count) {
  if (count > out.buffer.size() - out.used) {
    put_beyond(out, text, count);
    return;
  }
  std::memcpy(out.buffer.data() + out.used, text, count);
  out.used += count;
}

// Adds a zero-ended text.
inline void put(output& out, const char* text) {
  put(out, text, std::strlen(text));
}

// Adds a text written in the program, whose length is known as it is built.
template <std::size_t size>
void put(output& out, const char (&text)[size]) {
  put(out, text, size - 1);
}

// Writes a signed decimal integer of any size at `at`; returns its end.
char* write_any_number(char* at, std::int32_t number);

// The digits of 0 to 99, two bytes each: "0?", "1?", ... "9?", "10", ...
// "99". A number below 10 takes only the first of its two.
inline constexpr auto two_digits = [] {
  std::array<char, 200> digits{};
  for (std::size_t n = 0; n < 100; ++n) {
    digits[2 * n] = static_cast<char>('0' + (n < 10 ? n : n / 10));
    digits[2 * n + 1] = static_cast<char>(n < 10 ? '\0' : '0' + n % 10);
  }
  return digits;
}();

// Writes a signed decimal integer at `at`, as "%d" does; returns its end.
// Those of one or two digits, the most common, take a shorter way.
inline char* write(char* at, std::int32_t number) {
  if (static_cast<std::uint32_t>(number) >= 100)
    return write_any_number(at, number);
  const auto n = static_cast<std::uint32_t>(number);
  std::memcpy(at, &two_digits[std::size_t{2} * n], 2);
  return at + 1 + static_cast<std::size_t>(n >= 10);
}

// Writes a text written in the program at `at`; returns its end.
template <std::size_t size>
char* write(char* at, const char (&text)[size]) {
  std::memcpy(at, text, size - 1);
  return at + size - 1;
}

// The most bytes that a part of a line can take, where its type tells.
template <class Part>
struct most_bytes;
template <std::size_t size>
struct most_bytes<char[size]> {
  static constexpr std::size_t value = size - 1;  // a text without its zero
};
template <>
struct most_bytes<std::int32_t> {
  static constexpr std::size_t value = 11;  // "-2147483648"
};

// Parts whose size their type bounds: texts written in the program, and
// integers.
template <class Part>
concept bounded = requires { most_bytes<Part>::value; };

// Adds a signed decimal integer.
inline void put(output& out, std::int32_t number) {
  if (out.buffer.size() - out.used < most_bytes<std::int32_t>::value) {
    std::array<char, most_bytes<std::int32_t>::value> digits{};
    put(out, digits.data(), static_cast<std::size_t>(
                                write(digits.data(), number) - digits.data()));
    return;
  }
  char* const at = out.buffer.data() + out.used;
  out.used += static_cast<std::size_t>(write(at, number) - at);
}

// Adds each part in turn: texts and integers, as "%s" and "%d" write them.
// Parts of bounded size that fit in the buffer go in with one check.
template <class... Parts>
void print(output& out, const Parts&... parts) {
  if constexpr ((bounded<Parts> && ...)) {
    if (out.buffer.size() - out.used >= (most_bytes<Parts>::value + ...)) {
      char* const base = out.buffer.data();
      char* at = base + out.used;
      ((at = write(at, parts)), ...);
      if constexpr ((std::is_array_v<Parts> && ...))
        out.used += (most_bytes<Parts>::value + ...);  // texts alone
      else
        out.used = static_cast<std::size_t>(at - base);
      return;
    }
  }
  (put(out, parts), ...);
}

}  // namespace console
