// Binary file services. Every file is opened, used and closed within one call.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class OutputPort;

using Bytes = std::vector<std::uint8_t>;
// One piece of what a single write puts in a file.
using ByteSpan = std::span<const std::uint8_t>;

// Why a call below failed, for callers that word their own messages: the step that failed and
// the system's error number (ENOENT for a path that does not resolve). Filled whenever a call
// that is given one returns false.
struct FileFailure {
  // open: resolving, opening or creating; use: reading, writing, flushing or closing the open
  // file; rename: putting a replacement in place.
  enum class Step { open, use, rename };
  Step step = Step::open;
  int code = 0;
  // The name was found but is no ordinary file (a directory, a pipe, a device): the reads
  // refuse it at the open with EISDIR or EINVAL.
  bool not_ordinary() const { return step == Step::open && (code == EINVAL || code == EISDIR); }
};

// Why an open of a file to be written failed: "<what> <path>: <reason>", the reason in words
// where the system's text would mislead (a link in the way, a pipe without a reader).
std::string DescribeWriteOpen(std::string_view what, std::string_view dos_path, int err);

// Reads the whole file. On failure returns false and says which file and why in `error`.
bool ReadWholeFile(std::string_view dos_path, Bytes& out, std::string& error,
                   FileFailure* why = nullptr);

// Only ordinary files are read (a pipe or a device is refused with a message, never waited for).

// Reads the whole file when it holds at most `max_bytes` (the largest its format can have);
// a larger one is refused with a message naming the file (FileFailure code EFBIG).
bool ReadWholeFileAtMost(std::string_view dos_path, std::size_t max_bytes, Bytes& out,
                         std::string& error, FileFailure* why = nullptr);

// Reads at most `max_bytes` from the start (a short file gives fewer bytes; not an error).
bool ReadFilePrefix(std::string_view dos_path, std::size_t max_bytes, Bytes& out,
                    std::string& error, FileFailure* why = nullptr);

// Reads the file from start to end through a buffer of `piece` bytes and hands each piece to
// `take`: every piece is full but the last. Only an ordinary file of at most `max_bytes` is
// read. Failures as for ReadWholeFile; the pieces already handed over are then to be dropped.
bool ReadInPieces(std::string_view dos_path, std::size_t piece, std::uint64_t max_bytes,
                  const std::function<void(std::span<const std::uint8_t>)>& take,
                  std::string& error, FileFailure* why = nullptr);

// What tells one state of a file from another without reading it: a file replaced, emptied or
// written to since has another identity (the modification time is in nanoseconds).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file's identity with what else shows a change: the status change time, and the writes
// this program made through the calls below (for file systems with coarse timestamps).
struct FileState {
  FileIdentity identity;
  std::int64_t ctime_ns = 0;
  std::uint64_t changes_made = 0;  // writes of this program through the calls below
  bool operator==(const FileState&) const = default;
};
// The state of the file the path names; false when it cannot be looked at.
bool StateOfFile(std::string_view dos_path, FileState& state);

// The identity of an open file; false when it cannot be looked at.
bool IdentifyOpenFile(int fd, FileIdentity& out);
// The same for the ordinary file a host path names (not through a link).
bool IdentifyHostFile(const std::string& host, FileIdentity& out);

// Called by AppendWhole under its lock, before it writes: the open file (for reading with
// pread) and what it is now. Returning false refuses the append; `error` says why.
using AppendCheck = std::function<bool(int fd, const FileIdentity& now, std::string& error)>;

struct AppendOptions {
  AppendCheck check;
  FileIdentity* after = nullptr;  // the file as this append left it, taken under the lock
  bool* refused = nullptr;        // set when `check` refused the append
  bool sync = false;              // flushed to the disk before the lock goes
  // Called once the bytes are in and the file is closed, while the termination signals still
  // wait: what must go with the append (its line in a log) is not cut off from it.
  std::function<void()> appended;
};

// Appends `bytes` with one write to a file opened for appending, created when missing. The
// write holds an exclusive flock on the file, shared with every other append and with
// ExclusiveFileLock, so runs that share a tree never interleave; a file replaced or removed
// while we waited for the lock is opened again. A failed or short write takes back what this
// write added, measured under the lock (never more, and it never lengthens the file). The
// termination signals wait until the file is whole again (platform/signals.h). EFBIG (a
// file-size limit) is reported like a full disk, as a failed write. With `sync`, a failed flush
// takes the bytes back as a failed write does.
bool AppendWhole(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                 std::string& error);
bool AppendWhole(std::string_view dos_path, std::span<const std::uint8_t> bytes, std::string& error,
                 const AppendOptions& options);
