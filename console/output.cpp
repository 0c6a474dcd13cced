#include "output.h"

namespace console {

bool flush(output& out) {
  if (out.used != 0 && !out.failed) {
    out.failed = !out.drain(out.context, out.buffer.data(), out.used);
    out.last = out.buffer[out.used - 1];
  }
  out.used = 0;
  return !out.failed;
}

void put(output& out, const char* text, std::size_t count) {
  if (count > out.buffer.size() - out.used) {
    flush(out);
    if (count > out.buffer.size()) {
      if (!out.failed) out.failed = !out.drain(out.context, text, count);
      out.last = text[count - 1];
      return;
    }
  }
  std::memcpy(out.buffer.data() + out.used, text, count);
  out.used += count;
}

void put(output& out, std::int32_t number) {
  std::array<char, 11> digits{};  // "-2147483648" at most
  std::size_t first = digits.size();
  std::uint32_t magnitude = static_cast<std::uint32_t>(number);
  if (number < 0) magnitude = 0U - magnitude;
  do {
    digits[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) digits[--first] = '-';
  put(out, digits.data() + first, digits.size() - first);
}

}  // namespace console
