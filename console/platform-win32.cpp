// Windows. Through pipes and files, standard input and output stay text
// streams: the run-time library turns each line feed into CR LF on the way
// out and CR LF back into a line feed on the way in. A console is read and
// written as characters, converted from and to Windows-1252 whatever its
// code page (wide_console.h); this file makes only the calls, each through
// win32_calls.h's table.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "charset.h"
#include "platform.h"
#include "wide_console.h"
#include "win32_calls.h"

namespace console::platform {

// The system's own calls, until a test puts its stand-ins here.
win32_calls system_calls = {
    .get_std_handle = GetStdHandle,
    .get_console_mode = GetConsoleMode,
    .read_console = ReadConsoleW,
    .write_console = WriteConsoleW,
    .read = _read,
    .write = _write,
};

namespace {

// The console behind the standard handle `which`, or nullptr for none (no
// handle at all has no console mode either).
HANDLE console_of(DWORD which) {
  HANDLE handle = system_calls.get_std_handle(which);
  DWORD mode = 0;
  return system_calls.get_console_mode(handle, &mode) != 0 ? handle : nullptr;
}

HANDLE input_console = nullptr;   // standard input's console, if it is one
HANDLE output_console = nullptr;  // standard output's console, if it is one
HANDLE error_console = nullptr;   // standard error's console, if it is one

// Why the last read or write failed: the system's error code, and where
// the run-time library gave none, its own errno (0 for neither: it wrote
// nothing and said nothing).
DWORD failed_with = 0;
int library_failed_with = 0;

// Notes the failure of a console call.
void note_system_failure() noexcept {
  failed_with = GetLastError();
  library_failed_with = 0;
}

// Notes a write that wrote nothing, yet reported no failure, whose error
// codes are then those of some earlier call.
void note_failure_without_reason() noexcept {
  failed_with = 0;
  library_failed_with = 0;
}

// Notes the failure of the run-time library's _read or _write, which keeps
// the system's code beside errno.
void note_library_failure() noexcept {
  failed_with = _doserrno;
  library_failed_with = errno;
}

// The system's reason, in Windows-1252, for failure_reason().
std::array<char, 512> reason{};

// What the last console read left for the next.
wide_console::reading console_reading;

// Reads units typed at the input console (see wide_console::unit_reader).
std::ptrdiff_t read_units(void* /*context*/, char16_t* into,
                          std::size_t room) {
  std::array<wchar_t, wide_console::chunk> wide{};
  DWORD got = 0;
  const auto asked = static_cast<DWORD>(std::min(room, wide.size()));
  const BOOL read =
      system_calls.read_console(input_console, wide.data(), asked, &got, nullptr);
  if (read == 0) {
    note_system_failure();
    return -1;
  }
  std::memcpy(into, wide.data(), got * sizeof(wchar_t));
  return static_cast<std::ptrdiff_t>(got);
}

// Shows units on the console `context` (see wide_console::unit_writer).
bool write_units(void* context, const char16_t* units, std::size_t count) {
  std::array<wchar_t, 2 * wide_console::chunk> wide{};
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  for (std::size_t done = 0; done != count;) {
    const std::size_t part = std::min(count - done, wide.size());
    std::memcpy(wide.data(), units + done, part * sizeof(char16_t));
    DWORD written = 0;
    const BOOL shown = system_calls.write_console(
        static_cast<HANDLE>(context), wide.data(), static_cast<DWORD>(part),
        &written, nullptr);
    if (shown == 0) {
      note_system_failure();
      return false;
    }
    if (written == 0) {
      note_failure_without_reason();
      return false;
    }
    done += written;
  }
  return true;
}

// Writes all of `bytes` to `fd`; false when it cannot.
bool write_all(int fd, const char* bytes, std::size_t count) {
  while (count != 0) {
    const int done = system_calls.write(fd, bytes, static_cast<unsigned>(count));
    if (done < 0) {
      note_library_failure();
      return false;
    }
    if (done == 0) {
      note_failure_without_reason();
      return false;
    }
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

}  // namespace

own_text_form prepare_streams() {
  input_console = console_of(STD_INPUT_HANDLE);
  output_console = console_of(STD_OUTPUT_HANDLE);
  error_console = console_of(STD_ERROR_HANDLE);
  return own_text_form::as_is;  // a console gets characters, never UTF-8
}

own_text_form error_text_form() { return own_text_form::as_is; }

bool input_in_utf8() { return false; }

bool is_terminal(int stream) {
  const std::array consoles{input_console, output_console, error_console};
  return consoles[static_cast<std::size_t>(stream)] != nullptr;
}

void name_the_manual(output& out, const char* /*program*/) {
  print(out, "LEAME.txt, junto al programa");
}

const char* failure_reason() {
  // The run-time library's words where the system gave no code.
  if (failed_with == 0) {
    if (library_failed_with == 0) return nullptr;
    return std::strerror(library_failed_with);  // NOLINT(concurrency-mt-unsafe)
  }
  // In the user's language, without the line end and the full stop; none
  // for a code that the system has no words for.
  std::array<wchar_t, reason.size() - 1> wide{};
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      failed_with, 0, wide.data(), static_cast<DWORD>(wide.size()), nullptr);
  constexpr std::wstring_view ends = L"\r\n .";
  while (length > 0 && ends.find(wide[length - 1]) != ends.npos) --length;
  if (length == 0) return nullptr;
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  std::u16string_view units{reinterpret_cast<const char16_t*>(wide.data()),  // NOLINT
                            length};
  reason[charset::utf16_to_1252(units, reason.data())] = '\0';
  return reason.data();
}

std::ptrdiff_t read_input(char* into, std::size_t room) {
  if (input_console != nullptr)
    return wide_console::read(console_reading, read_units, nullptr, into, room);
  const int got = system_calls.read(0, into, static_cast<unsigned>(room));
  if (got >= 0) return got;
  // No standard input at all is an empty one: the run-time library finds
  // no such stream (EBADF, and no system error), or, under wine, reads it
  // as EINVAL. One that the system refuses to read, as one open only for
  // writing, cannot be read (wine reads it as EINVAL).
  if ((errno == EBADF && _doserrno == 0) || errno == EINVAL) return 0;
  note_library_failure();
  return got;
}

bool write_output(const char* bytes, std::size_t count) {
  if (output_console != nullptr)
    return wide_console::write({bytes, count}, write_units, output_console);
  return write_all(1, bytes, count);
}

void write_error(const char* bytes, std::size_t count) {
  // There is nowhere left to complain of a failure here.
  if (error_console != nullptr)
    (void)wide_console::write({bytes, count}, write_units, error_console);
  else
    (void)write_all(2, bytes, count);
}

void pause(output& /*out*/) {
  // Handing PAUSE to the command interpreter is the point here.
  (void)std::system("PAUSE");  // NOLINT(cert-env33-c)
}

}  // namespace console::platform
