// The programs' character set, Windows-1252, against the characters that a
// console shows: Unicode, as UTF-16 (Windows consoles) and UTF-8 (terminals
// of a UTF-8 locale).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "charset.h"

namespace {

using namespace console::charset;

TEST(charset, each_byte_stands_for_its_character) {
  const struct {
    unsigned char byte;
    char32_t character;
  } cases[] = {
      {0x00, U'\0'},     {'A', U'A'},       {0x7F, U'\x7F'},
      {0x80, U'\u20AC'},  // euro sign
      {0x81, U'\u0081'},  // undefined: its control character
      {0x8A, U'\u0160'}, {0x9F, U'\u0178'}, {0xA0, U'\u00A0'},
      {0xF1, U'\u00F1'},  // ñ
      {0xFF, U'\u00FF'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(from_1252(c.byte), c.character) << int{c.byte};
}

TEST(charset, every_byte_comes_back_from_its_character) {
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(static_cast<unsigned char>(
                  to_1252(from_1252(static_cast<unsigned char>(byte)))),
              byte);
}

TEST(charset, utf16_to_and_from_windows_1252) {
  const std::string text = "Bego\xF1" "a N\xFA\xF1" "ez \x80 \x93x\x94";
  std::u16string units;
  for (const char byte : text)
    units += static_cast<char16_t>(from_1252(static_cast<unsigned char>(byte)));
  EXPECT_EQ(units, u"Begoña Núñez € “x”");
  std::array<char, 64> back{};
  const std::size_t count = utf16_to_1252(units, back.data());
  EXPECT_EQ(std::string(back.data(), count), text);
}

TEST(charset, characters_windows_1252_cannot_hold_become_question_marks) {
  const struct {
    std::u16string_view typed;
    std::string_view kept;
  } cases[] = {
      {u"\u0100", "?"},                  // Ā
      {u"a\u4E2Db", "a?b"},              // a Chinese character
      {u"\U0001F600!", "?!"},            // a surrogate pair is one character
      {std::u16string_view(u"\xD800x", 2), "?x"},  // half a pair alone
      // the last character before the surrogates, then a lone second half:
      // two characters, not a pair
      {std::u16string_view(u"\xD7FF\xDC00", 2), "??"},
      {std::u16string_view(u"\xD800\xDC00", 2), "?"},  // the first pair
      {std::u16string_view(u"\xDBFF\xDFFF", 2), "?"},  // the last pair
      {std::u16string_view(u"\xD800", 1), "?"},  // a first half at the end
      // two second halves, two first halves, a first half before a unit
      // past the surrogates: a character each
      {std::u16string_view(u"\xDC00\xDC00", 2), "??"},
      {std::u16string_view(u"\xD800\xDBFF", 2), "??"},
      {std::u16string_view(u"\xD800\xE000", 2), "??"},
      // a first half before a unit that is no second half, and units past
      // the surrogates: a character each
      {std::u16string_view(u"\xD800\xE000\uFFFD", 3), "???"},
      {u"\u00A0\u00FF\u20AC", "\xA0\xFF\x80"},     // these it holds
      // the control characters around its 0x80 to 0x9F, which stand for
      // others there (0x80 for €, 0x9F for Ÿ): it holds neither
      {u"\u0080\u009F", "??"},
  };
  for (const auto& c : cases) {
    // Read from memory that ends where the text does, as a console's read
    // may, so that a read past its end is seen (in the sanitized build).
    const std::vector<char16_t> units(c.typed.begin(), c.typed.end());
    std::array<char, 16> bytes{};
    const std::size_t count =
        utf16_to_1252(std::u16string_view(units.data(), units.size()), bytes.data());
    EXPECT_EQ(std::string_view(bytes.data(), count), c.kept);
  }
}

TEST(charset, characters_in_utf8) {
  const struct {
    char32_t character;
    std::string_view bytes;
  } cases[] = {
      {U'A', "A"},
      {U'\x7F', "\x7F"},          // the last character of one byte
      {U'\u00F1', "\xC3\xB1"},      // ñ
      {U'\u20AC', "\xE2\x82\xAC"},  // €
      {U'\u201D', "\xE2\x80\x9D"},  // ”, whose last six bits are odd
  };
  for (const auto& c : cases) {
    std::array<char, 3> bytes{};
    const std::size_t count = to_utf8(c.character, bytes.data());
    EXPECT_EQ(std::string_view(bytes.data(), count), c.bytes);
  }
}

// For a locale with no letters but ASCII: every letter of Windows-1252
// loses its marks, and what is no such letter becomes '?'.
TEST(charset, characters_in_plain_ascii) {
  const std::u32string_view marked = U"áéíóúüñÁÉÍÓÚÜÑ¡¿çÇàÿ«»";
  std::string plain;
  for (const char32_t character : marked) plain += to_ascii(character);
  EXPECT_EQ(plain, "aeiouunAEIOUUN!?cCay\"\"");
  const struct {
    char32_t character;
    char plain;
  } cases[] = {
      {U'A', 'A'},        {U'\x7F', '\x7F'},  {U'\u00BF', '?'},  // ¿
      {U'\u00C0', 'A'},   {U'\u00D7', 'x'},    {U'\u00DE', '?'},  // À × Þ
      {U'\u00DF', 's'},   {U'\u00F7', '?'},    {U'\u00FF', 'y'},  // ß ÷ ÿ
      {U'\u20AC', '?'},   {U'\u00A0', '?'},
      {U'\u0080', '?'},   {U'\u0100', '?'},    // just past ASCII, past ÿ
  };
  for (const auto& c : cases)
    EXPECT_EQ(to_ascii(c.character), c.plain) << std::uint32_t{c.character};
}

}  // namespace
