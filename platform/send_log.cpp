#include "platform/send_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/clock.h"
#include "platform/format.h"

namespace platform {
namespace {

struct LogState {
  std::string path;
  bool failure_said = false;
};

LogState& State() {
  static LogState state;
  return state;
}

std::string LocalStamp() {
  const std::time_t t = static_cast<std::time_t>(CurrentNetTime());
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr) return "0000-00-00 00:00:00";
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace

void SetSendLogPath(const std::string& path) {
  LogState& st = State();
  st.failure_said = false;
  st.path.clear();
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::current_path(ec) / p;
  st.path = ec ? path : p.string();
}

const std::string& SendLogPath() {
  return State().path;
}

bool WriteSendLogLine(std::string_view text, std::string& error) {
  const LogState& st = State();
  if (st.path.empty()) return true;
  std::string line = LocalStamp();
  line += ' ';
  line += text;
  line += '\n';
  // Opened by name for each line: after a rotation the next line starts the new file. No
  // link is followed, so the log cannot be pointed at another file; a pipe is not waited for.
  // The line is one short write, which a signal does not cut.
  const int fd = ::open(st.path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::string("Couldn't open KORVEX.LOG: ") + std::strerror(errno);
    return false;
  }
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  const int err = n < 0 ? errno : ENOSPC;
  const bool whole = n == static_cast<ssize_t>(line.size());
  if (::close(fd) != 0 && whole) {
    error = std::string("Couldn't write KORVEX.LOG: ") + std::strerror(errno);
    return false;
  }
  if (!whole) {
    error = std::string("Couldn't write KORVEX.LOG: ") + std::strerror(err);
    return false;
  }
  return true;
}

void LogLine(OutputPort& out, std::string_view text) {
  std::string error;
  if (WriteSendLogLine(text, error)) return;
  LogState& st = State();
  if (st.failure_said) return;
  st.failure_said = true;
  out.Write("\r\n  " + error + " - the work goes on without the log\r\n");
}

void LogSent(OutputPort& out, std::string_view what, std::size_t destinations, std::size_t bytes) {
  LogLine(out, Format("sent: %.*s; destinations: %zu; bytes: %zu", static_cast<int>(what.size()),
                      what.data(), destinations, bytes));
}

void NoteFailure(OutputPort& out, std::string_view what) {
  out.CountFailure();
  LogLine(out, "FAILED: " + std::string(what));
}

}  // namespace platform
