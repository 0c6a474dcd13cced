#include "output.h"

#include <algorithm>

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

}  // namespace console
