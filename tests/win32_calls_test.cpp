// The Windows console layer where the system fails it: stand-ins for its
// calls (win32_calls.h) give a console that breaks a read off or is gone, a
// console or a pipe that takes nothing, a stream that was never there, and
// reads and writes in parts. What the user would see is checked: the
// message, with the system's words for the failure, or none where the
// system gave none. The system's words are those of wine, under which these
// tests run (wine_words.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "console.h"
#include "platform.h"
#include "win32_calls.h"
#include "wine_words.h"

namespace {

using console::platform::system_calls;

// The standard streams as the stand-ins give them.
struct streams {
  bool consoles = false;  // all three are consoles, else all three pipes

  // Input: what each read hands over in turn (typed at the console, or
  // from the pipe); then the end of input, or where one of these is set,
  // the failure of the read.
  std::vector<std::u16string> typed;
  std::vector<std::string> piped;
  DWORD console_read_error = 0;  // the system's code for ReadConsoleW
  int read_errno = 0;            // errno and _doserrno for _read
  unsigned long read_doserrno = 0;

  // Output: at most so much is taken by each call; where `refused` is
  // set, the calls take nothing, failing with these codes (all 0: taking
  // nothing, yet succeeding, the codes left as they were; or, where
  // `console_fails_without_code` is set, the console's failing with 0).
  std::size_t taken_at_once = 1 << 20;
  bool refused = false;
  DWORD console_write_error = 0;
  bool console_fails_without_code = false;
  int write_errno = 0;
  unsigned long write_doserrno = 0;

  // What the calls took: each console's units, each pipe's bytes, by
  // stream (1: standard output, 2: standard error).
  std::array<std::u16string, 3> shown;
  std::array<std::string, 3> written;
  std::size_t reads = 0;
};

streams* world = nullptr;

// The stand-ins' handles are the stream's number, one up.
HANDLE WINAPI get_std_handle(DWORD which) {
  const int stream = which == STD_INPUT_HANDLE ? 0 : which == STD_OUTPUT_HANDLE ? 1 : 2;
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(stream + 1));  // NOLINT
}
std::size_t stream_of(HANDLE handle) {
  return static_cast<std::size_t>(reinterpret_cast<std::intptr_t>(handle)) - 1;  // NOLINT
}

BOOL WINAPI get_console_mode(HANDLE /*handle*/, LPDWORD mode) {
  *mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
  return world->consoles ? TRUE : FALSE;
}

BOOL WINAPI read_console(HANDLE handle, LPVOID into, DWORD room, LPDWORD got,
                         LPVOID /*control*/) {
  EXPECT_EQ(stream_of(handle), 0U);
  if (world->reads == world->typed.size()) {
    *got = 0;
    if (world->console_read_error == 0) return TRUE;
    SetLastError(world->console_read_error);
    return FALSE;
  }
  const std::u16string& units = world->typed[world->reads++];
  EXPECT_LE(units.size(), room);
  std::memcpy(into, units.data(), units.size() * sizeof(char16_t));
  *got = static_cast<DWORD>(units.size());
  return TRUE;
}

BOOL WINAPI write_console(HANDLE handle, const VOID* units, DWORD count,
                          LPDWORD written, LPVOID /*reserved*/) {
  *written = 0;
  if (world->refused) {
    if (world->console_write_error == 0 && !world->console_fails_without_code)
      return TRUE;
    SetLastError(world->console_write_error);
    return FALSE;
  }
  *written = static_cast<DWORD>(std::min<std::size_t>(count, world->taken_at_once));
  world->shown[stream_of(handle)].append(static_cast<const char16_t*>(units), *written);
  return TRUE;
}

