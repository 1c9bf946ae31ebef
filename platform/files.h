// Binary file services. Every file is opened, used and closed within one call.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;

// Why a call below failed, for callers that word their own messages: the step that failed and
// the system's error number (ENOENT for a path that does not resolve). Filled whenever a call
// that is given one returns false.
struct FileFailure {
  // open: resolving, opening or creating; use: reading, writing, flushing or closing the open
  // file; rename: putting a replacement in place.
  enum class Step { open, use, rename };
  Step step = Step::open;
  int code = 0;
};

// Reads the whole file. On failure returns false and says which file and why in `error`.
bool ReadWholeFile(std::string_view dos_path, Bytes& out, std::string& error,
                   FileFailure* why = nullptr);

// Reads at most `max_bytes` from the start (a short file gives fewer bytes; not an error).
bool ReadFilePrefix(std::string_view dos_path, std::size_t max_bytes, Bytes& out,
                    std::string& error, FileFailure* why = nullptr);

// Reads the file from start to end through a buffer of `piece` bytes and hands each piece to
// `take`: every piece is full but the last. Failures as for ReadWholeFile; the pieces already
// handed over are then to be dropped.
bool ReadInPieces(std::string_view dos_path, std::size_t piece,
                  const std::function<void(std::span<const std::uint8_t>)>& take,
                  std::string& error, FileFailure* why = nullptr);

// What identifies one state of a file: when any of these differ, its contents may have.
struct FileState {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t mtime_ns = 0, ctime_ns = 0;
  std::uint64_t changes_made = 0;  // writes of this program through the calls below
  bool operator==(const FileState&) const = default;
};
// The state of the file the path names; false when it cannot be looked at.
bool StateOfFile(std::string_view dos_path, FileState& state);

// Appends `bytes` with one write to a file opened for appending, created when missing. A failed
// or short write truncates the file back to its old length: the file is left as it was.
bool AppendWhole(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                 std::string& error);

// Creates or truncates the file and writes `bytes` (used for work files and tests).
bool WriteWholeFile(std::string_view dos_path, std::span<const std::uint8_t> bytes,
                    std::string& error);

// Writes `bytes` to a new file beside the target, flushes it and renames it over the target,
// so the old file stays whole until the new one is complete. The new file keeps the target's
// permissions. With `work_path` the new file is that one, created or truncated (a format that
// names its work file).
bool ReplaceFile(std::string_view dos_path, std::span<const std::uint8_t> bytes, std::string& error,
                 FileFailure* why = nullptr, std::string_view work_path = {});

// Overwrites `bytes` at `offset` of an existing file without changing its length otherwise.
bool WriteAt(std::string_view dos_path, std::uint64_t offset, std::span<const std::uint8_t> bytes,
             std::string& error, FileFailure* why = nullptr);

// Deletes an ordinary file. A missing file gives false with an error text.
bool DeleteFile(std::string_view dos_path, std::string& error, FileFailure* why = nullptr);

// Whether the file opens for reading and writing; nothing is changed.
bool OpensForUpdate(std::string_view dos_path);

// Renames `from` to `to`, replacing `to` when it exists (one atomic step on one file system).
bool RenameFile(std::string_view from, std::string_view to, std::string& error);

}  // namespace platform
