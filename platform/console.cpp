#include "platform/console.h"

#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>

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

// Drops what a write took from the front of the pieces.
void Skip(std::span<ByteSpan>& pieces, std::size_t written) {
  while (!pieces.empty() && written >= pieces.front().size()) {
    written -= pieces.front().size();
    pieces = pieces.subspan(1);
  }
  if (!pieces.empty()) pieces.front() = pieces.front().subspan(written);
}

std::int64_t NowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// One write for the whole text where the system takes it, what stdio may hold going first.
// A failed write gives up, as stdio does. An interrupted one goes on while the reader takes the
// rest within a second: a termination signal must not cut the line that says a file was sent,
// and a stalled pipe still gives way.
void WriteOut(std::string_view first, std::string_view second = {}) {
  constexpr int kPatienceMs = 1000;
  std::fflush(stdout);
  const auto bytes = [](std::string_view text) {
    return ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  ByteSpan pieces[2] = {bytes(first), bytes(second)};
  std::span<ByteSpan> rest(pieces);
  int err = 0;
  const std::int64_t give_up = NowMs() + kPatienceMs;
  for (;;) {
    std::size_t written = 0;
    if (WritePieces(STDOUT_FILENO, rest, false, err, &written)) return;
    Skip(rest, written);
    if (err != EINTR) break;
    const std::int64_t left = give_up - NowMs();
    if (left <= 0) break;
    pollfd ready{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&ready, 1, static_cast<int>(left)) == 0) break;
  }
  if (g_write_error == 0) g_write_error = err != 0 ? err : EIO;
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
