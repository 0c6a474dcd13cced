// A small pseudo-random generator that draws the same numbers from the same
// seed on every platform and word size: a 64-bit linear congruential
// generator (Knuth's MMIX constants) whose top 31 bits are drawn, as the
// low bits of such a generator repeat too soon.
#pragma once

#include <cstdint>

// State of the generator; seed it once, then draw.
struct random_numbers {
  std::uint64_t state = 0;  // the seed, then the last state drawn from

  // The next number, from 0 to 2^31 - 1.
  std::uint32_t next() {
    state = state * 6364136223846793005U + 1442695040888963407U;
    return static_cast<std::uint32_t>(state >> 33U);
  }
};

// The values of the diagonal's cells.
constexpr std::int32_t cell_lowest = 20;
constexpr std::int32_t cell_highest = 99;

// A diagonal cell's value, from cell_lowest to cell_highest, made from a
// draw.
inline std::int32_t cell_value(std::uint32_t draw) {
  return static_cast<std::int32_t>(draw % (cell_highest - cell_lowest + 1)) + cell_lowest;
}