// The same for bytes that lie in pieces: they go in with one writev, in order, as one append.
bool AppendWhole(std::string_view dos_path, std::span<const ByteSpan> pieces, std::string& error,
                 const AppendOptions& options);

// Fills all of `out` with the bytes at `offset` of what is being appended; false, with `error`
// saying why, ends the append.
using PieceSource =
    std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out, std::string& error)>;

// Appends `total` bytes that `source` hands over at most `piece` bytes at a time, for more than
// is to be held in memory at once. Opened, locked, checked and flushed as AppendWhole is, all
// the pieces under one lock; a failure anywhere, the source's too, takes back everything this
// append added.
bool AppendInPieces(std::string_view dos_path, std::uint64_t total, std::size_t piece,
                    const PieceSource& source, std::string& error,
                    const AppendOptions& options = {});

// After a write to `fd` failed with `err`: whether to try it again, the descriptor being one
// that another program of the session left non-blocking and that has room once more (waited
// for, as a blocking descriptor would).
bool HasRoomAgain(int fd, int err);

// Writes the pieces to `fd` in order, with as few writev calls as the system takes. An
// interrupted write is tried again when `retry_interrupted`, otherwise it ends the write, as
// any failure does. False with `err` set then; `written` counts what went out either way.
bool WritePieces(int fd, std::span<const ByteSpan> pieces, bool retry_interrupted, int& err,
                 std::size_t* written = nullptr);

// Where a run announces a wait for a lock that another program holds for longer than a
// moment, once per wait, so that a run standing still says why. None by default. `give_up`,
// when given, is asked every moment of an announced wait whether the user gives the wait up (a
// key at the menu, which `give_up_hint` after the notice names): that wait and every later one
// then fail at once, until ResumeLockWaits, so that a command sending many files is not waited
// on file by file.
void SetLockWaitPort(OutputPort* port, std::function<bool()> give_up = {},
                     std::string give_up_hint = {});
void ResumeLockWaits();
// flock(fd, operation) that waits for a lock held elsewhere, announced as above with the
// file's name. False with errno set on failure; a termination signal that comes while it
// waits ends the wait (EINTR), also inside a hold, which would act on it only at its end; a
// wait given up gives ECANCELED.
bool WaitForLock(int fd, int operation, std::string_view dos_path);

// An exclusive flock on an ordinary file for as long as the object lives, the lock the appends
// take: what is read while it is held cannot grow under the reader. The file is opened for
// reading and writing; one replaced or removed while we waited is opened again.
class ExclusiveFileLock {
 public:
  ExclusiveFileLock() = default;
  ~ExclusiveFileLock();
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  // False when the file cannot be opened or is no ordinary file (`why` says whether it is
  // missing: ENOENT). With `create` a missing file is made, empty, as an append would make it.
  bool Acquire(std::string_view dos_path, std::string& error, FileFailure* why = nullptr,
               bool create = false);
  void Release();
  bool held() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // The whole file through the held descriptor.
  bool ReadAll(Bytes& out, std::string& error) const;
  // The file becomes `bytes` in place (the same file, so waiting appends land after them).
  bool Rewrite(std::span<const std::uint8_t> bytes, std::string& error) const;
  // Adds `bytes` at the end with one write, as AppendWhole does under the same lock.
  bool Append(std::span<const std::uint8_t> bytes, std::string& error) const;
  // Removes the file while the lock is held; appends waiting for it then create a new one.
  bool Remove(std::string& error) const;
  // Cuts the file to `size` (never longer than it is).
  bool Truncate(std::uint64_t size, std::string& error) const;

 private:
  int fd_ = -1;
  std::string host_;
  std::string name_;
};

