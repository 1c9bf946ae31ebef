#include "platform/send_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>

#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/format.h"

namespace platform {
namespace {

struct LogState {
  std::string path;
  bool failure_said = false;
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  std::int64_t checked_ms = 0;
  bool cut = false;  // the last line went out in part: the next one starts a line of its own
};

void CloseLog(LogState& st) {
  if (st.fd >= 0) ::close(st.fd);
  st.fd = -1;
}

LogState& State() {
  static LogState state;
  return state;
}

// The local time of the line, made once a second: a complete update logs hundreds a second.
const std::string& LocalStamp() {
  static std::time_t made_for = -1;
  static std::string made_in;  // TZ then
  static std::string stamp;
  const std::time_t t = static_cast<std::time_t>(CurrentNetTime());
  const char* tz = std::getenv("TZ");
  const std::string_view zone = tz == nullptr ? std::string_view{} : std::string_view(tz);
  if (t == made_for && zone == made_in) return stamp;
  made_in = zone;
  std::tm tm{};
  char buf[32] = "0000-00-00 00:00:00";
  if (::localtime_r(&t, &tm) != nullptr) std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  stamp = buf;
  made_for = t;
  return stamp;
}

}  // namespace

void SetSendLogPath(const std::string& path) {
  LogState& st = State();
  CloseLog(st);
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

namespace {

// The open log, opened again when its name now stands for another file or none. No link is
// followed, so the log cannot be pointed at another file; a pipe is not waited for.
bool OpenLog(LogState& st, std::string& error) {
  const std::int64_t now = CoarseMonotonicMs();
  if (st.fd >= 0 && now - st.checked_ms < kSendLogRecheckMs) return true;
  if (st.fd >= 0) {
    struct stat named {};
    if (::lstat(st.path.c_str(), &named) == 0 && named.st_dev == st.dev && named.st_ino == st.ino) {
      st.checked_ms = now;
      return true;
    }
    CloseLog(st);
  }
  const int fd = ::open(st.path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  struct stat opened {};
  if (fd < 0 || ::fstat(fd, &opened) != 0) {
    error = DescribeWriteOpen("Couldn't open", "KORVEX.LOG", errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  st.fd = fd;
  st.dev = opened.st_dev;
  st.ino = opened.st_ino;
  st.checked_ms = now;
  return true;
}

}  // namespace

bool WriteSendLogLine(std::string_view text, std::string& error) {
  LogState& st = State();
  if (st.path.empty()) return true;
  std::string line = st.cut ? "\n" : "";
  line += LocalStamp();
  line += ' ';
  // A line end in a name the user typed would start a line of its own, one the run never wrote.
  // The texts are in code page 437, the log is read with the host's tools: UTF-8, as on the
  // console.
  line += Cp437ToUtf8(BlankControls(text));
  line += '\n';
  if (!OpenLog(st, error)) return false;
  // The line is one short write, which a signal does not cut.
  ssize_t n;
  do {
    n = ::write(st.fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(line.size())) {
    st.cut = false;
    return true;
  }
  if (n > 0) st.cut = true;
  error = std::string("Couldn't write KORVEX.LOG: ") + std::strerror(n < 0 ? errno : ENOSPC);
  // Opened afresh for the next line: the trouble may have been this file's.
  CloseLog(st);
  return false;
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

namespace {

std::string& Subject() {
  static std::string subject;
  return subject;
}

}  // namespace

FailureSubject::FailureSubject(std::string subject) : outer_(std::move(Subject())) {
  Subject() = std::move(subject);
}

FailureSubject::~FailureSubject() {
  Subject() = std::move(outer_);
}

void NoteFailure(OutputPort& out, std::string_view what) {
  out.CountFailure();
  std::string line = "FAILED: ";
  const std::string& subject = Subject();
  if (!subject.empty() && what.substr(0, subject.size()) != subject) line.append(subject) += ": ";
  line.append(what);
  LogLine(out, line);
}

}  // namespace platform
