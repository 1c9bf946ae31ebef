#include "platform/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>
#include <unordered_map>

#include "platform/dos_path.h"
#include "platform/format.h"
#include "platform/output_port.h"
#include "platform/signals.h"

namespace platform {
namespace {

std::string Describe(std::string_view what, std::string_view dos_path, int err) {
  return std::string(what) + " " + ShownPath(dos_path) + ": " + std::strerror(err);
}

}  // namespace

// Such opens never follow a link (O_NOFOLLOW gives ELOOP) and never wait for a pipe's reader
// (O_NONBLOCK gives ENXIO): both are said in words.
std::string DescribeWriteOpen(std::string_view what, std::string_view dos_path, int err) {
  if (err == ELOOP) {
    return std::string(what) + " " + ShownPath(dos_path) +
           ": a symbolic link is in the way (files are not written through links)";
  }
  if (err == ENXIO) {
    return std::string(what) + " " + ShownPath(dos_path) + ": not an ordinary file";
  }
  return Describe(what, dos_path, err);
}

namespace {

std::string NotOrdinary(std::string_view dos_path) {
  return "Couldn't read " + ShownPath(dos_path) + ": not an ordinary file";
}

void Note(FileFailure* why, FileFailure::Step step, int code) {
  if (why != nullptr) *why = FileFailure{step, code};
}

// How often this program has written, replaced, renamed or deleted each host path: part of a
// file's state, since a timestamp of coarse resolution may not show a change made within it.
std::unordered_map<std::string, std::uint64_t>& ChangesMade() {
  static std::unordered_map<std::string, std::uint64_t> changes;
  return changes;
}

void NoteChange(const std::string& host) {
  ++ChangesMade()[host];
}

bool Resolve(std::string_view dos_path, std::string& host, std::string& error,
             FileFailure* why = nullptr) {
  HostPath p = ResolveDosPath(dos_path);
  if (!p.ok) {
    error = ShownPath(dos_path) + ": " + p.error;
    Note(why, FileFailure::Step::open, ENOENT);
    return false;
  }
  host = p.path;
  return true;
}

bool WriteAll(int fd, std::span<const ByteSpan> pieces, int& err, std::size_t* written = nullptr) {
  return WritePieces(fd, pieces, true, err, written);
}

bool WriteAll(int fd, ByteSpan bytes, int& err, std::size_t* written = nullptr) {
  const ByteSpan one[1] = {bytes};
  return WriteAll(fd, one, err, written);
}

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::uint64_t>(st.st_size);
  id.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

// Writes all of `bytes` at `offset` with pwrite; `done` counts what went out either way.
bool PwriteAll(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset, int& err,
               std::size_t& done) {
  done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A failed write's reason; a file-size limit reads like a full disk, with its own cause.
std::string WriteFailure(std::string_view dos_path, int err) {
  std::string text = Describe("Couldn't write", dos_path, err);
  if (err == EFBIG) text += " (the file-size limit of this run was reached)";
  return text;
}

// Takes back the `added` bytes a failed append put at the end of a file we hold the lock of,
// `old_size` long before it: appends by other runs wait for our lock, so the file is our old
// size plus our bytes; when it is not (something outside the lock emptied or extended it),
// cutting could only remove bytes that are not ours. What could not be done is added to `error`.
void TakeBack(int fd, off_t old_size, std::uint64_t added, std::string& error) {
  if (added == 0) return;
  struct stat now {};
  if (::fstat(fd, &now) == 0 && now.st_size == old_size + static_cast<off_t>(added)) {
    if (::ftruncate(fd, old_size) != 0) {
      error += "; the partial write could not be taken back: ";
      error += std::strerror(errno);
    }
  } else {
    error += "; the partial write was not taken back: the file changed meanwhile";
  }
}

// Writes the pieces at the end of a file we hold the lock of, `old_size` long and positioned
// there. A failed or short write takes back exactly what it added.
bool WriteAtEnd(int fd, off_t old_size, std::span<const ByteSpan> pieces, std::string_view dos_path,
                std::string& error) {
  int err = 0;
  std::size_t written = 0;
  if (WriteAll(fd, pieces, err, &written)) return true;
  error = WriteFailure(dos_path, err);
  TakeBack(fd, old_size, written, error);
  return false;
}

OutputPort* g_lock_wait_port = nullptr;
std::function<bool()> g_give_up_lock_wait;
std::string g_give_up_hint;
bool g_lock_waits_given_up = false;
// How a wait for a lock ended that gave no lock (OpenLocked's errno), or null for any other
// failure.
const char* LockWaitEnding(int err) {
  if (err == EINTR && TerminationPending() != 0) {
    return ": the run was stopped while it waited for the file's lock";
  }
  if (err == ECANCELED) return ": the wait for the file's lock was given up";
  return nullptr;
}

// Opens `host` and takes an exclusive flock on it. Another run may replace or remove the file
// while we wait (a transmission removing what it sent, the network software taking the spool):
// then the lock is on a file nobody will read, and the name is opened again. -1 on failure with
// errno set (EINVAL: no ordinary file); a termination signal noted while waiting gives EINTR.
// `locked` is the file's stat once the lock is held.
int OpenLocked(const std::string& host, std::string_view dos_path, int flags, struct stat& locked) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    // A lock had at once was never waited for: the name can have changed since the open only
    // as it can after the check below, so there is nothing to look at again.
    int got = ::flock(fd, LOCK_EX | LOCK_NB);
    const bool waited = got != 0;
    if (waited) got = WaitForLock(fd, LOCK_EX, dos_path) ? 0 : -1;
    int err = errno;
    if (got == 0 && ::fstat(fd, &locked) != 0) {
      got = -1;
      err = errno;
    }
    if (got == 0 && !S_ISREG(locked.st_mode)) {
      got = -1;
      err = EINVAL;
    }
    if (got != 0) {
      ::close(fd);
      errno = err;
      return -1;
    }
    struct stat named {};
    if (locked.st_nlink > 0 &&
        (!waited || (::stat(host.c_str(), &named) == 0 && named.st_dev == locked.st_dev &&
                     named.st_ino == locked.st_ino))) {
      return fd;
    }
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// Reads at most `max_bytes`; with `whole` a file holding more is refused instead (EFBIG).
// Opens an ordinary file for reading, without blocking: a pipe or a device in a file's place
// must not hang the program. -1 with `error` set otherwise.
int OpenOrdinaryForReading(std::string_view dos_path, struct stat& st, std::string& error,
                           FileFailure* why) {
  std::string host;
  if (!Resolve(dos_path, host, error, why)) return -1;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    Note(why, FileFailure::Step::open, errno);
    error = Describe("Couldn't open", dos_path, errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Note(why, FileFailure::Step::open, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    error = NotOrdinary(dos_path);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ReadUpTo(std::string_view dos_path, std::size_t max_bytes, Bytes& out, std::string& error,
              FileFailure* why, bool whole = false) {
  // An ordinary file is read straight into a buffer of its size: the node directory of a large
  // network is megabytes, and growing the buffer piece by piece copied it over and over.
  struct stat st {};
  int fd = OpenOrdinaryForReading(dos_path, st, error, why);
  if (fd < 0) return false;
  const std::size_t bound = max_bytes;
  const auto too_big = [&] {
    Note(why, FileFailure::Step::open, EFBIG);
    error = "Couldn't read " + std::string(dos_path) + ": larger than the " +
            std::to_string(bound) + " bytes such a file can have";
    ::close(fd);
    out.clear();
    return false;
  };
  if (whole && static_cast<std::uint64_t>(st.st_size) > bound) return too_big();
  // One byte more tells a file that grew past the bound since fstat.
  if (whole && max_bytes != static_cast<std::size_t>(-1)) ++max_bytes;
  std::size_t expected = 0;
  if (st.st_size > 0) expected = std::min(static_cast<std::size_t>(st.st_size), max_bytes);
  // What fstat promised and a byte more: a read that stops short of it met the end, so a file
  // as large as it said takes one read.
  const std::size_t want = expected < max_bytes ? expected + 1 : expected;
  out.assign(want, 0);
  std::size_t got = 0;
  bool failed = false;
  bool at_end = false;
  while (!failed && got < want) {
    const std::size_t asked = want - got;
    ssize_t n = ::read(fd, out.data() + got, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) {
      at_end = n == 0;
      break;
    }
    got += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < asked && got >= expected) at_end = true;
    if (at_end) break;
  }
  out.resize(got);
  // Then anything beyond it: a file that grew, or one whose size says nothing.
  std::uint8_t chunk[65536];
  while (!failed && !at_end && got >= expected && out.size() < max_bytes) {
    std::size_t piece = std::min(sizeof chunk, max_bytes - out.size());
    ssize_t n = ::read(fd, chunk, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  if (failed) {
    Note(why, FileFailure::Step::use, errno);
    error = Describe("Couldn't read", dos_path, errno);
    ::close(fd);
    out.clear();
    return false;
  }
  if (whole && out.size() > bound) return too_big();
  ::close(fd);
  return true;
}

// Writes the file whole. With `truncate_after` the length is cut after the write instead of at
// open: ext4 flushes a file opened with O_TRUNC when it is closed, which made every work-file
// rewrite wait for the disk.
bool WriteFileWithFlags(const std::string& host, std::string_view dos_path, int flags,
                        std::span<const std::uint8_t> bytes, bool sync, bool truncate_after,
                        std::string& error, FileFailure* why = nullptr, mode_t mode = 0666) {
  int fd = ::open(host.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) {
    Note(why, FileFailure::Step::open, errno);
    error = DescribeWriteOpen("Couldn't create", dos_path, errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Note(why, FileFailure::Step::open, ENXIO);
    error = DescribeWriteOpen("Couldn't create", dos_path, ENXIO);
    ::close(fd);
    return false;
  }
  int err = 0;
  bool ok = WriteAll(fd, bytes, err);
  if (ok && truncate_after) {
    // Only a file that was longer has anything past the new end; cutting one to its own size
    // costs the file system as much as a real cut.
    const bool longer = st.st_size > static_cast<off_t>(bytes.size());
    if (longer && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
      err = errno;
      ok = false;
    }
  }
  if (ok && sync && ::fsync(fd) != 0) {
    err = errno;
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    err = errno;
    ok = false;
  }
  if (!ok) {
    Note(why, FileFailure::Step::use, err);
    error = Describe("Couldn't write", dos_path, err);
  }
  return ok;
}

}  // namespace

bool HasRoomAgain(int fd, int err) {
  if (err != EAGAIN && err != EWOULDBLOCK) return false;
  pollfd ready{fd, POLLOUT, 0};
  return ::poll(&ready, 1, -1) >= 0 || errno == EINTR;
}

bool WritePieces(int fd, std::span<const ByteSpan> pieces, bool retry_interrupted, int& err,
                 std::size_t* written) {
  std::vector<iovec> iov;
  iov.reserve(pieces.size());
  for (ByteSpan piece : pieces) {
    // An empty piece would make a writev of nothing look like a write that stalled.
    if (!piece.empty()) iov.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
  }
  std::size_t done = 0;
  std::size_t first = 0;
  bool ok = true;
  while (first < iov.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
    ssize_t n = ::writev(fd, iov.data() + first, count);
    if (n < 0) {
      if (errno == EINTR && retry_interrupted) continue;
      err = errno;
      ok = false;
      break;
    }
    if (n == 0) {
      err = EIO;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
    auto left = static_cast<std::size_t>(n);
    while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (left > 0) {
      iov[first].iov_base = static_cast<std::uint8_t*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  if (written != nullptr) *written = done;
  return ok;
}

bool IdentifyOpenFile(int fd, FileIdentity& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  out = IdentityOf(st);
  return true;
}

bool IdentifyHostFile(const std::string& host, FileIdentity& out) {
  struct stat st {};
  if (::lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out = IdentityOf(st);
  return true;
}

bool ReadWholeFile(std::string_view dos_path, Bytes& out, std::string& error, FileFailure* why) {
  return ReadUpTo(dos_path, static_cast<std::size_t>(-1), out, error, why);
}

bool ReadWholeFileAtMost(std::string_view dos_path, std::size_t max_bytes, Bytes& out,
                         std::string& error, FileFailure* why) {
  return ReadUpTo(dos_path, max_bytes, out, error, why, true);
}

bool ReadFilePrefix(std::string_view dos_path, std::size_t max_bytes, Bytes& out,
                    std::string& error, FileFailure* why) {
  return ReadUpTo(dos_path, max_bytes, out, error, why);
}

bool ReadInPieces(std::string_view dos_path, std::size_t piece, std::uint64_t max_bytes,
                  const std::function<void(std::span<const std::uint8_t>)>& take,
                  std::string& error, FileFailure* why) {
  struct stat st {};
  int fd = OpenOrdinaryForReading(dos_path, st, error, why);
  if (fd < 0) return false;
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    Note(why, FileFailure::Step::open, EFBIG);
    error = "Couldn't read " + std::string(dos_path) + ": larger than the " +
            std::to_string(max_bytes) + " bytes such a file can have";
    ::close(fd);
    return false;
  }
  Bytes buffer(piece);
  std::uint64_t total = 0;
  bool failed = false, end = false;
  while (!failed && !end) {
    std::size_t got = 0;
    while (got < piece) {
      ssize_t n = ::read(fd, buffer.data() + got, piece - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) {
        end = true;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    total += got;
    // A file that grew past its bound since fstat is read no further.
    if (total > max_bytes) {
      Note(why, FileFailure::Step::use, EFBIG);
      error = "Couldn't read " + std::string(dos_path) + ": larger than the " +
              std::to_string(max_bytes) + " bytes such a file can have";
      ::close(fd);
      return false;
    }
    if (!failed && got > 0) take(std::span<const std::uint8_t>(buffer.data(), got));
  }
  if (failed) {
    Note(why, FileFailure::Step::use, errno);
    error = Describe("Couldn't read", dos_path, errno);
  }
  ::close(fd);
  return !failed;
}

bool StateOfFile(std::string_view dos_path, FileState& state) {
  HostPath p = ResolveDosPath(dos_path);
  struct stat st {};
  if (!p.ok || ::stat(p.path.c_str(), &st) != 0) return false;
  state.identity = IdentityOf(st);
  state.ctime_ns = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
  auto made = ChangesMade().find(p.path);
  state.changes_made = made == ChangesMade().end() ? 0 : made->second;
  return true;
}

bool AppendWhole(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                 std::string& error) {
  return AppendWhole(dos_path, bytes, error, AppendOptions{});
}

bool AppendWhole(std::string_view dos_path, std::span<const std::uint8_t> bytes, std::string& error,
                 const AppendOptions& options) {
  const ByteSpan one[1] = {bytes};
  return AppendWhole(dos_path, one, error, options);
}

namespace {

// Adds bytes at the end of the open file, `old_size` long, under its lock; `added` says how
// many went in. A failure takes its own bytes back.
using EndWriter =
    std::function<bool(int fd, off_t old_size, std::uint64_t& added, std::string& error)>;

// The appends' common frame: open, lock, check, `write`, flush, close.
bool AppendUnderLock(std::string_view dos_path, std::string& error, const AppendOptions& options,
                     const EndWriter& write) {
  if (options.refused != nullptr) *options.refused = false;
  std::string host;
  if (!Resolve(dos_path, host, error)) return false;
  // Read access too, for the check's reads under the same lock; a file we may only write to
  // is still appended to when nothing needs checking. Never through a link in the name's place,
  // and never waiting on a pipe there.
  const int flags = O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK;
  struct stat st {};
  int fd = OpenLocked(host, dos_path, O_RDWR | flags, st);
  if (fd < 0 && errno == EACCES && !options.check)
    fd = OpenLocked(host, dos_path, O_WRONLY | flags, st);
  if (fd < 0) {
    if (errno == EINVAL) {
      error = "Couldn't append to " + ShownPath(dos_path) + ": not an ordinary file";
    } else if (const char* ending = LockWaitEnding(errno)) {
      error = "Couldn't append to " + ShownPath(dos_path) + ending;
    } else {
      error = DescribeWriteOpen("Couldn't open", dos_path, errno);
    }
    return false;
  }
  // From here to the close the file is ours alone, and a termination signal waits for it.
  DeferTermination hold;
  if (options.check) {
    if (!options.check(fd, IdentityOf(st), error)) {
      if (options.refused != nullptr) *options.refused = true;
      ::close(fd);
      return false;
    }
  }
  std::uint64_t added = 0;
  bool ok = write(fd, st.st_size, added, error);
  if (ok && options.sync && ::fsync(fd) != 0) {
    // Bytes that may never reach the disk are not left to look appended.
    error = WriteFailure(dos_path, errno);
    TakeBack(fd, st.st_size, added, error);
    ok = false;
  }
  if (ok && options.after != nullptr && ::fstat(fd, &st) == 0) *options.after = IdentityOf(st);
  // Once flushed, the bytes are on the disk whatever the close says: failing then would only
  // have the caller append them a second time.
  if (::close(fd) != 0 && ok && !options.sync) {
    error = WriteFailure(dos_path, errno);
    ok = false;
  }
  if (ok && options.appended) options.appended();
  return ok;
}

// Puts `total` bytes of `source` at the end through one buffer of at most `piece` bytes.
bool WriteFromSource(int fd, off_t old_size, std::uint64_t total, std::size_t piece,
                     const PieceSource& source, std::string_view dos_path, std::uint64_t& added,
                     std::string& error) {
  Bytes buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(piece, 1), total)));
  while (added < total) {
    const std::span<std::uint8_t> next(
        buffer.data(),
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), total - added)));
    if (!source(added, next, error)) {
      TakeBack(fd, old_size, added, error);
      return false;
    }
    int err = 0;
    std::size_t written = 0;
    if (!WriteAll(fd, next, err, &written)) {
      error = WriteFailure(dos_path, err);
      TakeBack(fd, old_size, added + written, error);
      return false;
    }
    added += next.size();
  }
  return true;
}

}  // namespace

bool AppendWhole(std::string_view dos_path, std::span<const ByteSpan> pieces, std::string& error,
                 const AppendOptions& options) {
  return AppendUnderLock(dos_path, error, options,
                         [&](int fd, off_t old_size, std::uint64_t& added, std::string& why) {
                           if (!WriteAtEnd(fd, old_size, pieces, dos_path, why)) return false;
                           for (ByteSpan piece : pieces) added += piece.size();
                           return true;
                         });
}

bool AppendInPieces(std::string_view dos_path, std::uint64_t total, std::size_t piece,
                    const PieceSource& source, std::string& error, const AppendOptions& options) {
  return AppendUnderLock(dos_path, error, options,
                         [&](int fd, off_t old_size, std::uint64_t& added, std::string& why) {
                           return WriteFromSource(fd, old_size, total, piece, source, dos_path,
                                                  added, why);
                         });
}

ExclusiveFileLock::~ExclusiveFileLock() {
  Release();
}

bool ExclusiveFileLock::Acquire(std::string_view dos_path, std::string& error, FileFailure* why,
                                bool create) {
  Release();
  if (!Resolve(dos_path, host_, error, why)) return false;
  name_ = std::string(dos_path);
  struct stat st {};
  // Held to change the file in place, as an append would: never through a link, and never
  // waiting at a pipe.
  fd_ = OpenLocked(host_, dos_path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), st);
  if (fd_ < 0) {
    const int err = errno;
    Note(why, FileFailure::Step::open, err);
    if (err == EINVAL) {
      error = std::string(dos_path) + " is not an ordinary file";
    } else if (const char* ending = LockWaitEnding(err)) {
      error = "Couldn't open " + ShownPath(dos_path) + ending;
    } else {
      error = DescribeWriteOpen("Couldn't open", dos_path, err);
    }
    return false;
  }
  return true;
}

void ExclusiveFileLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ExclusiveFileLock::ReadAll(Bytes& out, std::string& error) const {
  out.clear();
  std::uint8_t chunk[65536];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd_, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Describe("Couldn't read", name_, errno);
      return false;
    }
    if (n == 0) return true;
    out.insert(out.end(), chunk, chunk + n);
    at += n;
  }
}

bool ExclusiveFileLock::Rewrite(std::span<const std::uint8_t> bytes, std::string& error) const {
  DeferTermination hold;
  NoteChange(host_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = WriteFailure(name_, n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::ftruncate(fd_, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd_) != 0) {
    error = WriteFailure(name_, errno);
    return false;
  }
  return true;
}

bool ExclusiveFileLock::Append(std::span<const std::uint8_t> bytes, std::string& error) const {
  DeferTermination hold;
  NoteChange(host_);
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) {
    error = WriteFailure(name_, errno);
    return false;
  }
  const ByteSpan one[1] = {bytes};
  return WriteAtEnd(fd_, end, one, name_, error);
}

bool ExclusiveFileLock::Truncate(std::uint64_t size, std::string& error) const {
  DeferTermination hold;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    error = Describe("Couldn't look at", name_, errno);
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) <= size) return true;
  NoteChange(host_);
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    error = WriteFailure(name_, errno);
    return false;
  }
  return true;
}

