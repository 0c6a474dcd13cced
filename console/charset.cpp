#include "charset.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace console::charset {
namespace {

// The characters of the bytes 0x80 to 0x9F, where Windows-1252 differs from
// ISO-8859-1 (and so from the first 256 characters of Unicode).
constexpr std::array<char16_t, 32> from_0x80 = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026',
    u'\u2020', u'\u2021', u'\u02C6', u'\u2030', u'\u0160', u'\u2039',
    u'\u0152', u'\u008D', u'\u017D', u'\u008F', u'\u0090', u'\u2018',
    u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D',
    u'\u017E', u'\u0178'};

// U+00C0 to U+00FF in plain ASCII: each letter without its marks, × as x,
// and '?' for ÷ and the thorns, which have no such letter.
constexpr std::string_view plain_from_0xC0 =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUY?s"
    "aaaaaaaceeeeiiiidnooooo?ouuuuy?y";

}  // namespace

char32_t from_1252(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return from_0x80[byte - 0x80U];
  return byte;
}

char to_1252(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
    return static_cast<char>(character);
  for (std::size_t i = 0; i < from_0x80.size(); ++i) {
    if (from_0x80[i] == character) return static_cast<char>(0x80 + i);
  }
  return '?';
}

char to_ascii(char32_t character) {
  if (character < 0x80) return static_cast<char>(character);
  if (character >= 0xC0 && character <= 0xFF)
    return plain_from_0xC0[character - 0xC0];
  if (character == U'\u00A1') return '!';  // ¡
  if (character == U'\u00AB' || character == U'\u00BB') return '"';  // « »
  return '?';
}

std::size_t to_utf8(char32_t character, char* at) {
  const auto c = static_cast<std::uint32_t>(character);
  if (c < 0x80) {
    at[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    at[0] = static_cast<char>(0xC0 | (c >> 6));
    at[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  at[0] = static_cast<char>(0xE0 | (c >> 12));
  at[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  at[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

std::size_t utf16_to_1252(std::u16string_view text, char* into) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800) {
      // Windows-1252 holds nothing from the surrogates on. A pair of them is
      // one character; a lone half, or any later unit, one of its own.
      const bool pair = unit < 0xDC00 && i + 1 < text.size() &&
                        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      if (pair) ++i;
      into[count++] = '?';
      continue;
    }
    into[count++] = to_1252(unit);
  }
  return count;
}

}  // namespace console::charset
