#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "platform/dos_path.h"

namespace platform {
namespace {

std::string Describe(std::string_view what, std::string_view dos_path, int err) {
  return std::string(what) + " " + std::string(dos_path) + ": " + std::strerror(err);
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
    error = std::string(dos_path) + ": " + p.error;
    Note(why, FileFailure::Step::open, ENOENT);
    return false;
  }
  host = p.path;
  return true;
}

// Writes all of `bytes`, retrying only on interruption; false on any failure or short write.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes, int& err) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (n == 0) {
      err = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadUpTo(std::string_view dos_path, std::size_t max_bytes, Bytes& out, std::string& error,
              FileFailure* why) {
  std::string host;
  if (!Resolve(dos_path, host, error, why)) return false;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Note(why, FileFailure::Step::open, errno);
    error = Describe("Couldn't open", dos_path, errno);
    return false;
  }
  // An ordinary file is read straight into a buffer of its size: the node directory of a large
  // network is megabytes, and growing the buffer piece by piece copied it over and over.
  struct stat st {};
  std::size_t expected = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    expected = std::min(static_cast<std::size_t>(st.st_size), max_bytes);
  }
  out.assign(expected, 0);
  std::size_t got = 0;
  bool failed = false;
  // What fstat promised, then anything beyond it (a file that grew, or one that says nothing).
  while (!failed && got < expected) {
    ssize_t n = ::read(fd, out.data() + got, expected - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  std::uint8_t chunk[65536];
  while (!failed && got == expected && out.size() < max_bytes) {
    std::size_t want = std::min(sizeof chunk, max_bytes - out.size());
    ssize_t n = ::read(fd, chunk, want);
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
  ::close(fd);
  return true;
}

// Writes the file whole. With `truncate_after` the length is cut after the write instead of at
// open: ext4 flushes a file opened with O_TRUNC when it is closed, which made every work-file
// rewrite wait for the disk.
bool WriteFileWithFlags(const std::string& host, std::string_view dos_path, int flags,
                        std::span<const std::uint8_t> bytes, bool sync, bool truncate_after,
                        std::string& error, FileFailure* why = nullptr) {
  int fd = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    Note(why, FileFailure::Step::open, errno);
    error = Describe("Couldn't create", dos_path, errno);
    return false;
  }
  int err = 0;
  bool ok = WriteAll(fd, bytes, err);
  if (ok && truncate_after) {
    // Only a longer file has anything past the new end; cutting one to its own size costs
    // the file system as much as a real cut.
    struct stat st {};
    const bool longer = ::fstat(fd, &st) != 0 || st.st_size > static_cast<off_t>(bytes.size());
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

bool ReadWholeFile(std::string_view dos_path, Bytes& out, std::string& error, FileFailure* why) {
  return ReadUpTo(dos_path, static_cast<std::size_t>(-1), out, error, why);
}

bool ReadFilePrefix(std::string_view dos_path, std::size_t max_bytes, Bytes& out,
                    std::string& error, FileFailure* why) {
  return ReadUpTo(dos_path, max_bytes, out, error, why);
}

bool ReadInPieces(std::string_view dos_path, std::size_t piece,
                  const std::function<void(std::span<const std::uint8_t>)>& take,
                  std::string& error, FileFailure* why) {
  std::string host;
  if (!Resolve(dos_path, host, error, why)) return false;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Note(why, FileFailure::Step::open, errno);
    error = Describe("Couldn't open", dos_path, errno);
    return false;
  }
  Bytes buffer(piece);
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
  state.device = st.st_dev;
  state.inode = st.st_ino;
  state.size = static_cast<std::uint64_t>(st.st_size);
  state.mtime_ns = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  state.ctime_ns = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
  auto made = ChangesMade().find(p.path);
  state.changes_made = made == ChangesMade().end() ? 0 : made->second;
  return true;
}

bool AppendWhole(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                 std::string& error) {
  std::string host;
  if (!Resolve(dos_path, host, error)) return false;
  int fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = Describe("Couldn't open", dos_path, errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = std::string("Couldn't append to ") + std::string(dos_path) + ": not an ordinary file";
    ::close(fd);
    return false;
  }
  off_t old_size = st.st_size;
  int err = 0;
  bool ok = WriteAll(fd, bytes, err);
  if (!ok) {
    // Take back whatever part of the write landed: the file stays as it was.
    if (::ftruncate(fd, old_size) != 0) {
      error = Describe("Couldn't write", dos_path, err) +
              "; the partial write could not be taken back: " + std::strerror(errno);
    } else {
      error = Describe("Couldn't write", dos_path, err);
    }
  }
  if (::close(fd) != 0 && ok) {
    error = Describe("Couldn't write", dos_path, errno);
    ok = false;
  }
  return ok;
}

bool WriteWholeFile(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                    std::string& error) {
  std::string host;
  if (!Resolve(dos_path, host, error)) return false;
  NoteChange(host);
  return WriteFileWithFlags(host, dos_path, O_WRONLY | O_CREAT, bytes, false, true, error);
}

bool ReplaceFile(std::string_view dos_path, std::span<const std::uint8_t> bytes, std::string& error,
                 FileFailure* why, std::string_view work_path) {
  std::string host;
  if (!Resolve(dos_path, host, error, why)) return false;
  NoteChange(host);
  std::string temp = host + ".new-" + std::to_string(::getpid());
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_EXCL;
  std::string_view temp_name = dos_path;
  if (!work_path.empty()) {
    if (!Resolve(work_path, temp, error, why)) return false;
    // A work file left by an interrupted run is simply written again.
    flags = O_WRONLY | O_CREAT | O_TRUNC;
    temp_name = work_path;
  }
  FileFailure own;
  FileFailure* failure = why != nullptr ? why : &own;
  if (!WriteFileWithFlags(temp, temp_name, flags, bytes, true, false, error, failure)) {
    // A named work file that could not be created is not ours to remove.
    if (work_path.empty() || failure->step != FileFailure::Step::open) ::unlink(temp.c_str());
    return false;
  }
  struct stat st {};
  if (::stat(host.c_str(), &st) == 0) ::chmod(temp.c_str(), st.st_mode & 07777);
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

bool WriteAt(std::string_view dos_path, std::uint64_t offset, std::span<const std::uint8_t> bytes,
             std::string& error, FileFailure* why) {
  std::string host;
  if (!Resolve(dos_path, host, error, why)) return false;
  NoteChange(host);
  int fd = ::open(host.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    Note(why, FileFailure::Step::open, errno);
    error = Describe("Couldn't open", dos_path, errno);
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  int err = 0;
  while (done < bytes.size()) {
    ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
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

bool OpensForUpdate(std::string_view dos_path) {
  HostPath p = ResolveDosPath(dos_path);
  if (!p.ok) return false;
  int fd = ::open(p.path.c_str(), O_RDWR | O_CLOEXEC);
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
    error = "Couldn't rename " + std::string(from) + " to " + std::string(to) + ": " +
            std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace platform
