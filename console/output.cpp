/*
 * Puts text into the buffer where the inline paths of the header cannot: in pieces with flushes
 * between them, or converted character by character from Windows-1252.
 */
#include "output.h"

#include <algorithm>
#include <array>

#include "charset.h"

namespace console {

void flush(output& out) noexcept {
  if (out.used != 0) out.write(out.context, out.buffer.data(), out.used);
  out.used = 0;
}

void put_with_flushes(output& out, const char* text, std::size_t count) noexcept {
  while (count != 0) {
    // Flushes only while bytes remain, so text that just fills the buffer stays there: with 4 of
    // 11 used, 15 bytes go in as 7, a flush, then 8.
    if (out.used == out.buffer.size()) flush(out);
    const std::size_t part = std::min(count, out.buffer.size() - out.used);
    std::memcpy(out.buffer.data() + out.used, text, part);
    out.used += part;
    text += part;
    count -= part;
  }
}

void put_converted(output& out, std::string_view text) noexcept {
  for (const char byte : text) {
    const char32_t character = charset::from_1252(static_cast<unsigned char>(byte));
    // Three bytes suffice: Windows-1252 has no character above U+FFFF, and the euro sign, U+20AC,
    // takes three in UTF-8.
    std::array<char, 3> bytes{};
    std::size_t count = 1;
    if (out.own_text == own_text_form::utf8)
      count = charset::to_utf8(character, bytes.data());
    else
      bytes[0] = charset::to_ascii(character);
    put(out, bytes.data(), count);
  }
}

}  // namespace console
