// The programs' own character set, Windows-1252, and the characters its
// bytes stand for: what a console that takes characters, rather than bytes,
// needs to show the programs' texts and to take the user's answers.
#pragma once

#include <cstddef>
#include <string_view>

namespace console::charset {

// The character (Unicode code point) that the Windows-1252 byte `byte`
// stands for. The five bytes that Windows-1252 leaves undefined stand for
// the control characters of the same number, as Windows has them.
char32_t from_1252(unsigned char byte);

// The Windows-1252 byte of `character`, or '?' where it has none.
char to_1252(char32_t character);

// `character` as one plain ASCII character: itself below 0x80, a Latin
// letter without its accent or tilde (á as a, Ñ as N), ¡ as !, « and » as
// ", and '?' for anything else.
char to_ascii(char32_t character);

// `character`, one of Windows-1252's (all below U+10000), in UTF-8 at `at`
// (room for 3 bytes); returns how many bytes.
std::size_t to_utf8(char32_t character, char* at);

// UTF-16 `text` as Windows-1252 at `into`, one byte for each character (room
// for text.size() bytes): '?' for a character that Windows-1252 cannot hold,
// a surrogate pair included. Returns how many bytes.
std::size_t utf16_to_1252(std::u16string_view text, char* into);

}  // namespace console::charset
