// The console layer's costs per answer read and per value written, and the
// generator's per draw: where the programs' time goes, measured in place.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "input.h"
#include "output.h"
#include "random_numbers.h"

namespace {

// Hands out the same answers over and over, in blocks of up to 64 KiB.
struct endless {
  std::string block;     // whole copies of the answers
  std::size_t next = 0;  // where the next fill starts in `block`
};

std::ptrdiff_t fill_endlessly(void* context, char* into, std::size_t room) {
  auto& from = *static_cast<endless*>(context);
  const std::size_t count = std::min(room, from.block.size() - from.next);
  std::memcpy(into, from.block.data() + from.next, count);
  from.next = (from.next + count) % from.block.size();
  return static_cast<std::ptrdiff_t>(count);
}

// An endless source of `answers`.
endless repeated(const std::string& answers) {
  endless from;
  while (from.block.size() + answers.size() <= 65536) from.block += answers;
  return from;
}

void drop(void*, const char*, std::size_t) {}

// One person's answers, read as lightest_woman reads them.
void read_a_person(benchmark::State& state) {
  endless from = repeated("Ana Maria\nf\n57\n1\n");
  std::vector<char> room(65536);
  console::input in{.fill = fill_endlessly, .context = &from, .buffer = room};
  std::array<char, 128> name{};
  std::array<char, 2> sex{};
  std::int32_t weight = 0;
  std::int32_t choice = 0;
  for (auto _ : state) {
    console::discard_unread(in);
    console::read_line(in, name);
    console::discard_unread(in);
    console::read_word(in, sex);
    console::read_int(in, weight);
    console::read_int(in, choice);
    benchmark::DoNotOptimize(weight + choice);
  }
}
BENCHMARK(read_a_person);

// One diagonal line, written as random_diagonal writes it.
void write_a_value(benchmark::State& state) {
  std::vector<char> room(65536);
  console::output out{.write = drop, .buffer = room};
  std::int32_t value = 20;
  for (auto _ : state) {
    console::print(out, "\n\nD1=", value);
    value = value == 99 ? 20 : value + 1;
  }
  console::flush(out);
}
BENCHMARK(write_a_value);

// One value of the diagonal, drawn.
void draw_a_value(benchmark::State& state) {
  random_numbers generator{12345};
  for (auto _ : state) benchmark::DoNotOptimize(generator.next() % 80 + 20);
}
BENCHMARK(draw_a_value);

}  // namespace

BENCHMARK_MAIN();
