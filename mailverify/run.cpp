#include "mailverify/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "mailverify/mail_record.h"
#include "mailverify/net_log.h"
#include "mailverify/stamp.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "settings/records.h"

namespace mailverify {
namespace {

// A file descriptor closed on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  bool ok() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Closes now; false (with errno) when the close reports a failed write.
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

int OpenHost(std::string_view dos_path, int flags, mode_t mode = 0) {
  platform::HostPath p = platform::ResolveDosPath(dos_path);
  if (!p.ok) {
    errno = ENOENT;
    return -1;
  }
  return ::open(p.path.c_str(), flags | O_CLOEXEC, mode);
}

// Reads up to `n` bytes at `offset`; fewer only at the end of the file.
bool ReadAt(int fd, std::uint64_t offset, std::uint8_t* buf, std::size_t n, std::size_t& got) {
  got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, buf + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

bool WriteAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t r =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(r);
  }
  return true;
}

std::span<const std::uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void ReportFailure(const Console& console, std::string_view what, std::string_view dos_path,
                   int err) {
  std::string text = "\n\n!! ERROR:  Couldn't ";
  text += what;
  text += ' ';
  text += dos_path;
  text += " (";
  text += std::strerror(err);
  text += ") !!\r\n";
  console.write(text);
}

// The log is changed only by renaming a complete new copy over it, so it is never lost. A log
// or work file that cannot be opened leaves the log as it is, without a word.
bool RewriteNetLog(const std::string& gfiles_dir, const Console& console) {
  const std::string log_path = gfiles_dir + "NETDAT0.LOG";
  const std::string tmp_path = gfiles_dir + "net_log.tmp";

  Fd log(OpenHost(log_path, O_RDONLY));
  if (!log.ok()) return true;
  struct stat st {};
  if (::fstat(log.get(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  std::vector<std::uint8_t> old_log;
  for (std::uint8_t chunk[8192];;) {
    ssize_t r = ::read(log.get(), chunk, sizeof chunk);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ReportFailure(console, "read", log_path, errno);
      return false;
    }
    if (r == 0) break;
    old_log.insert(old_log.end(), chunk, chunk + r);
  }
  log.Close();

  std::vector<std::uint8_t> new_log;
  if (!ReplaceLastGroupLine(old_log, new_log)) return true;

  platform::HostPath log_host = platform::ResolveDosPath(log_path);
  platform::HostPath tmp_host = platform::ResolveDosPath(tmp_path);
  if (!log_host.ok || !tmp_host.ok) return true;
  Fd tmp(::open(tmp_host.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!tmp.ok()) return true;
  ::fchmod(tmp.get(), st.st_mode & 07777);
  bool written = WriteAt(tmp.get(), 0, new_log) && ::fsync(tmp.get()) == 0;
  int err = errno;
  if (!tmp.Close() && written) {
    written = false;
    err = errno;
  }
  if (!written) {
    ::unlink(tmp_host.path.c_str());
    ReportFailure(console, "write", tmp_path, err);
    return false;
  }
  if (::rename(tmp_host.path.c_str(), log_host.path.c_str()) != 0) {
    err = errno;
    ::unlink(tmp_host.path.c_str());
    ReportFailure(console, "replace", log_path, err);
    return false;
  }
  return true;
}

}  // namespace

int RunMailVerify(std::span<const std::string> args, const Console& console) {
  if (args.size() < 2) return kExitNoArgument;
  const std::string& arg_path = args[1];

  Fd arg(OpenHost(arg_path, O_RDWR));
  if (!arg.ok()) return kExitCannotOpen;
  std::uint8_t start[kStampReadBytes];
  std::size_t got = 0;
  if (!ReadAt(arg.get(), 0, start, sizeof start, got)) return kExitCannotOpen;
  const std::string prefix = ReadStampPrefix(std::span<const std::uint8_t>(start, got));

  platform::Bytes config;
  std::string error;
  if (!platform::ReadFilePrefix("config.dat", settings::kMailVerifyConfigSize, config, error)) {
    console.write("\n\n!! ERROR:  Couldn't open CONFIG.DAT !!\r\n");
    return kExitCannotOpen;
  }
  const settings::HostConfig host = settings::DecodeHostConfig(config);

  const std::string email_path = host.data_dir + "email.dat";
  Fd email(OpenHost(email_path, O_RDWR));
  if (!email.ok()) {
    console.write("\n\n!! ERROR:  Couldn't open " + email_path + " !!\r\n");
    return kExitCannotOpen;
  }

  // The first mail of this stamp still awaiting verification; a short last record is no mail.
  std::optional<std::string> verified_title;
  for (std::uint64_t offset = 0;; offset += kMailRecordSize) {
    MailRecordBytes record{};
    if (!ReadAt(email.get(), offset, record.data(), record.size(), got)) {
      ReportFailure(console, "read", email_path, errno);
      return kExitWriteFailed;
    }
    if (got < kMailRecordSize) break;
    if (!AwaitsVerification(DecodeMailRecord(record), prefix)) continue;
    std::string title = MarkVerified(record, prefix.size());
    console.write("Verifying " + title + "...");
    if (!WriteAt(email.get(), offset, record)) {
      ReportFailure(console, "write", email_path, errno);
      return kExitWriteFailed;
    }
    verified_title = std::move(title);
    break;
  }
  if (!email.Close() && verified_title) {
    ReportFailure(console, "write", email_path, errno);
    return kExitWriteFailed;
  }

  bool all_written = true;
  if (verified_title) {
    // Written over the start; whatever followed the stamp stays behind the notice.
    std::string notice = VerificationNotice(*verified_title);
    if (!WriteAt(arg.get(), 0, AsBytes(notice)) || !arg.Close()) {
      ReportFailure(console, "write", arg_path, errno);
      all_written = false;
    }
    if (!RewriteNetLog(host.gfiles_dir, console)) all_written = false;
  } else {
    arg.Close();
    platform::HostPath arg_host = platform::ResolveDosPath(arg_path);
    if (!arg_host.ok || ::unlink(arg_host.path.c_str()) != 0) {
      ReportFailure(console, "delete", arg_path, arg_host.ok ? errno : ENOENT);
      all_written = false;
    }
  }
  if (!all_written) return kExitWriteFailed;

  console.write("Done\r");
  console.clear_to_end_of_line();
  return kExitDone;
}

}  // namespace mailverify
