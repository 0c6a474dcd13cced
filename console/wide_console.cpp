/*
 * Converts console units to the programs' bytes and back, through functions that the caller passes
 * in. What one read must tell the next stays in the caller's `state`; writing keeps nothing
 * between calls.
 */
#include "wide_console.h"

#include <algorithm>
#include <array>

#include "charset.h"

namespace console::wide_console {

std::ptrdiff_t read(reading& state, unit_reader read_units, void* context,
                    char* into, std::size_t room) {
  std::array<char16_t, chunk> units{};
  for (;;) {
    const std::ptrdiff_t got =
        read_units(context, units.data(), std::min(room, units.size()));
    if (got <= 0) return got;
    const std::size_t converted = charset::utf16_to_1252(
        {units.data(), static_cast<std::size_t>(got)}, into);
    // Line ends are rewritten in place: `count` never passes `i`, so no unread byte is
    // overwritten. "a", CR, LF comes out as "a", LF.
    std::size_t count = 0;
    for (std::size_t i = 0; i < converted; ++i) {
      const char c = into[i];
      if (c == '\n' && state.after_carriage_return) {
        state.after_carriage_return = false;
        continue;
      }
      state.after_carriage_return = c == '\r';
      into[count++] = c == '\r' ? '\n' : c;
    }
    if (count == 0) continue;  // only the LF of a CR LF: read on
    // Tested only after a leftover LF is dropped: with CR ending the last read, LF and Ctrl-Z
    // arriving together still end the input.
    if (state.at_line_start && into[0] == '\x1A') return 0;
    state.at_line_start = into[count - 1] == '\n';
    return static_cast<std::ptrdiff_t>(count);
  }
}

bool write(std::string_view bytes, unit_writer write_units, void* context) {
  std::array<char16_t, 2 * chunk> units{};  // room for a CR before each LF
  while (!bytes.empty()) {
    const std::string_view part = bytes.substr(0, chunk);
    std::size_t count = 0;
    for (const char byte : part) {
      if (byte == '\n') units[count++] = u'\r';
      units[count++] = static_cast<char16_t>(
          charset::from_1252(static_cast<unsigned char>(byte)));
    }
    if (!write_units(context, units.data(), count)) return false;
    bytes.remove_prefix(part.size());
  }
  return true;
}

}  // namespace console::wide_console
