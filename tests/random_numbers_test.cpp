// random_diagonal's generator: the same numbers from the same seed on every
// platform, and diagonal values that are spread evenly from 20 to 99.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "output.h"
#include "random_numbers.h"

namespace {

// Every diagonal value goes out as a line that print_each makes once.
static_assert(console::detail::made_lowest <= cell_lowest &&
              cell_highest <= console::detail::made_highest);

TEST(random_numbers, draw_a_known_sequence_from_a_known_seed) {
  // Worked out apart from this code, in arbitrary-precision arithmetic:
  // state = (state * 6364136223846793005 + 1442695040888963407) mod 2^64,
  // and each draw is state >> 33.
  random_numbers generator{20261212};
  const std::vector<std::uint32_t> draws = {
      1445000894, 330354299, 1224825153, 348831186,
      584533350,  1796886722, 612967619, 1046613059};
  for (const std::uint32_t expected : draws)
    EXPECT_EQ(generator.next(), expected);
}

// Over many draws every value from 20 to 99 turns up, about as often as any
// other: Pearson's chi-square over the 80 values (79 degrees of freedom)
// stays under 150, which a fair generator exceeds less than once in 100,000 seeds
// and a broken one (a constant, a short cycle, poor low bits) far exceeds.
TEST(random_numbers, spread_the_values_evenly_from_20_to_99) {
  constexpr int draws = 800'000;
  for (const std::uint64_t seed : {0ULL, 1ULL, 1765000000ULL}) {
    random_numbers generator{seed};
    std::array<int, 100> seen{};
    for (int i = 0; i < draws; ++i) {
      const std::int32_t value = cell_value(generator.next());
      ASSERT_GE(value, 20);
      ASSERT_LE(value, 99);
      ++seen[static_cast<std::size_t>(value)];
    }
    const double expected = draws / 80.0;
    double chi_square = 0;
    for (std::size_t value = 20; value <= 99; ++value) {
      EXPECT_GT(seen[value], 0) << value << ", seed " << seed;
      const double off = seen[value] - expected;
      chi_square += off * off / expected;
    }
    EXPECT_LT(chi_square, 150.0) << "seed " << seed;
  }
}

}  // namespace
