#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/format.h"
#include "platform/output_port.h"
#include "platform/tests/temp_dir.h"
#include "tests/fixtures/full_disk.h"

namespace platform {
namespace {

using testing::TempDir;

std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Files, AppendCreatesThenAppendsWithNothingBetween) {
  TempDir t;
  std::string error;
  ASSERT_TRUE(AppendWhole("NEW.NET", AsBytes("one"), error)) << error;
  ASSERT_TRUE(AppendWhole("new.net", AsBytes("two"), error)) << error;
  EXPECT_EQ(t.Read("NEW.NET"), "onetwo");
}

TEST(Files, WholeFileWriteLeavesExactlyTheNewBytes) {
  TempDir t;
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"a longer file before", "short"},
      {"tiny", "a longer file now"},
      {"same!", "sized"},
      {"", ""},
      {"gone", ""},
  };
  for (const auto& c : cases) {
    t.Write("NET.TMP", c.before);
    std::string error;
    ASSERT_TRUE(WriteWholeFile("NET.TMP", AsBytes(c.after), error)) << error;
    EXPECT_EQ(t.Read("NET.TMP"), c.after) << "over '" << c.before << "'";
  }
}

TEST(Files, FailedAppendLeavesTheFileAndNamesIt) {
  if (::geteuid() == 0) {
    // Root writes through permissions; a directory in the file's place fails for everyone.
    TempDir t;
    std::filesystem::create_directories(t.path() / "P99.NET");
    std::string error;
    EXPECT_FALSE(AppendWhole("P99.NET", AsBytes("x"), error));
    EXPECT_NE(error.find("P99.NET"), std::string::npos) << error;
    return;
  }
  TempDir t;
  t.Write("P99.NET", "old");
  ::chmod((t.path() / "P99.NET").c_str(), 0444);
  std::string error;
  EXPECT_FALSE(AppendWhole("P99.NET", AsBytes("new"), error));
  EXPECT_NE(error.find("P99.NET"), std::string::npos) << error;
  EXPECT_EQ(t.Read("P99.NET"), "old");
}

TEST(Files, AppendToAFullDeviceTakesThePartBack) {
  // /dev/full fails every write; it is no ordinary file, so the append is refused before.
  std::string error;
  EXPECT_FALSE(AppendWhole("/dev/full", AsBytes("x"), error));
  EXPECT_FALSE(error.empty());
}

// An append too large to hold in memory goes in piece by piece under one lock, and is all there
// or not there at all: a source that fails, or a write that meets a file-size limit, part-way
// takes back the pieces already written.
TEST(Files, AnAppendInPiecesIsWholeOrNothing) {
  const std::string data = "0123456789abcdefghijklmnopqrstuvwxyzABCD";  // 40 bytes
  constexpr std::size_t kPiece = 7;
  const struct {
    const char* why;
    const char* before;        // the file's bytes; null: no file
    std::uint64_t fail_from;   // the source fails at this offset (none: past the data)
    std::uint64_t size_limit;  // RLIMIT_FSIZE while appending (0: none)
    bool appended;
  } cases[] = {
      {"onto a file: every piece, in order", "old", 99, 0, true},
      {"a new file is created", nullptr, 99, 0, true},
      {"the source fails in the fourth piece", "old", 21, 0, false},
      {"the source fails at once", "old", 0, 0, false},
      {"a size limit inside the third piece", "old", 99, 3 + 17, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir t;
    if (c.before != nullptr) t.Write("P99.BAD", c.before);
    std::size_t largest = 0;
    std::uint64_t next = 0;
    const PieceSource source = [&](std::uint64_t offset, std::span<std::uint8_t> out,
                                   std::string& why) {
      EXPECT_EQ(offset, next) << "pieces come in order, each once";
      next = offset + out.size();
      largest = std::max(largest, out.size());
      if (offset + out.size() > c.fail_from) {
        why = "the source gave out";
        return false;
      }
      std::memcpy(out.data(), data.data() + offset, out.size());
      return true;
    };
    std::string error;
    AppendOptions options;
    options.sync = true;
    bool ok = false;
    {
      std::optional<fixtures::ScopedFullDisk> limit;
      if (c.size_limit != 0) limit.emplace(c.size_limit);
      ok = AppendInPieces("P99.BAD", data.size(), kPiece, source, error, options);
    }
    EXPECT_EQ(ok, c.appended) << error;
    EXPECT_LE(largest, kPiece);
    const std::string before = c.before != nullptr ? c.before : "";
    EXPECT_EQ(t.Read("P99.BAD"), c.appended ? before + data : before);
    if (c.fail_from < data.size()) {
      EXPECT_EQ(error, "the source gave out");
    }
    if (c.size_limit != 0) {
      EXPECT_NE(error.find("Couldn't write P99.BAD"), std::string::npos) << error;
      EXPECT_NE(error.find("file-size limit"), std::string::npos) << error;
    }
  }
}

TEST(Files, ReplaceAndRenameKeepOnlyWholeFiles) {
  TempDir t;
  t.Write("KORVEX.DAT", "old contents");
  std::string error;
  ASSERT_TRUE(ReplaceFile("korvex.dat", AsBytes("new"), error)) << error;
  EXPECT_EQ(t.Read("KORVEX.DAT"), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path()), {}), 1)
      << "no temporary file left beside it";

  t.Write("BBSLIST.257", "update");
  t.Write("BBSLIST.513", "pending");
  ASSERT_TRUE(RenameFile("BBSLIST.257", "BBSLIST.513", error)) << error;
  EXPECT_EQ(t.Read("BBSLIST.513"), "update");
  EXPECT_FALSE(std::filesystem::exists(t.path() / "BBSLIST.257"));
  EXPECT_FALSE(RenameFile("BBSLIST.257", "X", error));
  EXPECT_NE(error.find("BBSLIST.257"), std::string::npos);
}

