#include "platform/console.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/files.h"

namespace platform {

ConsoleEncoding DetectConsoleEncoding() {
  // The locale's character type, as the C library would pick it: LC_ALL, LC_CTYPE, LANG.
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(var);
    if (value == nullptr || *value == '\0') continue;
    if (::strcasestr(value, "UTF-8") != nullptr || ::strcasestr(value, "UTF8") != nullptr) {
      return ConsoleEncoding::utf8;
    }
    return ConsoleEncoding::raw;
  }
  return ConsoleEncoding::raw;
}

std::string ConsoleBytes(std::string_view cp437_text, ConsoleEncoding encoding) {
  if (encoding == ConsoleEncoding::utf8) return Cp437ToUtf8(cp437_text);
  return std::string(cp437_text);
}

namespace {

// Control codes other than line ends become blanks, so a text that came from a file cannot
// drive the terminal.
bool HasStrayControl(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && c != '\r' && c != '\n') || b == 0x7F) return true;
  }
  return false;
}

std::string WithoutStrayControls(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && c != '\r' && c != '\n') || b == 0x7F) c = ' ';
  }
  return out;
}

int g_write_error = 0;

// One write for the whole text where the system takes it, what stdio may hold going first.
// A failed write gives up, as stdio does: an interrupted write to a stalled pipe must give way.
void WriteOut(std::string_view first, std::string_view second = {}) {
  std::fflush(stdout);
  const auto bytes = [](std::string_view text) {
    return ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  const ByteSpan pieces[2] = {bytes(first), bytes(second)};
  int err = 0;
  if (!WritePieces(STDOUT_FILENO, pieces, false, err) && g_write_error == 0) {
    g_write_error = err != 0 ? err : EIO;
  }
}

// The text as the console shows it: stray controls blanked, in the console's encoding.
std::string_view ForConsole(std::string_view cp437_text, std::string& storage) {
  if (HasStrayControl(cp437_text)) {
    storage = WithoutStrayControls(cp437_text);
    cp437_text = storage;
  }
  // ASCII reads the same in either encoding: most texts need no look at the locale.
  if (IsAscii(cp437_text) || DetectConsoleEncoding() == ConsoleEncoding::raw) return cp437_text;
  storage = Cp437ToUtf8(cp437_text);
  return storage;
}

}  // namespace

void ConsoleWrite(std::string_view cp437_text) {
  std::string storage;
  WriteOut(ForConsole(cp437_text, storage));
}

void ConsoleWriteAscii(std::string_view ascii) {
  WriteOut(ascii);
}

void ConsoleWriteThenAscii(std::string_view cp437_text, std::string_view ascii) {
  std::string storage;
  WriteOut(ForConsole(cp437_text, storage), ascii);
}

int ConsoleWriteError() {
  return g_write_error;
}

void ConsoleClearToEndOfLine() {
  // Only a terminal understands the request; a file or pipe gets nothing.
  if (::isatty(STDOUT_FILENO)) {
    std::fputs("\x1b[K", stdout);
    std::fflush(stdout);
  }
}

}  // namespace platform
