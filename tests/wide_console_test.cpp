// A console read and written as characters, as Windows' wide console calls
// do: what the user types (UTF-16 units, one read at a time) becomes the
// programs' bytes, and their bytes become what the console shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "wide_console.h"

namespace {

using namespace console;

// What the console hands over, one read each.
struct typing {
  std::vector<std::u16string> reads;  // each read's units, in turn
  std::size_t next = 0;               // the read to hand over next
};

std::ptrdiff_t read_typing(void* context, char16_t* into, std::size_t room) {
  auto& typed = *static_cast<typing*>(context);
  if (typed.next == typed.reads.size()) return 0;
  const std::u16string& units = typed.reads[typed.next++];
  EXPECT_LE(units.size(), room);
  std::copy(units.begin(), units.end(), into);
  return static_cast<std::ptrdiff_t>(units.size());
}

// Reads everything typed, writing down each read's bytes in [ ]; $ where
// the input ends.
std::string bytes_read(const std::vector<std::u16string>& reads) {
  typing typed{reads};
  wide_console::reading state;
  std::string said;
  for (;;) {
    std::array<char, wide_console::chunk> bytes{};
    const std::ptrdiff_t got = wide_console::read(
        state, read_typing, &typed, bytes.data(), bytes.size());
    if (got <= 0) return said + "$";
    said += '[';
    said.append(bytes.data(), static_cast<std::size_t>(got));
    said += ']';
  }
}

TEST(wide_console, reads_what_was_typed_as_the_programs_bytes) {
  const struct {
    std::vector<std::u16string> reads;
    std::string_view bytes;
  } cases[] = {
      {{u"Ana\r"}, "[Ana\n]$"},                   // Enter as CR
      {{u"Ana\r\n", u"f\r\n"}, "[Ana\n][f\n]$"},  // Enter as CR LF
      {{u"Ana\r", u"\nf\r\n"}, "[Ana\n][f\n]$"},  // a CR LF split in two
      {{u"Ana\r", u"\n", u"f\r"}, "[Ana\n][f\n]$"},  // a read of only its LF
      {{u"a\rb\n"}, "[a\nb\n]$"},          // a lone LF is a line end too
      {{u"\n", u"f\r"}, "[\n][f\n]$"},     // Ctrl-J typed first: an empty line
      {{u"Ana\r\n", u"\n", u"f\r"}, "[Ana\n][\n][f\n]$"},  // or after a CR LF
      {{u"\x1A\r\n", u"f\r"}, "$"},        // Ctrl-Z at a line's start ends
      {{u"Ana\r\n", u"\x1A\r\n"}, "[Ana\n]$"},
      {{u"Ana\r", u"\n\x1A"}, "[Ana\n]$"},  // after the LF of a split CR LF
      {{u"a\x1A" u"b\r"}, "[a\x1A" "b\n]$"},  // mid-line, it is a character
      {{u"ab", u"\x1A\r"}, "[ab][\x1A\n]$"},    // also at the start of a read
      {{u"Bego\u00F1a \u20AC\r"}, "[Bego\xF1" "a \x80\n]$"},
      {{u"\U0001F600!\r"}, "[?!\n]$"},     // a surrogate pair: one character
      {{std::u16string(u"\xD800x\r", 3)}, "[?x\n]$"},  // half a pair alone
      {{std::u16string(u"x\xDC00\r", 3)}, "[x?\n]$"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bytes_read(c.reads), c.bytes) << "case " << &c - cases;
  }
}

TEST(wide_console, a_failed_or_broken_off_read_is_said_as_such) {
  wide_console::reading state;
  std::array<char, 8> bytes{};
  const auto fails = [](void*, char16_t*, std::size_t) -> std::ptrdiff_t {
    return -1;
  };
  EXPECT_EQ(wide_console::read(state, fails, nullptr, bytes.data(), 8), -1);
  typing nothing;
  EXPECT_EQ(wide_console::read(state, read_typing, &nothing, bytes.data(), 8), 0);
}

// What the console was handed, one write each.
struct screen {
  std::vector<std::u16string> writes;  // each write's units
  bool refuses = false;                // whether the console takes nothing
};

bool write_screen(void* context, const char16_t* units, std::size_t count) {
  auto& shown = *static_cast<screen*>(context);
  shown.writes.emplace_back(units, count);
  return !shown.refuses;
}

// `count` letters a, then `tail`.
template <class Text>
Text as_then(std::size_t count, typename Text::const_pointer tail) {
  Text text(count, 'a');
  text.append(tail);
  return text;
}

TEST(wide_console, writes_the_programs_bytes_as_characters) {
  const std::size_t chunk = wide_console::chunk;
  using bytes = std::string;
  using units = std::u16string;
  const struct {
    std::string bytes;
    std::vector<std::u16string> writes;
  } cases[] = {
      {"Ingrese tama\xF1o de la matriz:", {u"Ingrese tamaño de la matriz:"}},
      {"\nDIA #1\n\n", {u"\r\nDIA #1\r\n\r\n"}},
      {"\x80\x93x\x94", {u"€“x”"}},
      // A line feed last in one chunk, and first in the next.
      {as_then<bytes>(chunk - 1, "\n\nb"),
       {as_then<units>(chunk - 1, u"\r\n"), u"\r\nb"}},
      {as_then<bytes>(chunk, "\n"), {as_then<units>(chunk, u""), u"\r\n"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    screen shown;
    EXPECT_TRUE(wide_console::write(c.bytes, write_screen, &shown));
    EXPECT_EQ(shown.writes, c.writes) << c.bytes.substr(0, 40);
  }
}

TEST(wide_console, a_console_that_refuses_the_text_fails_the_write) {
  screen shown{.writes = {}, .refuses = true};
  EXPECT_FALSE(wide_console::write(std::string(3000, 'a'), write_screen, &shown));
  EXPECT_EQ(shown.writes.size(), 1U);  // nothing more is tried
}

}  // namespace
