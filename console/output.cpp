#include "output.h"

#include <algorithm>
#include <array>

#include "charset.h"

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
  while (count != 0) {
    if (out.used == out.buffer.size()) flush(out);
    const std::size_t part = std::min(count, out.buffer.size() - out.used);
    std::memcpy(out.buffer.data() + out.used, text, part);
    out.used += part;
    text += part;
    count -= part;
  }
}

void put_in_utf8(output& out, const char* text) {
  for (; *text != '\0'; ++text) {
    std::array<char, 3> bytes{};
    const std::size_t count = charset::to_utf8(
        charset::from_1252(static_cast<unsigned char>(*text)), bytes.data());
    put(out, bytes.data(), count);
  }
}

}  // namespace console
