// A console that is read and written as characters (UTF-16 code units), as
// Windows' wide console calls take them: what it sends turned into the
// programs' bytes, and their bytes into what it shows. The calls themselves
// are the platform's; this is the part that needs none of them.
#pragma once

#include <cstddef>
#include <string_view>

namespace console::wide_console {

// Units asked of or handed to a console at once: a few KiB, as older
// consoles refuse large requests.
constexpr std::size_t chunk = 1024;

// Reads up to `room` units that the user typed into `into`; returns how
// many, 0 when the read was broken off, -1 when it failed.
using unit_reader = std::ptrdiff_t (*)(void* context, char16_t* into,
                                       std::size_t room);

// Shows `count` units; false when the console did not take them all.
using unit_writer = bool (*)(void* context, const char16_t* units,
                             std::size_t count);

// What one read leaves to be done with the next.
struct reading {
  bool after_carriage_return = false;  // it ended in CR: a LF may follow
  bool at_line_start = true;           // it ended a line, or none was made
};

// Reads a line's worth of what was typed, as Windows-1252 bytes into `into`
// (`room` of them, one or more): Enter (CR, or CR LF, also split over two
// reads) gives one line feed, and Ctrl-Z at the start of a line ends the
// input. A character that Windows-1252 cannot hold becomes '?'. Returns how
// many bytes, 0 at the end of input, or -1 when the console cannot be read.
std::ptrdiff_t read(reading& state, unit_reader read_units, void* context,
                    char* into, std::size_t room);

// Shows Windows-1252 `bytes` as characters, each line feed as CR LF; false
// when the console did not take them.
bool write(std::string_view bytes, unit_writer write_units, void* context);

}  // namespace console::wide_console