bool ExclusiveFileLock::Remove(std::string& error) const {
  NoteChange(host_);
  ForgetDirectoryListings();
  if (::unlink(host_.c_str()) != 0) {
    error = Describe("Couldn't delete", name_, errno);
    return false;
  }
  return true;
}

void SetLockWaitPort(OutputPort* port, std::function<bool()> give_up, std::string give_up_hint) {
  g_lock_wait_port = port;
  g_give_up_lock_wait = std::move(give_up);
  g_give_up_hint = g_give_up_lock_wait ? std::move(give_up_hint) : std::string();
  g_lock_waits_given_up = false;
}

void ResumeLockWaits() {
  g_lock_waits_given_up = false;
}

namespace {

// Tries the lock every `step_ms`, for at most `limit_ms` (without end when negative): 1 once it
// is had, 0 when the time is up, -1 on a failure, a termination signal (EINTR; only when
// `ends_at_signal`) or a wait given up (ECANCELED; asked only when `ask_give_up`).
int PollForLock(int fd, int operation, int step_ms, int limit_ms, bool ask_give_up = false,
                bool ends_at_signal = true) {
  for (int waited_ms = 0; limit_ms < 0 || waited_ms < limit_ms; waited_ms += step_ms) {
    if (::flock(fd, operation | LOCK_NB) == 0) return 1;
    if (errno != EWOULDBLOCK && errno != EINTR) return -1;
    if (ends_at_signal && TerminationPending() != 0) {
      errno = EINTR;
      return -1;
    }
    if (ask_give_up && g_give_up_lock_wait()) {
      g_lock_waits_given_up = true;
      errno = ECANCELED;
      return -1;
    }
    const timespec step{0, step_ms * 1000000L};
    ::nanosleep(&step, nullptr);
  }
  return 0;
}

}  // namespace

