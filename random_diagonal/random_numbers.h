// A small pseudo-random generator (SplitMix64) that draws the same numbers
// from the same seed on every platform and word size.
#pragma once

#include <cstdint>

// State of the generator; seed it once, then draw.
struct random_numbers {
  std::uint64_t state = 0;  // advances by a fixed odd step on every draw

  // The next number, from 0 to 2^31 - 1.
  std::int32_t next() {
    state += 0x9E3779B97F4A7C15U;
    std::uint64_t mixed = state;
    mixed = (mixed ^ (mixed >> 30U)) * 0xBF58476D1CE4E5B9U;
    mixed = (mixed ^ (mixed >> 27U)) * 0x94D049BB133111EBU;
    mixed ^= mixed >> 31U;
    return static_cast<std::int32_t>(mixed >> 33U);
  }
};
