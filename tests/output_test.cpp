// The console layer's output: formatting, and order through the buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "output.h"
#include "text_checks.h"

namespace {

using testing_support::same_text;

// Where test output goes.
struct sink {
  std::string written;  // everything written so far
  int writes = 0;       // calls to the write function
};

void write_to_sink(void* context, const char* bytes, std::size_t count) {
  auto& to = *static_cast<sink*>(context);
  ++to.writes;
  to.written.append(bytes, count);
}

// Each test runs with the least buffer allowed and with the one in use.
constexpr std::size_t rooms[] = {console::output_buffer_minimum, 65536};

TEST(output, formats_integers_as_percent_d_does) {
  for (const std::size_t room : rooms) {
    sink to;
    std::vector<char> buffer(room);
    console::output out{.write = write_to_sink, .context = &to, .buffer = buffer};
    console::print(out, "\nDIA #", 1, " ", 0, " ", -7, " ", INT32_MIN, " ",
                   INT32_MAX);
    console::flush(out);
    EXPECT_EQ(to.written, "\nDIA #1 0 -7 -2147483648 2147483647") << room;
  }
}

// However little room is left, a number is written inside the buffer: the
// bytes past its end stay untouched.
TEST(output, writes_a_number_inside_the_buffer) {
  constexpr std::size_t room = console::output_buffer_minimum + 4;
  constexpr char untouched = '#';
  for (std::size_t used = 0; used <= room; ++used) {
    sink to;
    std::vector<char> memory(room + console::output_buffer_minimum, untouched);
    console::output out{.write = write_to_sink, .context = &to,
                        .buffer = std::span(memory).first(room)};
    const std::string text(used, 'x');
    console::put(out, text.data(), text.size());
    console::print(out, INT32_MIN);
    EXPECT_EQ(std::count(memory.begin() + room, memory.end(), untouched),
              std::ptrdiff_t{console::output_buffer_minimum})
        << used << " bytes used";
    console::flush(out);
    EXPECT_EQ(to.written, text + "-2147483648") << used << " bytes used";
  }
}

TEST(output, keeps_the_order_of_small_and_large_writes) {
  const std::string large(200'000, 'x');
  for (const std::size_t room : rooms) {
    sink to;
    std::vector<char> buffer(room);
    console::output out{.write = write_to_sink, .context = &to, .buffer = buffer};
    std::string expected;
    for (int i = 0; i < 20'000; ++i) {
      console::print(out, "\n\nD1=", i);
      expected += "\n\nD1=" + std::to_string(i);
    }
    console::put(out, large.data(), large.size());
    console::print(out, "end");
    console::flush(out);
    EXPECT_TRUE(same_text(to.written, expected + large + "end")) << room;
    if (room == 65536) {
      EXPECT_LT(to.writes, 10);  // a few large writes, not one per print
    }
  }
}

// What may be printed: texts (the program's own string literals, or as
// typed) and 32-bit integers; any other type fails to compile rather than
// convert.
template <class Part>
concept prints = requires(console::output& out, const Part& part) {
  console::print(out, part);
};
// The program's own texts come only from string literals: a text known
// only at run time, such as a typed name, must say so with `typed`.
static_assert(prints<char[6]> && !prints<const char*> && !prints<char*>);
static_assert(prints<console::typed> && prints<std::int32_t>);
static_assert(!prints<std::size_t> && !prints<std::int64_t>);
static_assert(!prints<char> && !prints<bool> && !prints<double>);
static_assert(!prints<std::uint32_t> && !prints<std::int16_t>);

// The program's own texts (Windows-1252) in each form a stream may want,
// € the longest in UTF-8; typed text and numbers go out as they are in
// every form.
TEST(output, own_texts_in_the_form_of_their_stream) {
  const struct {
    console::own_text_form form;
    std::string expected;
  } cases[] = {
      {console::own_text_form::as_is, "tama\xF1o \xE9\x80 -1 Bego\xC3\xB1" "a"},
      {console::own_text_form::utf8,
       "tama\xC3\xB1o \xC3\xA9\xE2\x82\xAC -1 Bego\xC3\xB1" "a"},
      {console::own_text_form::ascii, "tamano e? -1 Bego\xC3\xB1" "a"},
  };
  for (const auto& c : cases) {
    for (const std::size_t room : rooms) {
      sink to;
      std::vector<char> buffer(room);
      console::output out{.write = write_to_sink, .context = &to,
                          .buffer = buffer, .own_text = c.form};
      console::print(out, "tama\xF1o \xE9\x80 ", -1, " ",
                     console::typed{"Bego\xC3\xB1" "a"});
      console::flush(out);
      EXPECT_EQ(to.written, c.expected) << room;
    }
  }
}

// print_each writes what as many prints would, whatever the numbers, the
// room, the form of the stream and the length of the text: one digit or
// two, three, signed, the ends of the range, and long runs of 20 to 99.
TEST(output, print_each_writes_what_prints_would) {
  std::vector<std::int32_t> numbers = {0,  9,   10,  99, 100, -1, -10,
                                       55, INT32_MIN, INT32_MAX, 20};
  for (std::int32_t i = 0; i < 5000; ++i) numbers.push_back(20 + i * 7919 % 80);
  const auto count = static_cast<std::int32_t>(numbers.size());
  for (const std::size_t room : {std::size_t{11}, std::size_t{15}, std::size_t{16},
                                 std::size_t{17}, std::size_t{65536}}) {
    for (const auto form : {console::own_text_form::as_is,
                            console::own_text_form::utf8}) {
      sink printed;
      sink each;
      std::vector<char> buffer(room);
      std::vector<char> other_buffer(room);
      console::output by_prints{.write = write_to_sink, .context = &printed,
                                .buffer = buffer, .own_text = form};
      console::output by_each{.write = write_to_sink, .context = &each,
                              .buffer = other_buffer, .own_text = form};
      const auto next_of = [&numbers](std::size_t& at) {
        return [&numbers, &at] { return numbers[at++]; };
      };
      std::size_t taken = 0;
      for (const std::int32_t number : numbers) console::print(by_prints, "\n\nD1=", number);
      console::print_each(by_each, count, "\n\nD1=", next_of(taken));
      EXPECT_EQ(taken, numbers.size());
      // A text of the program's own that a stream may convert, and one too
      // long for a line to be made once; then none, and fewer than none.
      for (const std::int32_t number : numbers) console::print(by_prints, "\xF1=", number);
      taken = 0;
      console::print_each(by_each, count, "\xF1=", next_of(taken));
      for (const std::int32_t number : numbers) console::print(by_prints, "\nValor:", number);
      taken = 0;
      console::print_each(by_each, count, "\nValor:", next_of(taken));
      taken = 0;
      console::print_each(by_each, 0, "\n\nD1=", next_of(taken));
      console::print_each(by_each, -3, "\n\nD1=", next_of(taken));
      EXPECT_EQ(taken, 0U);
      console::flush(by_prints);
      console::flush(by_each);
      EXPECT_TRUE(same_text(each.written, printed.written))
          << "room " << room << ", form " << static_cast<int>(form);
    }
  }
}

}  // namespace