// An exclusive flock on a directory, had at once or not at all: the lock of work files with
// fixed names that a program outside ours rewrites, perhaps by renaming a new file over the
// old (an editor). A lock on the directory outlives such a rename, leaves no file behind, and
// goes with the process however it ends. Not inherited by the programs the run starts.
// Where the directory cannot be locked (NFS, a file system without flock, a directory we may
// write in but not read), an flock on the file KORVEX.LCK in it stands in, with the same
// outcomes; that file, made when missing, stays.
class DirectoryLock {
 public:
  enum class Outcome { held, busy, failed };
  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // busy: another run holds the lock now. failed: the directory cannot be opened, or neither
  // it nor its lock file can be locked (`why` has the error number, `error` the message). An
  // empty name is the current directory.
  Outcome TryAcquire(std::string_view dos_dir, std::string& error, FileFailure* why = nullptr);
  void Release();
  bool held() const { return fd_ >= 0 || file_fd_ >= 0; }

 private:
  int fd_ = -1;       // the directory
  int file_fd_ = -1;  // its lock file
};

// Files are created and replaced without following a symbolic link in their place: a link in the
// way is refused with a message saying so. Reading through a link stays allowed.

// Creates or truncates the file and writes `bytes` (used for work files and tests).
bool WriteWholeFile(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                    std::string& error);

// Writes `bytes` to a new file beside the target, flushes it and renames it over the target,
// so the old file stays whole until the new one is complete. The new file keeps the target's
// permissions. With `work_path` the new file is that one (a format that names its work file);
// a leftover of that name is removed first and the file created anew. Where the file system
// makes unnamed files, the new file is named only once it is whole, so a run killed while it
// writes leaves nothing beside the target. A file made where there was none gets `new_mode`
// (less the umask).
bool ReplaceFile(std::string_view dos_path, std::span<const std::uint8_t> bytes, std::string& error,
                 FileFailure* why = nullptr, std::string_view work_path = {},
                 mode_t new_mode = 0666);

// A new file of the directory `dirfd` that has no name yet, holding `bytes` and on the disk:
// given a name with NameUnnamedFile once whole, it never stands there cut short, whatever ends
// the run. -1 with `err` set when it cannot be had: EOPNOTSUPP where the file system makes no
// unnamed files or no /proc is there to name one through (the caller then writes a named file
// as before); the write's error when it was made but could not be written.
int WriteUnnamedFile(int dirfd, std::span<const std::uint8_t> bytes, mode_t mode, int& err);
// Gives the unnamed file `fd` the name `name` of `dirfd` (AT_FDCWD: a path). False with errno
// set (EEXIST: the name is taken).
bool NameUnnamedFile(int fd, int dirfd, const char* name);

// Gives the file at the host path `host` the owner and exact permissions of `of`, the file it
// is to take the place of: whose a file was stays so (a run as root must not take the BBS's
// files from its user). Where we may not give the owner, the file stays whose it is.
void TakeOnOwnerAndMode(const std::string& host, const struct stat& of);

// Fills `out` from `offset` of the open file, going on after short reads. False, with `err` set
// (EIO for an end of file before `out` is full), when it cannot.
bool ReadAllAt(int fd, std::span<std::uint8_t> out, std::uint64_t offset, int& err);

// Writes `bytes` at `offset` of an existing file, growing it as far as they reach, whole or not
// at all: a write that fails part way (a file-size limit, a full disk) puts back what the file
// held at those offsets and cuts it to its old length.
bool WriteAt(std::string_view dos_path, std::uint64_t offset, std::span<const std::uint8_t> bytes,
             std::string& error, FileFailure* why = nullptr);

// The same, while the file still holds `expected` at `offset`: another program may have changed
// it since it was read. When it no longer does, nothing is written and `changed` is set.
bool WriteOver(std::string_view dos_path, std::uint64_t offset,
               std::span<const std::uint8_t> expected, std::span<const std::uint8_t> bytes,
               bool& changed, std::string& error, FileFailure* why = nullptr);

// Deletes an ordinary file. A missing file gives false with an error text.
bool DeleteFile(std::string_view dos_path, std::string& error, FileFailure* why = nullptr);

// Whether anything (a file, a directory, a link) has the name; links are not followed.
bool NameIsTaken(std::string_view dos_path);
// Whether the name is a symbolic link, wherever it points (or to nothing).
bool IsSymbolicLink(std::string_view dos_path);

// Removes the file when it is an ordinary file of no bytes (one a failed append just created);
// anything else is left.
void RemoveIfEmpty(std::string_view dos_path);

// Whether the file opens for reading and writing; nothing is changed.
bool OpensForUpdate(std::string_view dos_path);

// Renames `from` to `to`, replacing `to` when it exists (one atomic step on one file system).
bool RenameFile(std::string_view from, std::string_view to, std::string& error);

}  // namespace platform