// A run that dies while it writes a replacement (a file-size limit with its signal's default
// action stops the writer there) leaves the file as it was and nothing beside it, where the
// file system makes unnamed files. Where it does not, the copy it leaves is no more open than
// the file it was to replace: a file kept from other users (the passwords) stays so.
TEST(Files, AReplacementCutShortLeavesNothingBesideTheFileAndNothingMoreOpen) {
  const struct {
    const char* why;
    mode_t target;
  } cases[] = {
      {"kept from group and others", 0600},
      {"read-only for the owner", 0400},
      {"readable by the group", 0640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir t;
    t.Write("KORVEX.CFG", std::string(270, 'o'));
    ASSERT_EQ(::chmod((t.path() / "KORVEX.CFG").c_str(), c.target), 0);
    const mode_t old_mask = ::umask(022);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{8, 8};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      std::string error;
      ReplaceFile("KORVEX.CFG", AsBytes(std::string(270, 'n')), error);
      ::_exit(0);
    }
    ::umask(old_mask);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    const int probe = ::open(t.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = probe >= 0;
    if (probe >= 0) ::close(probe);
    std::vector<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator(t.path())) {
      if (e.path().filename() == "KORVEX.CFG") continue;
      beside.push_back(e.path().filename().string());
      struct stat st {};
      ASSERT_EQ(::stat(e.path().c_str(), &st), 0) << e.path();
      EXPECT_EQ(st.st_mode & 0777 & ~c.target, 0u)
          << std::oct << "copy " << (st.st_mode & 0777) << " beside " << c.target;
    }
    if (unnamed) {
      EXPECT_TRUE(beside.empty()) << beside.front();
    }
    EXPECT_EQ(t.Read("KORVEX.CFG"), std::string(270, 'o'));
  }
}

