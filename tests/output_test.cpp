// The console layer's output: formatting, order through the buffer, and
// what happens once a write has failed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output.h"

namespace {

// Where test output goes; refuses everything once `broken` is set.
struct sink {
  std::string written;  // everything drained so far
  int drains = 0;       // calls to the drain
  bool broken = false;  // whether writes fail
};

bool drain_to_sink(void* context, const char* bytes, std::size_t count) {
  auto& to = *static_cast<sink*>(context);
  ++to.drains;
  if (to.broken) return false;
  to.written.append(bytes, count);
  return true;
}

TEST(output, formats_integers_as_percent_d_does) {
  sink to;
  std::vector<char> room(65536);
  console::output out{.drain = drain_to_sink, .context = &to, .buffer = room};
  console::print(out, "\nDIA #", 1, " ", 0, " ", -7, " ", INT32_MIN, " ",
                 INT32_MAX);
  EXPECT_TRUE(console::flush(out));
  EXPECT_EQ(to.written, "\nDIA #1 0 -7 -2147483648 2147483647");
}

TEST(output, keeps_the_order_of_small_and_large_writes) {
  sink to;
  std::vector<char> room(65536);
  console::output out{.drain = drain_to_sink, .context = &to, .buffer = room};
  const std::string large(200'000, 'x');
  std::string expected;
  for (int i = 0; i < 20'000; ++i) {
    console::print(out, "\n\nD1=", i);
    expected += "\n\nD1=" + std::to_string(i);
  }
  console::put(out, large.data(), large.size());
  console::print(out, "end");
  console::flush(out);
  EXPECT_EQ(to.written, expected + large + "end");
  EXPECT_LT(to.drains, 10);  // a few large writes, not one per print
}

// What may be printed: texts (the program's own, or as typed) and 32-bit
// integers; any other type fails to compile rather than convert.
template <class Part>
concept prints = requires(console::output& out, const Part& part) {
  console::print(out, part);
};
static_assert(prints<const char*> && prints<char[6]>);
static_assert(prints<console::typed> && prints<std::int32_t>);
static_assert(!prints<std::size_t> && !prints<std::int64_t>);
static_assert(!prints<char> && !prints<bool> && !prints<double>);
static_assert(!prints<std::uint32_t> && !prints<std::int16_t>);

TEST(output, stays_failed_once_a_write_fails) {
  sink to;
  to.broken = true;
  std::vector<char> room(65536);
  console::output out{.drain = drain_to_sink, .context = &to, .buffer = room};
  console::print(out, "lost");
  EXPECT_FALSE(console::flush(out));
  to.broken = false;
  console::print(out, "also lost");
  EXPECT_FALSE(console::flush(out));
  EXPECT_EQ(to.written, "");
}

}  // namespace
