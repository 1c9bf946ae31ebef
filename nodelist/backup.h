// Copies of node-list files kept before they are replaced: BACKUP\ under the network directory,
// "<name>.<yyyymmdd-hhmmss>" in local time, the last kBackupsKept of each name.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

namespace nodelist {

inline constexpr int kBackupsKept = 20;
// Nothing the backups hold is larger; a bigger file is refused (and so not replaced).
inline constexpr std::size_t kMaxBackupSize = 64u << 20;

struct BackupResult {
  bool copied = false;  // false when there was no file to keep
  std::string backup;   // the copy's name inside BACKUP\, when copied
  std::string message;  // what went wrong, when BackupFile returned false
};

// Copies "<network_dir><name>" into BACKUP\ (made when missing) before the caller replaces or
// deletes it. A file that does not exist needs no copy and is no failure. False means the copy
// could not be made whole, and the caller must not touch the file. A copy made in the same second
// as an earlier one gets "-1", "-2", ... after its time, never taking the earlier one's place.
// Copies beyond the last kBackupsKept of the name are removed afterwards; the new copy is always
// one of those kept.
bool BackupFile(const std::string& network_dir, const std::string& name, BackupResult& result);
// The same at a given time, for tests.
bool BackupFileAt(const std::string& network_dir, const std::string& name, std::time_t now,
                  BackupResult& result);

// The same for bytes the caller has read already: those it holds under the file's lock are the
// ones it is about to send and delete, which a read of its own could miss.
bool BackupBytes(const std::string& network_dir, const std::string& name,
                 std::span<const std::uint8_t> bytes, BackupResult& result);
bool BackupBytesAt(const std::string& network_dir, const std::string& name,
                   std::span<const std::uint8_t> bytes, std::time_t now, BackupResult& result);

}  // namespace nodelist