int __cdecl read_pipe(int fd, void* into, unsigned room) {
  EXPECT_EQ(fd, 0);
  if (world->reads == world->piped.size()) {
    if (world->read_errno == 0) return 0;
    errno = world->read_errno;
    _doserrno = world->read_doserrno;
    return -1;
  }
  const std::string& bytes = world->piped[world->reads++];
  EXPECT_LE(bytes.size(), room);
  std::memcpy(into, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

int __cdecl write_pipe(int fd, const void* bytes, unsigned count) {
  if (world->refused) {
    if (world->write_errno == 0) return 0;
    errno = world->write_errno;
    _doserrno = world->write_doserrno;
    return -1;
  }
  const auto taken = static_cast<unsigned>(std::min<std::size_t>(count, world->taken_at_once));
  world->written.at(static_cast<std::size_t>(fd)).append(static_cast<const char*>(bytes), taken);
  return static_cast<int>(taken);
}

// Each test runs the console layer over the stand-ins of `world`, as a
// program named "prueba" would, and puts back the system's calls and a
// standard input never read after it.
class win32_console : public testing::Test {
 protected:
  void SetUp() override {
    world = &given;
    system_calls = {.get_std_handle = get_std_handle,
                    .get_console_mode = get_console_mode,
                    .read_console = read_console,
                    .write_console = write_console,
                    .read = read_pipe,
                    .write = write_pipe};
  }
  void TearDown() override {
    system_calls = the_systems;
    console::standard_input = never_read;
    world = nullptr;
  }

  // Starts a test case over streams as the stand-ins give them at first,
  // standard input not yet read; returns them, to be set.
  streams& start() {
    given = streams{};
    console::standard_input = never_read;
    return given;
  }

  // Asks for a name, as the programs do, and reads the line answered,
  // complaining as they do when the input ran out: what was read, or $
  // where nothing was.
  std::string ask_a_name() {
    console::begin("prueba");
    console::print(console::standard_output, "Nombre: ");
    std::array<char, 32> name{};
    const console::answer read = console::read_line(console::standard_input, name);
    if (read != console::answer::end_of_input) {
      console::complain("le\xED" "do");
      return name.data();
    }
    console::complain_input_ran_out("la entrada termin\xF3");
    return "$";
  }

  streams given;

 private:
  const console::platform::win32_calls the_systems = system_calls;
  const console::input never_read = console::standard_input;
};

// What the console shows for the programs' bytes: each line feed as CR LF,
// and Windows-1252 as characters.
std::u16string shown(const std::u16string& text) {
  std::u16string units;
  for (const char16_t unit : text) {
    if (unit == u'\n') units += u'\r';
    units += unit;
  }
  return units;
}

// `ascii` in UTF-16, a unit a letter.
std::u16string widened(const char* ascii) {
  return std::u16string(ascii, ascii + std::strlen(ascii));
}

TEST_F(win32_console, a_console_that_fails_a_read_ends_it_saying_why_if_it_can) {
  const std::u16string read_failed =
      u"\nprueba: no se pudo leer la entrada est\u00E1ndar: ";
  const struct {
    const char* what;
    std::vector<std::u16string> typed;
    DWORD error;
    std::string read;
    std::u16string message;
  } cases[] = {
      {"a read broken off (Ctrl-C)", {}, ERROR_OPERATION_ABORTED, "$",
       read_failed + widened(wine_words::operation_aborted) + u"\n"},
      {"a console gone", {}, ERROR_INVALID_HANDLE, "$",
       read_failed + widened(wine_words::invalid_handle) + u"\n"},
      // An application's own code, for which the system has no words.
      {"a code without words", {}, 0xE0000001, "$",
       u"\nprueba: no se pudo leer la entrada est\u00E1ndar\n"},
      // A line longer than a read takes ends only with the read that brings
      // its Enter: the line on screen stays open until then.
      {"a line in two reads", {u"Ana", u" Mar\u00EDa\r\n"}, 0,
       "Ana Mar\xED" "a", u"prueba: le\u00EDdo\n"},
      {"the end of input", {}, 0, "$",
       u"\nprueba: la entrada termin\u00F3\n"},
  };
  for (const auto& c : cases) {
    streams& s = start();
    s.consoles = true;
    s.typed = c.typed;
    s.console_read_error = c.error;
    EXPECT_EQ(ask_a_name(), c.read) << c.what;
    EXPECT_EQ(given.shown[1], u"Nombre: ") << c.what;
    EXPECT_EQ(given.shown[2], shown(c.message)) << c.what;
  }
}

TEST_F(win32_console, a_pipe_never_there_is_an_empty_one_and_one_that_fails_says_why) {
  const struct {
    const char* what;
    int error;
    unsigned long system_error;
    std::string message;
  } cases[] = {
      // Windows' run-time library, and wine's, for a stream never there.
      {"no stream", EBADF, 0, "prueba: la entrada termin\xF3\n"},
      {"no stream, under wine", EINVAL, 0, "prueba: la entrada termin\xF3\n"},
      {"a handle refused", EBADF, ERROR_INVALID_HANDLE,
       "prueba: no se pudo leer la entrada est\xE1ndar: Invalid handle\n"},
      {"the library's failure alone", EIO, 0,
       "prueba: no se pudo leer la entrada est\xE1ndar: " + std::string(std::strerror(EIO)) + "\n"},
  };
  for (const auto& c : cases) {
    streams& s = start();
    s.piped = {"Ana\n"};
    s.read_errno = c.error;
    s.read_doserrno = c.system_error;
    EXPECT_EQ(ask_a_name(), "Ana") << c.what;
    EXPECT_EQ(ask_a_name(), "$") << c.what;
    EXPECT_EQ(given.written[1], "Nombre: Nombre: ") << c.what;
    EXPECT_EQ(given.written[2], "prueba: le\xED" "do\n" + c.message) << c.what;
  }
}

TEST_F(win32_console, output_that_is_not_taken_fails_saying_why_if_the_system_said) {
  const struct {
    const char* what;
    bool consoles;
    DWORD console_error;
    int error;
    unsigned long system_error;
    const char* reason;
    bool console_fails_without_code = false;
  } cases[] = {
      {"a console gone", true, ERROR_INVALID_HANDLE, 0, 0, wine_words::invalid_handle},
      {"a console that takes nothing", true, 0, 0, 0, nullptr},
      {"a full disk", false, 0, ENOSPC, ERROR_DISK_FULL, wine_words::disk_full},
      {"a full disk, the library's words", false, 0, ENOSPC, 0, std::strerror(ENOSPC)},
      {"a console that fails with no code", true, 0, 0, 0, nullptr, true},
      {"a file that takes nothing", false, 0, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    streams& s = start();
    // First a write to a file that is refused, with codes of the system's
    // and the library's that are none of the case's: the reason of this
    // earlier failure is not the case's own.
    s.refused = true;
    s.write_errno = EACCES;
    s.write_doserrno = ERROR_ACCESS_DENIED;
    console::begin("prueba");
    ASSERT_FALSE(console::platform::write_output("Hola\n", 5)) << c.what;

    s.consoles = c.consoles;
    s.console_write_error = c.console_error;
    s.console_fails_without_code = c.console_fails_without_code;
    s.write_errno = c.error;
    s.write_doserrno = c.system_error;
    // The codes that the earlier failure left, which a write of nothing
    // leaves as they are.
    SetLastError(ERROR_ACCESS_DENIED);
    errno = EACCES;
    _doserrno = ERROR_ACCESS_DENIED;
    console::begin("prueba");
    EXPECT_FALSE(console::platform::write_output("Hola\n", 5)) << c.what;
    const char* reason = console::platform::failure_reason();
    EXPECT_EQ(reason == nullptr ? "(none)" : std::string(reason),
              c.reason == nullptr ? "(none)" : std::string(c.reason)) << c.what;
  }
}

TEST_F(win32_console, output_taken_in_parts_is_written_whole) {
  for (const bool consoles : {true, false}) {
    streams& s = start();
    s.consoles = consoles;
    s.taken_at_once = 3;
    console::begin("prueba");
    EXPECT_TRUE(console::platform::write_output("Peso: 50\n", 9)) << consoles;
    if (consoles)
      EXPECT_EQ(given.shown[1], u"Peso: 50\r\n");
    else
      EXPECT_EQ(given.written[1], "Peso: 50\n");
  }
}

}  // namespace
