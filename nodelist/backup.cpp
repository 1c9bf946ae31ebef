#include "nodelist/backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <tuple>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/files.h"

namespace nodelist {
namespace {

bool Fail(BackupResult& r, std::string message) {
  r.copied = false;
  r.backup.clear();
  r.message = std::move(message);
  return false;
}

bool ReadSource(const std::string& dos_path, const std::string& name, platform::Bytes& out,
                bool& missing, std::string& error) {
  platform::FileFailure why;
  std::string read_error;
  missing = false;
  if (platform::ReadWholeFileAtMost(dos_path, kMaxBackupSize, out, read_error, &why)) return true;
  // Worded here, to say what the read was for.
  using Step = platform::FileFailure::Step;
  if (why.step == Step::use) {
    error = "Couldn't read " + name + " to back it up: " + std::strerror(why.code);
  } else if (why.code == EFBIG) {
    error = "Couldn't back up " + name + ": too large";
  } else if (why.not_ordinary()) {
    error = "Couldn't back up " + name + ": not an ordinary file";
  } else {
    missing = why.code == ENOENT;
    error = "Couldn't open " + name + " to back it up: " + std::strerror(why.code);
  }
  return false;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// "<stamp>" or "<stamp>-<n>" after "<name>.": the order of the copies, oldest first.
bool ParseCopySuffix(const std::string& suffix, std::string& stamp, long& seq) {
  if (suffix.size() < 15 || suffix[8] != '-') return false;
  for (std::size_t i = 0; i < 15; ++i) {
    if (i != 8 && !std::isdigit(static_cast<unsigned char>(suffix[i]))) return false;
  }
  stamp = suffix.substr(0, 15);
  seq = 0;
  if (suffix.size() == 15) return true;
  if (suffix[15] != '-' || suffix.size() == 16 || suffix.size() > 22) return false;
  for (std::size_t i = 16; i < suffix.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(suffix[i]))) return false;
  }
  seq = std::stol(suffix.substr(16));
  return true;
}

// Removes the copies of `name` beyond the newest kBackupsKept; failures here leave extra copies,
// which harm nothing. `fresh`, the copy just made, always stays: after the clock went back it
// carries an older stamp than the copies before it, and it holds what is about to be replaced.
// A copy stamped later than `fresh` was made while the clock ran ahead, so it is older than
// every copy stamped up to now, those made since the clock was set right among them.
void PruneCopies(int dirfd, const std::string& name, const std::string& fresh) {
  int fd = ::dup(dirfd);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  const std::string prefix = platform::AsciiUpper(name) + ".";
  std::string now;
  long now_seq = 0;
  if (!ParseCopySuffix(fresh.substr(std::min(prefix.size(), fresh.size())), now, now_seq)) {
    now.clear();
  }
  std::vector<std::tuple<bool, std::string, long, std::string>> copies;
  while (dirent* e = ::readdir(dir)) {
    std::string entry = e->d_name;
    if (entry.size() <= prefix.size() ||
        platform::AsciiUpper(entry.substr(0, prefix.size())) != prefix)
      continue;
    std::string stamp;
    long seq = 0;
    if (entry == fresh || !ParseCopySuffix(entry.substr(prefix.size()), stamp, seq)) continue;
    struct stat st {};
    if (::fstatat(dirfd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    const bool made_ahead = !now.empty() && stamp > now;
    copies.emplace_back(!made_ahead, stamp, seq, entry);
  }
  ::closedir(dir);
  std::sort(copies.begin(), copies.end());
  const std::size_t others = static_cast<std::size_t>(kBackupsKept) - 1;
  if (copies.size() <= others) return;
  std::size_t drop = copies.size() - others;
  for (std::size_t i = 0; i < drop; ++i) ::unlinkat(dirfd, std::get<3>(copies[i]).c_str(), 0);
  platform::ForgetDirectoryListings();
}

enum class Unnamed { named, failed, unsupported };

// Writes the copy without a name and gives it the first free name of `copy_name` once it is
// whole and on the disk: a run killed part way leaves nothing that passes for a copy.
template <typename CopyName>
Unnamed KeepUnnamed(int dirfd, std::span<const std::uint8_t> bytes, const CopyName& copy_name,
                    std::string& copy, int& err) {
  copy = copy_name(0);
  const int fd = platform::WriteUnnamedFile(dirfd, bytes, 0666, err);
  if (fd < 0) return err == EOPNOTSUPP ? Unnamed::unsupported : Unnamed::failed;
  Unnamed outcome = Unnamed::unsupported;
  for (int seq = 0; seq < 1000 && outcome == Unnamed::unsupported; ++seq) {
    copy = copy_name(seq);
    if (platform::NameUnnamedFile(fd, dirfd, copy.c_str())) {
      outcome = Unnamed::named;
    } else if (errno != EEXIST) {
      err = errno;
      outcome = Unnamed::failed;
    }
  }
  ::close(fd);
  return outcome;
}

// The copy `copy` is whole in the directory: on the disk with its name, the oldest of its name
// beyond those kept removed.
bool Kept(BackupResult& result, int dirfd, const std::string& name, const std::string& copy) {
  ::fsync(dirfd);
  PruneCopies(dirfd, name, copy);
  ::close(dirfd);
  result.copied = true;
  result.backup = copy;
  return true;
}

}  // namespace

bool BackupFile(const std::string& network_dir, const std::string& name, BackupResult& result) {
  return BackupFileAt(network_dir, name, std::time(nullptr), result);
}

bool BackupFileAt(const std::string& network_dir, const std::string& name, std::time_t now,
                  BackupResult& result) {
  result = BackupResult{};
  if (!platform::IsPlainDosFileName(name)) return Fail(result, "Couldn't back up " + name);
  platform::HostPath source = platform::ResolveDosPath(network_dir + name);
  if (!source.ok) return Fail(result, "Couldn't back up " + name + ": " + source.error);

  platform::Bytes bytes;
  bool missing = false;
  std::string error;
  if (!ReadSource(network_dir + name, name, bytes, missing, error)) {
    if (missing) return true;  // nothing to keep
    return Fail(result, error);
  }
  return BackupBytesAt(network_dir, name, bytes, now, result);
}

bool BackupBytes(const std::string& network_dir, const std::string& name,
                 std::span<const std::uint8_t> bytes, BackupResult& result) {
  return BackupBytesAt(network_dir, name, bytes, std::time(nullptr), result);
}

bool BackupBytesAt(const std::string& network_dir, const std::string& name,
                   std::span<const std::uint8_t> bytes, std::time_t now, BackupResult& result) {
  result = BackupResult{};
  if (!platform::IsPlainDosFileName(name)) return Fail(result, "Couldn't back up " + name);
  if (bytes.size() > kMaxBackupSize)
    return Fail(result, "Couldn't back up " + name + ": too large");
  platform::HostPath backup_dir = platform::ResolveDosPath(network_dir + "BACKUP");
  if (!backup_dir.ok) return Fail(result, "Couldn't back up " + name + ": " + backup_dir.error);

  if (::mkdir(backup_dir.path.c_str(), 0777) != 0 && errno != EEXIST) {
    return Fail(result, "Couldn't make BACKUP\\ for " + name + ": " + std::strerror(errno));
  }
  // The directory itself must not be a link that leads the copies elsewhere.
  int dirfd = ::open(backup_dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirfd < 0) {
    // O_NOFOLLOW on a link says "Not a directory", of what looks like one to the sysop.
    const int err = errno;
    struct stat st {};
    const bool link = ::lstat(backup_dir.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    const std::string why =
        link ? "a symbolic link is in the way (files are not written through links)"
             : std::strerror(err);
    return Fail(result, "Couldn't use BACKUP\\ for " + name + ": " + why);
  }

  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const auto copy_name = [&](int seq) {
    std::string copy = name;
    copy.append(1, '.').append(stamp);
    if (seq) copy.append(1, '-').append(std::to_string(seq));
    return copy;
  };
  std::string copy;
  int err = 0;
  switch (KeepUnnamed(dirfd, bytes, copy_name, copy, err)) {
    case Unnamed::named:
      return Kept(result, dirfd, name, copy);
    case Unnamed::failed:
      ::close(dirfd);
      return Fail(result, "Couldn't write BACKUP\\" + copy + ": " + std::strerror(err));
    case Unnamed::unsupported:
      break;
  }
  int fd = -1;
  for (int seq = 0; seq < 1000 && fd < 0; ++seq) {
    copy = copy_name(seq);
    fd = ::openat(dirfd, copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    err = errno;
    ::close(dirfd);
    return Fail(result, "Couldn't write BACKUP\\" + copy + ": " + std::strerror(err));
  }
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlinkat(dirfd, copy.c_str(), 0);
    ::close(dirfd);
    return Fail(result, "Couldn't write BACKUP\\" + copy + ": " + std::strerror(err));
  }
  return Kept(result, dirfd, name, copy);
}

}  // namespace nodelist
