// The console layer's reads, over sources that deliver their bytes a line
// at a time (as a terminal does) or in blocks of any size (as pipes and
// files do), with a buffer as small as allowed or as large as in use.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "input.h"
#include "scripted_source.h"
#include "test_names.h"

namespace {

using console::answer;

using testing_support::fill_from_script;
using testing_support::script;

// Runs `operations` over `source` and writes down what each read gave:
//   L  read_line into 8 characters of UTF-8: [text], or $ at the end
//   B  read_line into 8 bytes, each a character: [text], or $ at the end
//   M  read_line into 16 characters of UTF-8: [text], or $ at the end
//   S  read_line into 2 characters of UTF-8: [text], or $ at the end
//   N  read_line into no field at all: [], or $ at the end
//   W  read_word into 1 character:  <text>, or $ at the end
//   I  read_int: =value, !value when nothing converts, or $ at the end
//   D  discard_unread: nothing
std::string transcript(script& source, std::size_t capacity,
                       std::string_view operations) {
  std::vector<char> room(capacity);
  console::input in{.fill = fill_from_script, .context = &source,
                    .buffer = room};
  std::string said;
  in.in_utf8 = true;
  std::int32_t value = 0;
  for (const char operation : operations) {
    std::array<char, 9> line{};
    std::array<char, 17> long_line{};
    std::array<char, 3> short_line{};
    std::array<char, 2> word{};
    answer got = answer::given;
    std::string shown;
    switch (operation) {
      case 'L':
      case 'B':
        in.in_utf8 = operation == 'L';
        got = console::read_line(in, line);
        in.in_utf8 = true;
        shown.append("[").append(line.data()).append("]");
        break;
      case 'M':
        got = console::read_line(in, long_line);
        shown.append("[").append(long_line.data()).append("]");
        break;
      case 'S':
        got = console::read_line(in, short_line);
        shown.append("[").append(short_line.data()).append("]");
        break;
      case 'N':
        got = console::read_line(in, std::span<char>{});
        shown = "[]";
        break;
      case 'W':
        got = console::read_word(in, word);
        shown.append("<").append(word.data()).append(">");
        break;
      case 'I':
        got = console::read_int(in, value);
        shown.append(got == answer::given ? "=" : "!")
            .append(std::to_string(value));
        break;
      case 'D':
        console::discard_unread(in);
        continue;
    }
    if (!said.empty()) said += ' ';
    said += got == answer::end_of_input ? "$" : shown;
  }
  return said;
}

struct read_case {
  const char* what;        // the behaviour shown
  std::string text;        // the input
  const char* operations;  // see `transcript`
  const char* expected;    // what the reads give
};

// Shown in test reports by what it shows.
void PrintTo(const read_case& c, std::ostream* os) { *os << c.what; }

const std::string zeros(100, '0');

const read_case read_cases[] = {
    {"a line, inner spaces included", "Ana Eva\n", "LL", "[Ana Eva] $"},
    {"a long line is cut and the rest never spills", "abcdefghijkl\nnext\n",
     "LL", "[abcdefgh] [next]"},
    {"CR before LF is not part of the line", "ab\r\ncd\r\n", "LLL",
     "[ab] [cd] $"},
    {"CR elsewhere is", "a\rb\n\r\r\n", "LL", "[a\rb] [\r]"},
    {"CR past the capacity", "abcdefgh\r\n", "LL", "[abcdefgh] $"},
    {"CR as the last byte kept", "abcdefg\r\n", "LL", "[abcdefg] $"},
    {"a UTF-8 character that fits whole", "abcdef\xC3\xB1\n", "L",
     "[abcdef\xC3\xB1]"},
    {"a character cut after its lead byte 0xC0 goes whole",
     "abcdefg\xC0\x80\n", "L", "[abcdefg]"},
    {"so does one of lead byte 0xF7, cut before 0xBF",
     "abcdefg\xF7\xBF\n", "L", "[abcdefg]"},
    {"0xF8 leads no character", "abcdefg\xF8\x80\n", "L", "[abcdefg\xF8]"},
    {"a cut after a continuation byte 0x80 goes back to the lead (\u2014)",
     "abcdef\xE2\x80\x94\n", "L", "[abcdef]"},
    {"so does one after 0xBF (\uFFFD)", "abcdef\xEF\xBF\xBD\n", "L", "[abcdef]"},
    {"0x7F before a cut is no continuation byte", "abcdef\xC3\x7F\x80\n", "L",
     "[abcdef\xC3\x7F]"},
    {"a cut before 0x7F splits nothing", "abcdefg\xC3\x7F\n", "L",
     "[abcdefg\xC3]"},
    {"nor one before 0xC0", "abcdefg\xC3\xC0\n", "L", "[abcdefg\xC3]"},
    {"a 4-byte character cut after three goes whole",
     "abcde\xF0\x9F\x98\x80\n", "L", "[abcde]"},
    {"a lead byte is looked for three bytes back, no further",
     "abcd\xF0\x80\x80\x80\x80\n", "L", "[abcd\xF0\x80\x80\x80]"},
    {"the first byte past the field decides, a NUL too",
     std::string("abcdefg\xC3\0\x80\n", 11), "L", "[abcdefg\xC3]"},
    {"and keeps a CR kept last before a NUL", std::string("abcdefg\r\0x\n", 11), "L",
     "[abcdefg\r]"},
    {"a cut looks no further back than the field's start",
     "\x80\x80\x80\n\xC3\xB1\xC3\xB1\n", "SS", "[\x80\x80] [\xC3\xB1]"},
    {"a character cut at the field's start goes whole (\u20AC)",
     "\xE2\x82\xAC\n", "S", "[]"},
    {"a line into no field is read, and kept nowhere", "abc\nde", "NNN",
     "[] [] $"},
    {"so is a last line of a NUL alone", std::string("\0", 1), "NN", "[] $"},
    {"continuation bytes with no lead stay", "abcdef\x80\xBF\x80\n", "L",
     "[abcdef\x80\xBF]"},
    {"where each byte is a character, a cut keeps every byte that fits",
     "abcdefg\xC3\xB1\nabcde\xF0\x9F\x98\x80\n", "BB",
     "[abcdefg\xC3] [abcde\xF0\x9F\x98]"},
    {"so a Windows-1252 letter before a cut is kept (\u00C1\u00A1)",
     "abcdefg\xC1\xA1\n", "B", "[abcdefg\xC1]"},
    {"a line shorter than the field takes nothing of the next",
     "abc\ndefghijklmnopqrstu\nv\n", "MMM",
     "[abc] [defghijklmnopqrs] [v]"},
    {"a line's part after a first of one byte, held at the buffer's end",
     "0123456789abcd\nABCDEFGHIJKLMNOPQRSTUVWXYZ\n", "MM",
     "[0123456789abcd] [ABCDEFGHIJKLMNOP]"},
    {"a line of the field's whole length, and one CR past it",
     "0123456789abcdef\n0123456789abcdef\r\n", "MM",
     "[0123456789abcdef] [0123456789abcdef]"},
    {"empty lines are empty answers", "\n\nx", "LLLL", "[] [] [x] $"},
    {"a last line without a line feed counts", "abc", "LL", "[abc] $"},
    {"and loses a CR at its end, as a line does", "abc\r", "L", "[abc]"},
    {"and a character cut short", "abcdefg\xC3\xB1", "L", "[abcdefg]"},
    {"NUL ends the text, not the line", std::string("a\0b\nc\n", 6), "LL",
     "[a] [c]"},
    {"a word: only its start is kept, all of it consumed",
     "  femenino 50\n", "WI", "<f> =50"},
    {"a word is looked for across lines", "\n\n  m\nx\n", "WLL",
     "<m> [] [x]"},
    {"integers skip every kind of white space", " \t\v\f\r\n+42", "I",
     "=42"},
    {"0x08 and 0x0E, each beside the white space, are text",
     "\x08" "5\n\x0E" "6\n", "IWDIW", "!0 <\x08> !0 <\x0E>"},
    {"digits end at / and :, each beside 0 to 9", "90/\n9:\n", "IWDIW",
     "=90 </> =9 <:>"},
    {"the signed 32-bit range, both ends", "-2147483648 2147483647", "II",
     "=-2147483648 =2147483647"},
    {"out of range does not convert, nor wrap",
     "2147483648\n-2147483649\n", "IDI", "!0 !0"},
    // 2^32 and 2^32 + 5 wrap to 0 and 5 in 32-bit arithmetic, and so
    // would look in range on a platform whose long has 32 bits.
    {"2 to the 32 does not wrap to a small number",
     "4294967296\n-4294967301\n", "IDI", "!0 !0"},
    {"a failed conversion leaves its text pending", "55kg\n1\n", "IIDI",
     "=55 !55 =1"},
    {"a lone sign stays pending", "-\n", "IW", "!0 <->"},
    {"a sign and a letter", "+x\n", "IW", "!0 <+>"},
    {"a digit run ends the number", "12.5\n", "IW", "=12 <.>"},
    {"leading zeros beyond the buffer", zeros + "12\n", "I", "=12"},
    {"one zero before the range's ends, and one digit more",
     "02147483647\n-02147483648\n021474836470\n", "IDIDI",
     "=2147483647 =-2147483648 !-2147483648"},
    {"30 digits, more than the least buffer holds, stay pending whole",
     "123456789012345678901234567890\nnext\n", "IIWDL", "!0 !0 <1> [next]"},
    {"leading zeros before the most negative value",
     "-" + zeros + "2147483648\n", "I", "=-2147483648"},
    {"leading zeros before a value out of range",
     "+" + zeros + "2147483648\n", "IIW", "!0 !0 <+>"},
    {"discard drops the rest of the line taken in last", "12 34\n56\n",
     "IDI", "=12 =56"},
    {"discard drops a lone line feed left after a number", "12\n34\n",
     "IDI", "=12 =34"},
    {"a second discard after a lone line feed drops nothing", "12\n34\n",
     "IDDI", "=12 =34"},
    {"discard drops a last line feed that comes alone", "12 34\n", "IDL",
     "=12 $"},
    {"discard leaves a line consumed whole alone", "a\nb\n", "LDL",
     "[a] [b]"},
    {"discard before anything was taken in", "x\n", "DL", "[x]"},
    {"discard drops text a conversion left", "kg\nnext\n", "IDL",
     "!0 [next]"},
    {"the end of input, for each read", "", "LWI", "$ $ $"},
    {"only white space before the end", "  \n \t", "I", "$"},
    {"a number at the very end", "12", "II", "=12 $"},
    {"a sign at the very end", "-", "I", "!0"},
    {"a zero at the very end", "0", "II", "=0 $"},
    {"a signed zero at the very end", "-0", "II", "=0 $"},
    {"a zero at the very end, where older digits were", "005\n0", "LII",
     "[005] =0 $"},
    {"a signed zero likewise", "-005\n-0", "LII", "[-005] =0 $"},
    {"the end, mid-discard", "ab", "WDL", "<a> $"},
    {"a word at the very end is consumed whole", "ab", "WW", "<a> $"},
};

class reads : public ::testing::TestWithParam<read_case> {};

TEST_P(reads, give_the_same_answers_however_the_input_arrives) {
  const read_case& c = GetParam();
  for (const std::size_t block : {std::size_t{0}, std::size_t{1},
                                  std::size_t{3}, std::size_t{4096}}) {
    for (const std::size_t capacity : {std::size_t{16}, std::size_t{65536}}) {
      script source{c.text, block};
      EXPECT_EQ(transcript(source, capacity, c.operations), c.expected)
          << c.what << " (blocks of " << block << ", capacity " << capacity
          << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(console, reads, ::testing::ValuesIn(read_cases),
                         testing_support::by_what{});

// On a terminal, a read that needs no more than the line typed must not
// wait for another: count the lines each sequence of reads takes in.
TEST(reads, take_in_a_line_only_when_the_last_is_consumed) {
  const struct {
    const char* text;
    const char* operations;
    int lines;
  } cases[] = {
      {"55 1\nnext\n", "II", 1},   // typed ahead on one line
      {"f 50 2\nnext\n", "WII", 1},
      {"a\nnext\n", "LD", 1},      // nothing pending: no wait
      {"55\nnext\n", "ID", 1},     // the line feed was pending
      {"55\nnext\n", "IDL", 2},
      {"\n\n7\n", "I", 3},         // blank lines are skipped
  };
  for (const auto& c : cases) {
    script source{c.text, 0};
    transcript(source, 65536, c.operations);
    EXPECT_EQ(source.fills, c.lines) << c.text << " " << c.operations;
  }
}

// A script read into a buffer that lies between guard bytes, with every
// fill asked to stay inside that buffer.
struct guarded_script {
  script source;            // the input
  const char* begin;        // the buffer's first byte
  const char* end;          // one past its last
  bool stayed_inside = true;  // whether every fill asked for room in it
};
std::ptrdiff_t fill_inside(void* context, char* into, std::size_t room) {
  auto& guarded = *static_cast<guarded_script*>(context);
  if (into < guarded.begin || into + room > guarded.end)
    guarded.stayed_inside = false;
  return fill_from_script(&guarded.source, into, room);
}

// However long a line, the reads keep to the buffer they are given: no fill
// asks for room past its end, and the bytes around it stay as they were.
// The source hands out fewer bytes than there is room for, so that fills
// come with part of the buffer held.
TEST(reads, hold_no_more_than_the_capacity) {
  const std::string text = std::string(1'000'000, 'x') + "\n7\n";
  constexpr std::size_t capacity = console::input_buffer_minimum;
  std::array<char, capacity + 64> arena{};
  arena.fill('#');
  const std::span<char> room(arena.data() + 32, capacity);
  guarded_script guarded{{text, 5}, room.data(), room.data() + capacity};
  console::input in{.fill = fill_inside, .context = &guarded, .buffer = room};
  std::array<char, 9> line{};
  std::int32_t value = 0;
  EXPECT_EQ(console::read_line(in, line), answer::given);
  EXPECT_STREQ(line.data(), "xxxxxxxx");
  EXPECT_EQ(console::read_int(in, value), answer::given);
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(guarded.stayed_inside);
  EXPECT_TRUE(std::all_of(arena.begin(), arena.begin() + 32,
                          [](char c) { return c == '#'; }));
  EXPECT_TRUE(std::all_of(arena.begin() + 32 + capacity, arena.end(),
                          [](char c) { return c == '#'; }));
}

}  // namespace

namespace {

// A field with no room, not even for the zero, keeps nothing, writes
// nothing, and still consumes its answer.
TEST(reads, a_field_without_room_keeps_nothing) {
  script source{"Ana Eva\n  f 50\n", 0};
  std::array<char, 16> room{};
  console::input in{.fill = fill_from_script, .context = &source,
                    .buffer = room};
  std::int32_t value = 0;
  EXPECT_EQ(console::read_line(in, std::span<char>{}), answer::given);
  EXPECT_EQ(console::read_word(in, std::span<char>{}), answer::given);
  EXPECT_EQ(console::read_int(in, value), answer::given);
  EXPECT_EQ(value, 50);
}

}  // namespace
