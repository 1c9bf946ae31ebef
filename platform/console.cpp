#include "platform/console.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <strings.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/locale_text.h"
#include "platform/signals.h"

namespace platform {

ConsoleEncoding DetectConsoleEncoding() {
  return NamesUtf8(LocaleName()) ? ConsoleEncoding::utf8 : ConsoleEncoding::raw;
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
    if (IsControlCode(c) && c != '\r' && c != '\n') return true;
  }
  return false;
}

std::string WithoutStrayControls(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (IsControlCode(c) && c != '\r' && c != '\n') c = ' ';
  }
  return out;
}

int g_write_error = 0;
// The console stopped taking text once the run was ending: nothing more is written to it.
bool g_given_up = false;

// Once a termination signal has come the run is on its way out, and a console that does not
// take the text (a pipe that nobody reads) must not keep it from ending: each piece waits at
// most this long for room, and is small enough to go in without blocking once there is room.
constexpr int kEndingWaitMs = 250;
constexpr std::size_t kEndingPiece = PIPE_BUF;

void Failed(int err) {
  if (g_write_error == 0) g_write_error = err != 0 ? err : EIO;
}

// Drops what a write took from the front of the pieces, and the empty ones there.
void Skip(std::span<ByteSpan>& pieces, std::size_t written) {
  while (!pieces.empty() && written >= pieces.front().size()) {
    written -= pieces.front().size();
    pieces = pieces.subspan(1);
  }
  if (!pieces.empty()) pieces.front() = pieces.front().subspan(written);
}

// The rest of a text, for the run's end: false when the console does not take it in time.
bool WriteWhileEnding(std::span<const ByteSpan> rest) {
  for (ByteSpan piece : rest) {
    while (!piece.empty()) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      int ready;
      do {
        ready = ::poll(&p, 1, kEndingWaitMs);
      } while (ready < 0 && errno == EINTR);
      if (ready <= 0 || (p.revents & POLLOUT) == 0) {
        Failed(ready < 0 ? errno : EAGAIN);
        return false;
      }
      const ssize_t n = ::write(STDOUT_FILENO, piece.data(), std::min(piece.size(), kEndingPiece));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Failed(n < 0 ? errno : EIO);
        return false;
      }
      piece = piece.subspan(static_cast<std::size_t>(n));
    }
  }
  return true;
}

// One write for the whole text where the system takes it, what stdio may hold going first.
// A write that a termination signal cuts short (a stalled pipe) is finished as the texts of a
// run that is ending are written, which never wait long; any other failed write gives up, as
// stdio does.
void WriteOut(std::string_view first, std::string_view second = {}) {
  std::fflush(stdout);
  if (g_given_up) return;
  const auto bytes = [](std::string_view text) {
    return ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  ByteSpan pieces[2] = {bytes(first), bytes(second)};
  std::span<ByteSpan> rest(pieces);
  Skip(rest, 0);
  while (!rest.empty() && TerminationRequested() == 0) {
    iovec iov[2];
    int count = 0;
    for (ByteSpan piece : rest)
      iov[count++] = {const_cast<std::uint8_t*>(piece.data()), piece.size()};
    const ssize_t n = ::writev(STDOUT_FILENO, iov, count);
    if (n < 0 && errno == EINTR && TerminationRequested() != 0) break;
    // Standard output shared in non-blocking mode: the text waits for room.
    if (n < 0 && HasRoomAgain(STDOUT_FILENO, errno)) continue;
    if (n <= 0) {
      Failed(n < 0 ? errno : EIO);
      return;
    }
    Skip(rest, static_cast<std::size_t>(n));
  }
  if (!rest.empty() && !WriteWhileEnding(rest)) g_given_up = true;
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

void HoldClosedStandardDescriptors() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: `fd` itself, as the ones below it are open by now.
    const int held = ::open("/dev/null", O_RDONLY | O_NOCTTY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

void ConsoleClearToEndOfLine() {
  // Only a terminal understands the request; a file or pipe gets nothing.
  if (::isatty(STDOUT_FILENO)) {
    std::fputs("\x1b[K", stdout);
    std::fflush(stdout);
  }
}

}  // namespace platform
