#include "mailverify/run.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "mailverify/mail_record.h"
#include "mailverify/net_log.h"
#include "mailverify/stamp.h"
#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/signals.h"
#include "platform/text_file.h"
#include "settings/records.h"

namespace mailverify {
namespace {

std::span<const std::uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void ReportError(platform::OutputPort& console, const std::string& what) {
  console.Printf("\n\n%s\r\n", platform::ErrorLine(what).c_str());
}

void ReportFailure(platform::OutputPort& console, std::string_view what, std::string_view dos_path,
                   int err) {
  ReportError(console, "Couldn't " + std::string(what) + " " + std::string(dos_path) + " (" +
                           std::strerror(err) + ")");
}

// Runs at once would share the log's work file, and one could rename another's half-written
// copy over the log: under the log's lock they rewrite it one after the other, each reading
// what the one before left. A log that cannot be locked (missing, one we may only read) is
// read and said as before.
void TakeTurnAtNetLog(const std::string& gfiles_dir, platform::ExclusiveFileLock& lock) {
  std::string not_locked;
  lock.Acquire(gfiles_dir + "NETDAT0.LOG", not_locked);
}

// The log is changed only by renaming a complete new copy over it, so it is never lost. A log
// that is not there needs no change; one that cannot be read or replaced (an unwritable
// directory for the work file, say) is left as it is and said. Called in the log's turn.
bool RewriteNetLog(const std::string& gfiles_dir, platform::OutputPort& console) {
  const std::string log_path = gfiles_dir + "NETDAT0.LOG";
  const std::string tmp_path = gfiles_dir + "net_log.tmp";

  // A drive that is not mapped is not a missing log: the log was not reached.
  std::string unreachable;
  if (!platform::OrdinaryFileExists(log_path, unreachable) && !unreachable.empty()) {
    ReportError(console, "Couldn't open " + unreachable);
    return false;
  }
  platform::Bytes old_log;
  std::string error;
  platform::FileFailure why;
  if (!platform::ReadWholeFileAtMost(log_path, platform::kTextFileLimit, old_log, error, &why)) {
    // A pipe, a device or an impossibly large file in the log's place is said, not waited for.
    if (why.not_ordinary() || why.code == EFBIG) {
      ReportError(console, error);
      return false;
    }
    if (why.step == platform::FileFailure::Step::open) {
      // Only a log that is not there needs no change; one there that cannot be opened (no
      // permission, say) is not known to need none.
      if (why.code == ENOENT) return true;
      ReportError(console, error);
      return false;
    }
    ReportFailure(console, "read", log_path, why.code);
    return false;
  }

  std::vector<std::uint8_t> new_log;
  if (!ReplaceLastGroupLine(old_log, new_log)) return true;

  if (platform::ReplaceFile(log_path, new_log, error, &why, tmp_path)) return true;
  using Step = platform::FileFailure::Step;
  if (why.step == Step::open) {
    ReportFailure(console, "create", tmp_path, why.code);
  } else if (why.step == Step::rename) {
    ReportFailure(console, "replace", log_path, why.code);
  } else {
    ReportFailure(console, "write", tmp_path, why.code);
  }
  return false;
}

// Whether the argument file still begins as it did when it was read: a run given the same file
// may have written its notice there meanwhile, and that is not this run's to delete. A file
// gone meanwhile has nothing left to delete.
bool StillHolds(const std::string& path, const platform::Bytes& start) {
  platform::Bytes now;
  std::string error;
  return platform::ReadFilePrefix(path, kStampReadBytes, now, error) && now == start;
}

}  // namespace

int RunMailVerify(std::span<const std::string> args, platform::OutputPort& console) {
  if (args.size() < 2) return kExitNoArgument;
  const std::string& arg_path = args[1];

  // A drive that is not mapped is no missing file: the sysop is told which variable to set.
  if (const platform::HostPath p = platform::ResolveDosPath(arg_path); !p.ok && !arg_path.empty()) {
    ReportError(console, "Couldn't open " + platform::ShownPath(arg_path) + ": " + p.error);
    return kExitCannotOpen;
  }
  // Both files are rewritten later: one that could not be is refused before anything changes.
  if (!platform::OpensForUpdate(arg_path)) return kExitCannotOpen;
  platform::Bytes start;
  std::string error;
  if (!platform::ReadFilePrefix(arg_path, kStampReadBytes, start, error)) return kExitCannotOpen;
  const std::string prefix = ReadStampPrefix(start);

  platform::Bytes config;
  if (!platform::ReadFilePrefix("config.dat", settings::kMailVerifyConfigSize, config, error)) {
    ReportError(console, "Couldn't open CONFIG.DAT");
    return kExitCannotOpen;
  }
  const settings::HostConfig host = settings::DecodeHostConfig(config);

  const std::string email_path = host.data_dir + "email.dat";
  if (!platform::OpensForUpdate(email_path)) {
    ReportError(console, "Couldn't open " + email_path);
    return kExitCannotOpen;
  }
  // Waited for before the mail base is read, and before the hold, which would keep a signal
  // from ending the wait: another run's turn may last (a program stuck with the lock), and so
  // far nothing is changed. A run with the same stamp then reads the mail the one before it
  // verified, and finds nothing to do, rather than a mail base changed under it.
  platform::ExclusiveFileLock log_turn;
  TakeTurnAtNetLog(host.gfiles_dir, log_turn);
  platform::Bytes email;
  platform::FileFailure why;
  // A mail base that cannot be read whole (a pipe, a device, one past any real size) is one
  // that could not be opened: nothing was written.
  if (!platform::ReadWholeFileAtMost(email_path, kMaxMailFileSize, email, error, &why)) {
    ReportError(console, error);
    return kExitCannotOpen;
  }

  // The first mail of this stamp still awaiting verification; a short last record is no mail.
  std::optional<std::string> verified_title;
  // From the record's write to the log's, a termination signal waits: a mail verified without
  // its notice and its log line is never left.
  std::optional<platform::DeferTermination> hold;
  for (std::size_t offset = 0; offset + kMailRecordSize <= email.size();
       offset += kMailRecordSize) {
    MailRecordBytes record{};
    std::copy_n(email.begin() + static_cast<std::ptrdiff_t>(offset), kMailRecordSize,
                record.begin());
    if (!AwaitsVerification(DecodeMailRecord(record), prefix)) continue;
    std::string title = MarkVerified(record, prefix.size());
    console.Write("Verifying " + platform::BlankControls(title) + "...");
    hold.emplace();
    // Only over the mail as it was read: the BBS may have changed the mail base meanwhile, and
    // another mail in this place would be lost under this one. A write refused part way (a
    // file-size limit inside the record) is taken back, so the mail is as it was, not torn.
    const std::span<const std::uint8_t> held(email.data() + offset, kMailRecordSize);
    bool changed = false;
    if (!platform::WriteOver(email_path, offset, held, record, changed, error, &why)) {
      if (changed) {
        ReportError(console, "Couldn't verify: " + error);
      } else {
        ReportFailure(console, "write", email_path, why.code);
      }
      return kExitWriteFailed;
    }
    verified_title = std::move(title);
    break;
  }

  bool all_written = true;
  if (verified_title) {
    // Written over the start; whatever followed the stamp stays behind the notice. A notice
    // cut short (a file-size limit) is taken back, so the file is never half one, half the other.
    std::string notice = VerificationNotice(*verified_title);
    if (!platform::WriteAt(arg_path, 0, AsBytes(notice), error, &why)) {
      ReportFailure(console, "write", arg_path, why.code);
      all_written = false;
    }
    if (!RewriteNetLog(host.gfiles_dir, console)) all_written = false;
  } else if (StillHolds(arg_path, start) && !platform::DeleteFile(arg_path, error, &why)) {
    ReportFailure(console, "delete", arg_path, why.code);
    all_written = false;
  }
  if (!all_written) return kExitWriteFailed;

  console.Write("Done\r");
  return kExitDone;
}

}  // namespace mailverify