// A run as root (a sysop's sudo) gives the replaced file back to the user it was: the BBS
// running as that user could not write it again otherwise.
TEST(Files, ReplacementKeepsTheOwnerAndTheMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TempDir t;
  t.Write("BBSLIST.1", "old");
  const std::filesystem::path p = t.path() / "BBSLIST.1";
  ASSERT_EQ(::chown(p.c_str(), 4242, 4343), 0);
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(ReplaceFile("BBSLIST.1", AsBytes("new"), error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(t.Read("BBSLIST.1"), "new");
}

TEST(Files, ReadsWritesAtAndDeletes) {
  TempDir t;
  t.Write("email.dat", "0123456789");
  std::string error;
  ASSERT_TRUE(WriteAt("EMAIL.DAT", 3, AsBytes("ab"), error)) << error;
  Bytes out;
  ASSERT_TRUE(ReadWholeFile("email.dat", out, error));
  EXPECT_EQ(std::string(out.begin(), out.end()), "012ab56789");
  ASSERT_TRUE(ReadFilePrefix("email.dat", 4, out, error));
  EXPECT_EQ(out.size(), 4u);
  ASSERT_TRUE(DeleteFile("EMAIL.DAT", error)) << error;
  EXPECT_FALSE(DeleteFile("EMAIL.DAT", error));
  EXPECT_FALSE(ReadWholeFile("EMAIL.DAT", out, error));
  EXPECT_NE(error.find("EMAIL.DAT"), std::string::npos);
}

// Bytes written at an offset land whole, growing the file as far as they reach; a disk that
// takes none past `limit` cuts the write, and the file is then exactly as it was.
TEST(Files, WriteAtLandsWholeOrLeavesTheFileAsItWas) {
  const std::string before = "0123456789";
  const struct {
    const char* note;
    std::uint64_t offset;
    std::string bytes;
    std::uint64_t limit;  // 0: no limit
    std::string after;    // when the write succeeds
  } cases[] = {
      {"inside the file", 3, "ab", 0, "012ab56789"},
      {"over the end", 8, "abcd", 0, "01234567abcd"},
      {"past the end", 12, "xy", 0, before + std::string(2, '\0') + "xy"},
      {"cut inside the old bytes", 3, "abcdefghij", 6, ""},
      {"cut past the old end", 3, "abcdefghijkl", 12, ""},
      {"cut after a gap past the end", 12, "xyz", 13, ""},
      {"refused at its first byte", 3, "ab", 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    TempDir t;
    t.Write("STAMP.NET", before);
    std::string error;
    FileFailure why;
    bool ok = false;
    {
      std::optional<fixtures::ScopedFullDisk> full;
      if (c.limit != 0) full.emplace(c.limit);
      ok = WriteAt("stamp.net", c.offset, AsBytes(c.bytes), error, &why);
    }
    if (c.limit == 0) {
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(t.Read("STAMP.NET"), c.after);
    } else {
      ASSERT_FALSE(ok);
      EXPECT_EQ(why.step, FileFailure::Step::use);
      EXPECT_EQ(why.code, EFBIG);
      EXPECT_NE(error.find("stamp.net"), std::string::npos) << error;
      EXPECT_EQ(error.find("taken back"), std::string::npos) << error;
      EXPECT_EQ(t.Read("STAMP.NET"), before);
    }
  }
}

// Only over the bytes the caller read: a file changed since then is not written at all.
TEST(Files, WriteOverWritesOnlyOverWhatWasRead) {
  const struct {
    const char* note;
    std::string expected;
    bool written;
  } cases[] = {
      {"still as read", "345", true},
      {"changed", "3x5", false},
      {"shorter than what was read", "3456789AB", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    TempDir t;
    t.Write("EMAIL.DAT", "0123456789");
    std::string error;
    bool changed = true;
    EXPECT_EQ(WriteOver("email.dat", 3, AsBytes(c.expected), AsBytes("abc"), changed, error),
              c.written)
        << error;
    EXPECT_EQ(changed, !c.written);
    EXPECT_EQ(t.Read("EMAIL.DAT"), c.written ? "012abc6789" : "0123456789");
    if (!c.written) {
      EXPECT_EQ(error, "email.dat changed since it was read; nothing was written");
    }
  }
}

TEST(Files, FailuresSayWhichStepFailedAndWhy) {
  TempDir t;
  t.Write("LOG.TXT", "old log");
  std::filesystem::create_directories(t.path() / "DIR");
  using Step = FileFailure::Step;
  struct Case {
    const char* what;
    bool (*run)(std::string& error, FileFailure& why);
    Step step;
    int code;
  };
  const Case cases[] = {
      {"reading a missing file",
       [](std::string& e, FileFailure& w) {
         Bytes b;
         return ReadWholeFile("NONE.TXT", b, e, &w);
       },
       Step::open, ENOENT},
      {"reading a directory",
       [](std::string& e, FileFailure& w) {
         Bytes b;
         return ReadFilePrefix("DIR", 10, b, e, &w);
       },
       Step::open, EISDIR},
      {"writing into a missing file",
       [](std::string& e, FileFailure& w) { return WriteAt("NONE.TXT", 0, AsBytes("x"), e, &w); },
       Step::open, ENOENT},
      {"deleting a missing file",
       [](std::string& e, FileFailure& w) { return DeleteFile("NONE.TXT", e, &w); }, Step::open,
       ENOENT},
      {"a work file in a missing directory",
       [](std::string& e, FileFailure& w) {
         return ReplaceFile("LOG.TXT", AsBytes("new"), e, &w, "NODIR\\WORK.TMP");
       },
       Step::open, ENOENT},
      {"a replacement that cannot take the target's place",
       [](std::string& e, FileFailure& w) {
         return ReplaceFile("DIR", AsBytes("new"), e, &w, "WORK.TMP");
       },
       Step::rename, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    FileFailure why;
    EXPECT_FALSE(c.run(error, why));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(why.step, c.step);
    EXPECT_EQ(why.code, c.code) << std::strerror(why.code);
  }
  EXPECT_EQ(t.Read("LOG.TXT"), "old log");
  EXPECT_FALSE(std::filesystem::exists(t.path() / "WORK.TMP")) << "a failed rename takes it back";
}

TEST(Files, ReplaceThroughANamedWorkFile) {
  TempDir t;
  t.Write("LOG.TXT", "old log");
  t.Write("WORK.TMP", "left by an interrupted run, and longer than the new text");
  ::chmod((t.path() / "LOG.TXT").c_str(), 0640);
  std::string error;
  ASSERT_TRUE(ReplaceFile("LOG.TXT", AsBytes("new log"), error, nullptr, "WORK.TMP")) << error;
  EXPECT_EQ(t.Read("LOG.TXT"), "new log");
  EXPECT_FALSE(std::filesystem::exists(t.path() / "WORK.TMP"));
  struct stat st {};
  ASSERT_EQ(::stat((t.path() / "LOG.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the target's permissions stay";
}

// Every way a file is created or replaced refuses to write through a link in its place (or
// removes a leftover temporary one); reading through a link stays allowed. A pipe or a device
// is refused without waiting.
TEST(Files, LinksAreNotWrittenThroughPipesAndDevicesNotWaitedFor) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<bool(std::string&)> run;
    const char* said;  // part of the message on failure; nullptr when it succeeds
  };
  const Case cases[] = {
      {"whole-file write",
       [](std::string& e) { return WriteWholeFile("LINK.TMP", AsBytes("x"), e); },
       "Couldn't create LINK.TMP: a symbolic link is in the way"},
      {"append", [](std::string& e) { return AppendWhole("LINK.TMP", AsBytes("x"), e); },
       "Couldn't open LINK.TMP: a symbolic link is in the way"},
      {"replacement through a named work file: the leftover link is removed",
       [](std::string& e) {
         return ReplaceFile("LOG.TXT", AsBytes("new log"), e, nullptr, "LINK.TMP");
       },
       nullptr},
      {"replacement of a link: the link itself is replaced",
       [](std::string& e) { return ReplaceFile("LINK.TMP", AsBytes("new"), e); }, nullptr},
      {"a lock held to rewrite in place",
       [](std::string& e) {
         ExclusiveFileLock lock;
         return lock.Acquire("LINK.TMP", e) && lock.Rewrite(AsBytes("x"), e);
       },
       "Couldn't open LINK.TMP: a symbolic link is in the way"},
      {"a lock held on a pipe",
       [](std::string& e) {
         ExclusiveFileLock lock;
         return lock.Acquire("PIPE", e);
       },
       "PIPE is not an ordinary file"},
      {"whole-file write over a pipe",
       [](std::string& e) { return WriteWholeFile("PIPE", AsBytes("x"), e); },
       "Couldn't create PIPE: not an ordinary file"},
      {"reading a pipe",
       [](std::string& e) {
         Bytes b;
         return ReadWholeFile("PIPE", b, e);
       },
       "Couldn't read PIPE: not an ordinary file"},
      {"reading an endless device",
       [](std::string& e) {
         Bytes b;
         return ReadFilePrefix("/dev/zero", 10, b, e);
       },
       "Couldn't read /dev/zero: not an ordinary file"},
      {"a link on a path joined with a doubled separator: the message shows it in DOS form",
       [](std::string& e) { return AppendWhole(".\\\\LINK.TMP", AsBytes("x"), e); },
       "Couldn't open .\\LINK.TMP: a symbolic link is in the way"},
      {"a pipe on such a path",
       [](std::string& e) {
         Bytes b;
         return ReadWholeFile(".\\\\PIPE", b, e);
       },
       "Couldn't read .\\PIPE: not an ordinary file"},
      {"a file larger than its format allows",
       [](std::string& e) {
         Bytes b;
         return ReadWholeFileAtMost("LOG.TXT", 6, b, e);
       },
       "Couldn't read LOG.TXT: larger than the 6 bytes such a file can have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    t.Write("VICTIM.TXT", "victim");
    t.Write("LOG.TXT", "old log");
    fs::create_symlink("VICTIM.TXT", t.path() / "LINK.TMP");
    ASSERT_EQ(::mkfifo((t.path() / "PIPE").c_str(), 0644), 0);
    std::string error;
    EXPECT_EQ(c.run(error), c.said == nullptr) << error;
    if (c.said != nullptr) {
      EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
    EXPECT_EQ(t.Read("VICTIM.TXT"), "victim");
  }
  // Reading through a link is allowed.
  TempDir t;
  t.Write("VICTIM.TXT", "victim");
  fs::create_symlink("VICTIM.TXT", t.path() / "LINK.TMP");
  Bytes b;
  std::string error;
  ASSERT_TRUE(ReadWholeFileAtMost("LINK.TMP", 6, b, error)) << error;
  EXPECT_EQ(std::string(b.begin(), b.end()), "victim");
}

TEST(Files, OpensForUpdateChangesNothing) {
  TempDir t;
  t.Write("MAIL.DAT", "records");
  std::filesystem::create_directories(t.path() / "DIR");
  EXPECT_TRUE(OpensForUpdate("MAIL.DAT"));
  EXPECT_TRUE(OpensForUpdate("mail.dat")) << "found whatever its case";
  EXPECT_FALSE(OpensForUpdate("NONE.DAT"));
  EXPECT_FALSE(std::filesystem::exists(t.path() / "NONE.DAT"));
  EXPECT_FALSE(OpensForUpdate("DIR"));
  EXPECT_EQ(t.Read("MAIL.DAT"), "records");
  if (::geteuid() != 0) {
    ::chmod((t.path() / "MAIL.DAT").c_str(), 0444);
    EXPECT_FALSE(OpensForUpdate("MAIL.DAT")) << "read-only";
  }
}

// flock on a directory fails with `err` while it lives (0: it works), as on NFS (EBADF) and on
// file systems without flock (ENOLCK, EOPNOTSUPP).
class DirectoryFlockRefused {
 public:
  explicit DirectoryFlockRefused(int err)
      : env_("KORVEX_TEST_DIRECTORY_FLOCK_ERRNO",
             err == 0 ? nullptr : std::to_string(err).c_str()) {}

 private:
  testing::ScopedEnv env_;
};

std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Where the directory cannot be locked, its lock file stands in; held, busy and failed, the
// rename, a program started and the current directory all go as for the directory itself.
TEST(DirectoryLock, HadAtOnceOrNotAtAllAndKeptThroughARenameButNotByAProgramStarted) {
  const struct {
    const char* why;
    int refused;     // flock's error on a directory, 0 where it works
    bool lock_file;  // KORVEX.LCK stands in
  } cases[] = {
      {"a directory that locks: no file of ours appears", 0, false},
      {"NFS: an exclusive flock wants a descriptor open for writing", EBADF, true},
      {"a file system without locks", ENOLCK, true},
      {"a file system without flock", EOPNOTSUPP, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir t;
    DirectoryFlockRefused refusal(c.refused);
    std::filesystem::create_directories(t.path() / "NET");
    std::string error;
    DirectoryLock ours;
    ASSERT_EQ(ours.TryAcquire("NET\\", error), DirectoryLock::Outcome::held) << error;
    EXPECT_TRUE(ours.held());
    DirectoryLock other;
    EXPECT_EQ(other.TryAcquire("net", error), DirectoryLock::Outcome::busy);
    EXPECT_FALSE(other.held());
    // What an editor does when it saves.
    t.Write("NET/MAIL2.NEW", "saved");
    std::filesystem::rename(t.path() / "NET/MAIL2.NEW", t.path() / "NET/MAIL2.TMP");
    EXPECT_EQ(other.TryAcquire("NET\\", error), DirectoryLock::Outcome::busy);

    // A program started meanwhile (that may outlive the run) does not keep the lock: the pipe's
    // end closes at its exec.
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::execl("/bin/sh", "sh", "-c", "exec sleep 30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    char byte;
    while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    ours.Release();
    EXPECT_EQ(other.TryAcquire("NET\\", error), DirectoryLock::Outcome::held) << error;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    // An empty name is the current directory, as an empty network directory is.
    DirectoryLock here;
    ASSERT_EQ(here.TryAcquire("", error), DirectoryLock::Outcome::held) << error;
    EXPECT_EQ(other.TryAcquire(t.path().string(), error), DirectoryLock::Outcome::busy);

    FileFailure why;
    DirectoryLock missing;
    EXPECT_EQ(missing.TryAcquire("NONE\\", error, &why), DirectoryLock::Outcome::failed);
    EXPECT_EQ(why.code, ENOENT);
    EXPECT_NE(error.find("NONE"), std::string::npos) << error;

    using Names = std::vector<std::string>;
    const Names in_net = c.lock_file ? Names{"KORVEX.LCK", "MAIL2.TMP"} : Names{"MAIL2.TMP"};
    const Names in_main = c.lock_file ? Names{"KORVEX.LCK", "NET"} : Names{"NET"};
    EXPECT_EQ(NamesIn(t.path() / "NET"), in_net);
    EXPECT_EQ(NamesIn(t.path()), in_main);
  }
}

TEST(DirectoryLock, OtherFailuresToLockTheDirectoryAreReportedAndMakeNoLockFile) {
  for (int err : {EIO, EINVAL}) {
    SCOPED_TRACE(std::strerror(err));
    TempDir t;
    DirectoryFlockRefused refusal(err);
    std::filesystem::create_directories(t.path() / "NET");
    std::string error;
    FileFailure why;
    DirectoryLock lock;
    EXPECT_EQ(lock.TryAcquire("NET\\", error, &why), DirectoryLock::Outcome::failed);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(why.code, err);
    EXPECT_EQ(error, std::string("Couldn't lock the directory NET\\: ") + std::strerror(err));
    EXPECT_TRUE(NamesIn(t.path() / "NET").empty());
  }
}

TEST(DirectoryLock, ALockFileThatIsNoOrdinaryFileIsReportedAndLeftAsItIs) {
  const struct {
    const char* why;
    std::function<void(const std::filesystem::path&)> make;
    const char* said;
  } cases[] = {
      {"a link in its place",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("VICTIM", p); },
       "NET\\KORVEX.LCK: a symbolic link is in the way"},
      {"a directory in its place",
       [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       "Couldn't open the lock file NET\\KORVEX.LCK: Is a directory"},
      {"a pipe in its place", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0644); },
       "Couldn't lock NET\\KORVEX.LCK: not an ordinary file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir t;
    DirectoryFlockRefused refusal(EBADF);
    t.Write("NET/VICTIM", "victim");
    c.make(t.path() / "NET/KORVEX.LCK");
    const auto before = std::filesystem::symlink_status(t.path() / "NET/KORVEX.LCK").type();
    std::string error;
    FileFailure why;
    DirectoryLock lock;
    EXPECT_EQ(lock.TryAcquire("NET\\", error, &why), DirectoryLock::Outcome::failed);
    EXPECT_FALSE(lock.held());
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    // The mail commands go on without a lock only where the directory is missing.
    EXPECT_NE(why.code, ENOENT);
    EXPECT_NE(why.code, ENOTDIR);
    EXPECT_EQ(std::filesystem::symlink_status(t.path() / "NET/KORVEX.LCK").type(), before);
    EXPECT_EQ(t.Read("NET/VICTIM"), "victim");

    // Where the directory locks, such a file changes nothing.
    DirectoryFlockRefused works(0);
    EXPECT_EQ(lock.TryAcquire("NET\\", error), DirectoryLock::Outcome::held) << error;
  }
}

// A run that can lock the directory and one that cannot (another user, who may not read it)
// keep each other out once the lock file is there: the first locks it too.
TEST(DirectoryLock, ARunThatLocksTheDirectoryRespectsTheLockFile) {
  TempDir t;
  std::filesystem::create_directories(t.path() / "NET");
  std::string error;
  std::optional<DirectoryFlockRefused> refusal(EBADF);
  DirectoryLock by_file;
  ASSERT_EQ(by_file.TryAcquire("NET\\", error), DirectoryLock::Outcome::held) << error;

  refusal.emplace(0);
  DirectoryLock by_directory;
  EXPECT_EQ(by_directory.TryAcquire("NET\\", error), DirectoryLock::Outcome::busy);
  EXPECT_FALSE(by_directory.held());
  // Refused, it keeps nothing: the directory is free.
  const int fd = ::open("NET", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the directory was left locked";
  ::close(fd);

  by_file.Release();
  ASSERT_EQ(by_directory.TryAcquire("NET\\", error), DirectoryLock::Outcome::held) << error;
  refusal.emplace(EBADF);
  EXPECT_EQ(by_file.TryAcquire("NET\\", error), DirectoryLock::Outcome::busy);
  by_directory.Release();
  EXPECT_EQ(by_file.TryAcquire("NET\\", error), DirectoryLock::Outcome::held) << error;
}

// Two processes: the second is refused at once while the first holds the lock, and has it once
// the first is killed.
TEST(DirectoryLock, GoesWithAKilledProcess) {
  for (int refused : {0, EBADF}) {
    SCOPED_TRACE(refused == 0 ? "the directory" : "the lock file");
    TempDir t;
    DirectoryFlockRefused refusal(refused);
    std::filesystem::create_directories(t.path() / "NET");
    int said[2];
    ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
      DirectoryLock lock;
      std::string error;
      const char got = lock.TryAcquire("NET\\", error) == DirectoryLock::Outcome::held ? 'h' : 'n';
      if (::write(said[1], &got, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(said[1]);
    char got = 0;
    while (::read(said[0], &got, 1) < 0 && errno == EINTR) {
    }
    ::close(said[0]);
    EXPECT_EQ(got, 'h');
    std::string error;
    DirectoryLock second;
    EXPECT_EQ(second.TryAcquire("NET\\", error), DirectoryLock::Outcome::busy);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(second.TryAcquire("NET\\", error), DirectoryLock::Outcome::held) << error;
  }
}

// Root reads every directory whatever its mode; without the capabilities that allow it, the
// modes hold for root as for anyone.
bool DropFileAccessOverrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const std::uint32_t overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  data[0].effective &= ~overrides;
  data[0].permitted &= ~overrides;
  data[0].inheritable &= ~overrides;
  return ::syscall(SYS_capset, &header, data) == 0;
}

// The modes of a network directory, for real: only writing and searching are needed to compose,
// and a directory that cannot be read is locked through its lock file.
TEST(DirectoryLock, ANetworkDirectoryThatMayNotBeReadIsLockedThroughItsLockFile) {
  TempDir t;
  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Checked in a process of its own, which gives up what lets root past the modes.
    ::close(report[0]);
    std::string failures;
    auto check = [&](bool ok, const std::string& what) {
      if (!ok) failures += what + "\n";
    };
    if (!DropFileAccessOverrides()) ::_exit(77);
    const struct {
      mode_t mode;
      DirectoryLock::Outcome outcome;
      bool lock_file;
      const char* said;  // in the failure's message
    } cases[] = {
        {0700, DirectoryLock::Outcome::held, false, nullptr},
        {0500, DirectoryLock::Outcome::held, false, nullptr},  // composing fails later, as ever
        {0300, DirectoryLock::Outcome::held, true, nullptr},
        {0333, DirectoryLock::Outcome::held, true, nullptr},
        {0100, DirectoryLock::Outcome::failed, false,
         "Couldn't open the lock file NET\\KORVEX.LCK: Permission denied"},
        {0200, DirectoryLock::Outcome::failed, false,
         "Couldn't open the lock file NET\\KORVEX.LCK: Permission denied"},
    };
    for (const auto& c : cases) {
      const std::string row = platform::Format("mode %04o: ", static_cast<unsigned>(c.mode));
      ForgetDirectoryListings();
      std::filesystem::remove_all("NET");
      std::filesystem::create_directory("NET");
      ::chmod("NET", c.mode);
      if (c.mode == 0300) {
        const int probe = ::open("NET", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (probe >= 0) ::_exit(77);
      }
      std::string error;
      FileFailure why;
      DirectoryLock ours;
      const DirectoryLock::Outcome got = ours.TryAcquire("NET\\", error, &why);
      check(got == c.outcome,
            row + "outcome " + std::to_string(static_cast<int>(got)) + " " + error);
      if (c.said != nullptr) {
        check(error == c.said, row + "said " + error);
        check(why.code == EACCES, row + "error number " + std::to_string(why.code));
      }
      if (got == DirectoryLock::Outcome::held) {
        DirectoryLock other;
        check(other.TryAcquire("NET\\", error) == DirectoryLock::Outcome::busy,
              row + "a second lock was had");
      }
      if ((c.mode & 0300) == 0300) {
        // Composing works here: the work files can be made.
        check(WriteWholeFile("NET\\MAIL2.TMP", AsBytes("text"), error), row + error);
      }
      ours.Release();
      ::chmod("NET", 0700);
      check(std::filesystem::exists("NET/KORVEX.LCK") == c.lock_file,
            row + (c.lock_file ? "no lock file" : "a lock file appeared"));
    }
    const ssize_t n = ::write(report[1], failures.data(), failures.size());
    ::_exit(n == static_cast<ssize_t>(failures.size()) ? 0 : 1);
  }
  ::close(report[1]);
  std::string failures;
  char chunk[512];
  for (ssize_t n; (n = ::read(report[0], chunk, sizeof chunk)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    failures.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) {
    GTEST_SKIP() << "the directory modes cannot be made to hold for this user (root's "
                    "capabilities could not be given up)";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(failures, "");
}

// Another program holds the lock: where the user may give a long wait up, a wait given up fails
// with a message, and so does every later wait at once, without a second notice, until waits
// are resumed; then a wait goes on until the lock is free.
TEST(Files, ALockWaitGivenUpFailsItAndTheWaitsAfterItUntilResumed) {
  TempDir t;
  t.Write("P99.NET", "");
  const int holder = ::open("P99.NET", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  BufferPort notices;
  int asked = 0;
  bool give_up = true;
  SetLockWaitPort(
      &notices, [&] { return ++asked >= 3 && give_up; }, " Esc stops waiting.");
  const std::string notice =
      "\nWaiting for P99.NET: another program holds its lock... Esc stops waiting.";
  using Clock = std::chrono::steady_clock;
  std::string error;
  auto start = Clock::now();
  EXPECT_FALSE(AppendWhole("P99.NET", AsBytes("one"), error));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1000)) << "the quiet second first";
  EXPECT_EQ(error, "Couldn't append to P99.NET: the wait for the file's lock was given up");
  EXPECT_EQ(notices.text, notice);
  EXPECT_EQ(asked, 3);

  start = Clock::now();
  error.clear();
  EXPECT_FALSE(AppendWhole("P99.NET", AsBytes("two"), error));
  ExclusiveFileLock lock;
  std::string lock_error;
  EXPECT_FALSE(lock.Acquire("P99.NET", lock_error));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500)) << "waited again";
  EXPECT_EQ(error, "Couldn't append to P99.NET: the wait for the file's lock was given up");
  EXPECT_EQ(lock_error, "Couldn't open P99.NET: the wait for the file's lock was given up");
  EXPECT_EQ(notices.text, notice) << "a wait given up is not said again";
  EXPECT_EQ(asked, 3);

  ResumeLockWaits();
  give_up = false;
  std::thread release([holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    ::close(holder);
  });
  error.clear();
  EXPECT_TRUE(AppendWhole("P99.NET", AsBytes("three"), error)) << error;
  release.join();
  SetLockWaitPort(nullptr);
  EXPECT_EQ(notices.text, notice + notice);
  EXPECT_EQ(t.Read("P99.NET"), "three");
}

}  // namespace
}  // namespace platform
