#include "output.h"

#include <array>

namespace console {

bool flush(output& out) {
  if (out.used != 0 && !out.failed) {
    out.failed = !out.drain(out.context, out.buffer.data(), out.used);
    out.last = out.buffer[out.used - 1];
  }
  out.used = 0;
  return !out.failed;
}

void put_beyond(output& out, const char* text, std::size_t count) {
  flush(out);
  if (count > out.buffer.size()) {
    if (!out.failed) out.failed = !out.drain(out.context, text, count);
    out.last = text[count - 1];
    return;
  }
  std::memcpy(out.buffer.data(), text, count);
  out.used = count;
}

char* write_any_number(char* at, std::int32_t number) {
  std::array<char, 11> digits{};  // "-2147483648" at most
  std::size_t first = digits.size();
  auto magnitude = static_cast<std::uint32_t>(number);
  if (number < 0) magnitude = 0U - magnitude;
  do {
    digits[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) digits[--first] = '-';
  const std::size_t count = digits.size() - first;
  std::memcpy(at, digits.data() + first, count);
  return at + count;
}

}  // namespace console
