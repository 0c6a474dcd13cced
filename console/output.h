// Formatted output through one buffer, drained only when asked to or full.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace console {

// Hands `count` bytes on; false when they could not be written.
using drain_function = bool (*)(void* context, const char* bytes,
                                std::size_t count);

// Text on its way out, and where it goes.
struct output {
  drain_function drain = nullptr;     // where the bytes go
  void* context = nullptr;            // handed to `drain` on every call
  std::array<char, 65536> buffer{};   // bytes not yet drained
  std::size_t used = 0;               // bytes held in `buffer`
  char last = '\n';                   // the last byte drained
  bool failed = false;                // a drain failed; the rest is dropped
};

// Drains what the buffer holds; false once any drain has failed.
bool flush(output& out);

// Adds `count` bytes of text.
void put(output& out, const char* text, std::size_t count);

// Adds a zero-ended text.
inline void put(output& out, const char* text) {
  put(out, text, std::strlen(text));
}

// Adds a signed decimal integer.
void put(output& out, std::int32_t number);

// Adds each part in turn: texts and integers, as "%s" and "%d" write them.
template <class... Parts>
void print(output& out, const Parts&... parts) {
  (put(out, parts), ...);
}

}  // namespace console