bool WaitForLock(int fd, int operation, std::string_view dos_path) {
  // Another run's append holds a lock for a moment, and is waited for without a word.
  constexpr int kQuietMs = 1000, kStepMs = 2, kHeldStepMs = 20;
  const bool can_give_up = static_cast<bool>(g_give_up_lock_wait);
  if (can_give_up && g_lock_waits_given_up) {
    errno = ECANCELED;
    return false;
  }
  // Inside a hold a termination signal waits for that moment too: what the hold keeps together
  // (a network mail and its verification) may still want this lock, and the moment is short.
  if (const int quiet = PollForLock(fd, operation, kStepMs, kQuietMs, false, !TerminationHeld());
      quiet != 0) {
    return quiet > 0;
  }
  if (g_lock_wait_port != nullptr) {
    g_lock_wait_port->Write(Format("\nWaiting for %s: another program holds its lock...%s",
                                   ShownPath(dos_path).c_str(), g_give_up_hint.c_str()));
    g_lock_wait_port->Show();
  }
  // Inside a hold a termination signal is blocked, or noted for the hold's end, and interrupts
  // no flock: the lock is tried again every moment instead, and the signal still ends the wait.
  // A wait the user may give up is tried the same way.
  if (TerminationHeld() || can_give_up) {
    return PollForLock(fd, operation, kHeldStepMs, -1, can_give_up) > 0;
  }
  // A signal that came while the notice waited for a console nobody reads has nothing left to
  // interrupt: it is asked for before the flock that would wait for good.
  int got = -1;
  errno = EINTR;
  while (TerminationRequested() == 0 && (got = ::flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return got == 0;
}

DirectoryLock::~DirectoryLock() {
  Release();
}

namespace {

// Where a directory cannot be locked, this file in it stands for the directory. Not MAIL*.TMP:
// those the runs remove. It stays after use. Removed under its lock, it could be locked by a run
// that opened it before the removal while a third locks a new file of the name, both holding
// "the" lock; telling them apart takes a stat of the name after the lock, which NFS, where the
// file is used, may answer from its cache.
constexpr const char* kDirectoryLockFile = "KORVEX.LCK";

std::string LockFileName(std::string_view dos_dir) {
  std::string name(dos_dir);
  if (!name.empty() && name.back() != '\\' && name.back() != '/') name += '\\';
  return name += kDirectoryLockFile;
}

// NFS emulates flock with POSIX locks, and an exclusive one wants a descriptor open for
// writing, which a directory cannot have (EBADF); some file systems have no flock (ENOLCK,
// EOPNOTSUPP).
bool DirectoryLocksUnsupported(int err) {
  return err == EBADF || err == ENOLCK || err == EOPNOTSUPP;
}

int TryLockNow(int fd) {
  int got;
  while ((got = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  return got;
}

enum class FileLockResult { held, busy, failed, missing };

// An exclusive flock on the directory's lock file, had at once or not at all; with `create` a
// missing one is made. A file another user made, that we may only read, still locks where flock
// needs no write access.
FileLockResult LockTheLockFile(std::string_view dos_dir, bool create, int& fd, std::string& error,
                               FileFailure* why) {
  fd = -1;
  const std::string name = LockFileName(dos_dir);
  std::string host;
  if (!Resolve(name, host, error, why)) return FileLockResult::failed;
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (create) ForgetDirectoryListings();
  fd = ::open(host.c_str(), O_RDWR | flags | (create ? O_CREAT : 0), 0666);
  const int open_err = fd < 0 ? errno : 0;
  if (fd < 0 && open_err == EACCES) fd = ::open(host.c_str(), O_RDONLY | flags);
  if (fd < 0) {
    if (!create && open_err == ENOENT) return FileLockResult::missing;
    Note(why, FileFailure::Step::open, open_err);
    error = DescribeWriteOpen("Couldn't open the lock file", name, open_err);
    return FileLockResult::failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fd = -1;
    Note(why, FileFailure::Step::open, EINVAL);
    error = std::string("Couldn't lock ").append(ShownPath(name)).append(": not an ordinary file");
    return FileLockResult::failed;
  }
  if (TryLockNow(fd) == 0) return FileLockResult::held;
  const int err = errno;
  ::close(fd);
  fd = -1;
  if (err == EWOULDBLOCK) {
    Note(why, FileFailure::Step::open, err);
    error = Describe("Couldn't lock", name, err);
    return FileLockResult::busy;
  }
  // Opened only for reading where an exclusive lock needs writing: the open's refusal says why.
  Note(why, FileFailure::Step::open, open_err != 0 ? open_err : err);
  error = open_err != 0 ? Describe("Couldn't open the lock file", name, open_err)
                        : Describe("Couldn't lock", name, err);
  return FileLockResult::failed;
}

}  // namespace

DirectoryLock::Outcome DirectoryLock::TryAcquire(std::string_view dos_dir, std::string& error,
                                                 FileFailure* why) {
  Release();
  // An empty name is the current directory (a network directory given as none).
  std::string host;
  if (!dos_dir.empty() && !Resolve(dos_dir, host, error, why)) return Outcome::failed;
  const int fd = ::open(host.empty() ? "." : host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // Writable and searchable but not readable: composing works, and the lock file stands in.
    if (err != EACCES) {
      Note(why, FileFailure::Step::open, err);
      error = Describe("Couldn't open the directory", dos_dir, err);
      return Outcome::failed;
    }
  } else if (TryLockNow(fd) == 0) {
    // A run that could not lock the directory holds its lock file instead; where one did, the
    // file is there, and this run respects its lock too (it makes none of its own).
    int file_fd = -1;
    std::string file_error;
    if (LockTheLockFile(dos_dir, false, file_fd, file_error, nullptr) == FileLockResult::busy) {
      ::close(fd);
      Note(why, FileFailure::Step::open, EWOULDBLOCK);
      error = std::move(file_error);
      return Outcome::busy;
    }
    fd_ = fd;
    file_fd_ = file_fd;
    return Outcome::held;
  } else {
    const int err = errno;
    ::close(fd);
    if (!DirectoryLocksUnsupported(err)) {
      Note(why, FileFailure::Step::open, err);
      error = Describe("Couldn't lock the directory", dos_dir, err);
      return err == EWOULDBLOCK ? Outcome::busy : Outcome::failed;
    }
  }
  int file_fd = -1;
  switch (LockTheLockFile(dos_dir, true, file_fd, error, why)) {
    case FileLockResult::held:
      file_fd_ = file_fd;
      return Outcome::held;
    case FileLockResult::busy:
      return Outcome::busy;
    case FileLockResult::failed:
    case FileLockResult::missing:
      break;
  }
  return Outcome::failed;
}

void DirectoryLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  if (file_fd_ >= 0) ::close(file_fd_);
  fd_ = -1;
  file_fd_ = -1;
}

bool WriteWholeFile(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                    std::string& error) {
  std::string host;
  if (!Resolve(dos_path, host, error)) return false;
  NoteChange(host);
  return WriteFileWithFlags(host, dos_path, O_WRONLY | O_CREAT, bytes, false, true, error);
}

void TakeOnOwnerAndMode(const std::string& host, const struct stat& of) {
  struct stat now {};
  if (::lstat(host.c_str(), &now) != 0) return;
  // Before chmod, which chown would undo.
  if ((now.st_uid != of.st_uid || now.st_gid != of.st_gid) &&
      ::lchown(host.c_str(), of.st_uid, of.st_gid) != 0) {
  }
  ::chmod(host.c_str(), of.st_mode & 07777);
}

int WriteUnnamedFile(int dirfd, std::span<const std::uint8_t> bytes, mode_t mode, int& err) {
  // Named through /proc: linkat with AT_EMPTY_PATH wants a privilege a run need not have.
  if (::access("/proc/self/fd", X_OK) != 0) {
    err = EOPNOTSUPP;
    return -1;
  }
  const int fd = ::openat(dirfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) {
    err = EOPNOTSUPP;
    return -1;
  }
  bool ok = WriteAll(fd, bytes, err);
  if (ok && ::fsync(fd) != 0) {
    err = errno;
    ok = false;
  }
  if (!ok) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool NameUnnamedFile(int fd, int dirfd, const char* name) {
  const std::string self = Format("/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, self.c_str(), dirfd, name, AT_SYMLINK_FOLLOW) == 0;
}

namespace {

// The replacement's bytes, on the disk, at `temp`: named only once whole where the file system
// allows, otherwise created there and written (what a killed run then leaves).
bool WriteReplacement(const std::string& temp, std::string_view temp_name,
                      std::span<const std::uint8_t> bytes, mode_t mode, std::string& error,
                      FileFailure* why) {
  const std::size_t slash = temp.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : temp.substr(0, slash + 1);
  const int dirfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int err = EOPNOTSUPP;
  const int fd = dirfd < 0 ? -1 : WriteUnnamedFile(dirfd, bytes, mode, err);
  if (dirfd >= 0) ::close(dirfd);
  if (fd < 0 && err != EOPNOTSUPP) {
    Note(why, FileFailure::Step::use, err);
    error = Describe("Couldn't write", temp_name, err);
    return false;
  }
  if (fd >= 0) {
    const bool named = NameUnnamedFile(fd, AT_FDCWD, temp.c_str());
    err = errno;
    ::close(fd);
    if (named) return true;
    Note(why, FileFailure::Step::open, err);
    error = DescribeWriteOpen("Couldn't create", temp_name, err);
    return false;
  }
  return WriteFileWithFlags(temp, temp_name, O_WRONLY | O_CREAT | O_EXCL, bytes, true, false, error,
                            why, mode);
}

}  // namespace

bool ReplaceFile(std::string_view dos_path, std::span<const std::uint8_t> bytes, std::string& error,
                 FileFailure* why, std::string_view work_path, mode_t new_mode) {
  std::string host;
  if (!Resolve(dos_path, host, error, why)) return false;
  // The replacement is written and renamed before a termination signal acts.
  DeferTermination hold;
  NoteChange(host);
  std::string temp = host + ".new-" + std::to_string(::getpid());
  std::string_view temp_name = dos_path;
  if (!work_path.empty()) {
    if (!Resolve(work_path, temp, error, why)) return false;
    temp_name = work_path;
  }
  // A leftover of an interrupted run (or a link put in its place) is removed, and the new file
  // is made afresh: nothing already there is written through.
  ::unlink(temp.c_str());
  // The copy is made no more open than the file it replaces (a password file kept from others
  // stays so while its new bytes are written), then given its exact permissions.
  struct stat st {};
  const bool replaces = ::stat(host.c_str(), &st) == 0;
  const mode_t mode = replaces ? (st.st_mode & 0777) : new_mode;
  FileFailure own;
  FileFailure* failure = why != nullptr ? why : &own;
  if (!WriteReplacement(temp, temp_name, bytes, mode, error, failure)) {
    // A file that could not be created is not ours to remove.
    if (failure->step != FileFailure::Step::open) ::unlink(temp.c_str());
    return false;
  }
  if (replaces) TakeOnOwnerAndMode(temp, st);
  ForgetDirectoryListings();
  if (::rename(temp.c_str(), host.c_str()) != 0) {
    const int err = errno;
    Note(why, FileFailure::Step::rename, err);
    error = Describe("Couldn't replace", dos_path, err);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool ReadAllAt(int fd, std::span<std::uint8_t> out, std::uint64_t offset, int& err) {
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

// WriteAt, and WriteOver when `expected` is given.
bool WriteAtChecked(std::string_view dos_path, std::uint64_t offset,
                    std::optional<std::span<const std::uint8_t>> expected,
                    std::span<const std::uint8_t> bytes, bool* changed, std::string& error,
                    FileFailure* why) {
  if (changed != nullptr) *changed = false;
  std::string host;
  if (!Resolve(dos_path, host, error, why)) return false;
  DeferTermination hold;
  NoteChange(host);
  int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    Note(why, FileFailure::Step::open, errno);
    error = Describe("Couldn't open", dos_path, errno);
    return false;
  }
  // What the write may cover (and what must still be there), read through the same
  // descriptor, so what goes back is what was there.
  const std::size_t span = std::max(bytes.size(), expected ? expected->size() : 0);
  struct stat st {};
  Bytes old;
  int err = ::fstat(fd, &st) == 0 ? 0 : errno;
  const std::uint64_t old_size = static_cast<std::uint64_t>(st.st_size);
  if (err == 0 && offset < old_size) {
    old.resize(static_cast<std::size_t>(std::min<std::uint64_t>(span, old_size - offset)));
    ReadAllAt(fd, old, offset, err);
  }
  if (err != 0) {
    ::close(fd);
    Note(why, FileFailure::Step::use, err);
    error = Describe("Couldn't read", dos_path, err);
    return false;
  }
  if (expected && (old.size() < expected->size() ||
                   !std::equal(expected->begin(), expected->end(), old.begin()))) {
    ::close(fd);
    if (changed != nullptr) *changed = true;
    Note(why, FileFailure::Step::use, 0);
    error = std::string(dos_path) + " changed since it was read; nothing was written";
    return false;
  }
  std::size_t done = 0;
  if (!PwriteAll(fd, bytes, offset, err, done)) {
    Note(why, FileFailure::Step::use, err);
    error = WriteFailure(dos_path, err);
    // Only what went out is put back: past a file-size limit nothing could be, nor needs to be.
    int undo_err = 0;
    std::size_t undone = 0;
    const std::span<const std::uint8_t> held(old.data(), std::min(done, old.size()));
    bool undone_ok = PwriteAll(fd, held, offset, undo_err, undone);
    if (undone_ok && offset + done > old_size &&
        ::ftruncate(fd, static_cast<off_t>(old_size)) != 0) {
      undo_err = errno;
      undone_ok = false;
    }
    if (!undone_ok) {
      error += "; the partial write could not be taken back: ";
      error += std::strerror(undo_err);
    }
    ::close(fd);
    return false;
  }
  if (::close(fd) != 0) {
    err = errno;
    Note(why, FileFailure::Step::use, err);
    error = Describe("Couldn't write", dos_path, err);
    return false;
  }
  return true;
}

}  // namespace

bool WriteAt(std::string_view dos_path, std::uint64_t offset, std::span<const std::uint8_t> bytes,
             std::string& error, FileFailure* why) {
  return WriteAtChecked(dos_path, offset, std::nullopt, bytes, nullptr, error, why);
}

bool WriteOver(std::string_view dos_path, std::uint64_t offset,
               std::span<const std::uint8_t> expected, std::span<const std::uint8_t> bytes,
               bool& changed, std::string& error, FileFailure* why) {
  return WriteAtChecked(dos_path, offset, expected, bytes, &changed, error, why);
}

bool DeleteFile(std::string_view dos_path, std::string& error, FileFailure* why) {
  std::string host;
  if (!Resolve(dos_path, host, error, why)) return false;
  NoteChange(host);
  ForgetDirectoryListings();
  if (::unlink(host.c_str()) != 0) {
    Note(why, FileFailure::Step::open, errno);
    error = Describe("Couldn't delete", dos_path, errno);
    return false;
  }
  return true;
}

bool NameIsTaken(std::string_view dos_path) {
  HostPath p = ResolveDosPath(dos_path);
  struct stat st {};
  return p.ok && ::lstat(p.path.c_str(), &st) == 0;
}

bool IsSymbolicLink(std::string_view dos_path) {
  HostPath p = ResolveDosPath(dos_path);
  struct stat st {};
  return p.ok && ::lstat(p.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void RemoveIfEmpty(std::string_view dos_path) {
  HostPath p = ResolveDosPath(dos_path);
  struct stat st {};
  if (!p.ok || ::lstat(p.path.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode) || st.st_size != 0) return;
  NoteChange(p.path);
  ForgetDirectoryListings();
  ::unlink(p.path.c_str());
}

bool OpensForUpdate(std::string_view dos_path) {
  HostPath p = ResolveDosPath(dos_path);
  if (!p.ok) return false;
  int fd = ::open(p.path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool RenameFile(std::string_view from, std::string_view to, std::string& error) {
  std::string host_from, host_to;
  if (!Resolve(from, host_from, error) || !Resolve(to, host_to, error)) return false;
  NoteChange(host_from);
  NoteChange(host_to);
  ForgetDirectoryListings();
  if (::rename(host_from.c_str(), host_to.c_str()) != 0) {
    error =
        "Couldn't rename " + ShownPath(from) + " to " + ShownPath(to) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace platform
