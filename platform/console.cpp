#include "platform/console.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"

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

// One write for the whole text where the system takes it, what stdio may hold going first.
// A failed write gives up, as stdio does: an interrupted write to a stalled pipe must give way.
void WriteOut(std::string_view bytes) {
  std::fflush(stdout);
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void ConsoleWrite(std::string_view cp437_text) {
  std::string cleaned;
  if (HasStrayControl(cp437_text)) {
    cleaned = WithoutStrayControls(cp437_text);
    cp437_text = cleaned;
  }
  if (DetectConsoleEncoding() == ConsoleEncoding::raw || IsAscii(cp437_text)) {
    WriteOut(cp437_text);
  } else {
    WriteOut(Cp437ToUtf8(cp437_text));
  }
}

void ConsoleWriteAscii(std::string_view ascii) {
  WriteOut(ascii);
}

void ConsoleClearToEndOfLine() {
  // Only a terminal understands the request; a file or pipe gets nothing.
  if (::isatty(STDOUT_FILENO)) {
    std::fputs("\x1b[K", stdout);
    std::fflush(stdout);
  }
}

}  // namespace platform
