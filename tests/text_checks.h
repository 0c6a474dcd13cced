// Checks of text, a program's output above all, that say where it differs
// when they fail: the byte at which the two part, and what each holds there,
// from a little before it, rather than only "false", or two whole outputs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace testing_support {

namespace detail {

// `text` around its byte `at`, as GoogleTest prints a string.
inline std::string around(std::string_view text, std::size_t at) {
  constexpr std::size_t before = 24;
  constexpr std::size_t shown = 64;
  const std::size_t from = at < before ? 0 : at - before;
  const std::size_t to = std::min(text.size(), from + shown);
  return (from > 0 ? "..." : "") +
         ::testing::PrintToString(std::string(text.substr(from, to - from))) +
         (to < text.size() ? "..." : "");
}

}  // namespace detail

// Whether `actual` is `expected`, byte for byte.
inline ::testing::AssertionResult same_text(std::string_view actual,
                                            std::string_view expected) {
  const auto parted = std::mismatch(actual.begin(), actual.end(),
                                    expected.begin(), expected.end());
  if (parted.first == actual.end() && parted.second == expected.end())
    return ::testing::AssertionSuccess();
  const auto at = static_cast<std::size_t>(parted.first - actual.begin());
  return ::testing::AssertionFailure()
         << "differs from byte " << at << " on (of " << actual.size()
         << " bytes; expected " << expected.size() << "):\n  it has   "
         << detail::around(actual, at) << "\n  expected "
         << detail::around(expected, at);
}

// Whether `text` starts with `start`.
inline ::testing::AssertionResult starts_with(std::string_view text,
                                              std::string_view start) {
  return same_text(text.substr(0, std::min(text.size(), start.size())), start);
}

// Whether `text` ends with `end`; where it does not, the bytes are counted
// from the start of the end expected.
inline ::testing::AssertionResult ends_with(std::string_view text,
                                            std::string_view end) {
  if (text.size() < end.size()) return same_text(text, end);
  return same_text(text.substr(text.size() - end.size()), end);
}

}  // namespace testing_support
