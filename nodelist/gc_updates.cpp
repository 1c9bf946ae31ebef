#include "nodelist/gc_updates.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/file_sends.h"
#include "nodelist/backup.h"
#include "nodelist/bbs_list.h"
#include "nodelist/list_check.h"
#include "packet/fan_out.h"
#include "packet/node_record.h"
#include "platform/dos_path.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/send_log.h"
#include "platform/signals.h"

namespace nodelist {
namespace {

using commands::QuestionLook;

commands::YesNoQuestion Question(std::string text, int column, int row, QuestionLook look) {
  return commands::YesNoQuestion{std::move(text), column, row, look};
}

commands::YesNoQuestion Centred(std::string text, int row, QuestionLook look) {
  int column = commands::CentredColumn(text);
  return Question(std::move(text), column, row, look);
}

void ReportError(platform::OutputPort& status, const std::string& error) {
  status.Printf("\r\n%s\r\n", platform::ErrorLine(error).c_str());
  platform::NoteFailure(status, error);
}

bool NetFilePresent(const std::string& dir, const std::string& name) {
  return platform::OrdinaryFileExists(dir + name);
}

// A received file comes with the mode its sender gave it: before it takes a list's place it is
// given the list's mode, and its owner where we may (the group's programs must still read it),
// as a replacement written by us would keep them; a link in the list's place gives those of
// the list it leads to. Nothing in the list's place: its own stay.
void TakeOnAccessOf(const std::string& dir, const std::string& from, const std::string& to) {
  const platform::HostPath source = platform::ResolveDosPath(dir + from);
  const platform::HostPath target = platform::ResolveDosPath(dir + to);
  struct stat received {};
  struct stat replaced {};
  if (!source.ok || !target.ok || ::lstat(source.path.c_str(), &received) != 0 ||
      !S_ISREG(received.st_mode) || ::stat(target.path.c_str(), &replaced) != 0 ||
      !S_ISREG(replaced.st_mode)) {
    return;
  }
  platform::TakeOnOwnerAndMode(source.path, replaced);
}

// Renames a received file over its new name; the old one stays whole until the rename.
// `replaces` is false where the name holds only an empty file made to hold its lock: that
// file's mode and owner are no list's.
bool RenameOver(platform::OutputPort& status, const std::string& dir, const std::string& from,
                const std::string& to, bool replaces = true) {
  if (replaces) TakeOnAccessOf(dir, from, to);
  std::string error;
  if (platform::RenameFile(dir + from, dir + to, error)) {
    status.Write("Done!");
    return true;
  }
  ReportError(status, error);
  return false;
}

void DeleteIfPresent(platform::OutputPort& status, const std::string& dir,
                     const std::string& name) {
  if (!NetFilePresent(dir, name)) return;
  std::string error;
  if (!platform::DeleteFile(dir + name, error)) ReportError(status, error);
}

// The groups a scan goes through. A group list that is there but cannot be read lists none,
// which is said: otherwise updates would wait, or pending ones stay unsent, without a word.
bool ReadScannedGroups(platform::OutputPort& status, const std::string& dir,
                       std::vector<std::uint16_t>& groups) {
  if (ReadGroupList(dir, groups)) return true;
  const std::string unreadable = GroupListReadError(dir);
  if (!unreadable.empty()) ReportError(status, unreadable);
  return false;
}

bool UpdateWaiting(const std::string& dir, std::uint16_t g) {
  return NetFilePresent(dir, BbsListName(g + GcUpdateOffset)) ||
         NetFilePresent(dir, ConnectName(g + GcUpdateOffset));
}

// The received files as the coordinator was shown them; not read: the report could not say.
struct Reviewed {
  bool read = false;
  std::optional<std::string> list, connect;
};

// What the update would do and what is wrong in it, read before the coordinator decides.
Reviewed ShowIntakeReport(const commands::Context& ports, std::uint16_t g) {
  GcUpdateFiles files;
  std::string error;
  std::vector<ReportLine> lines;
  Reviewed reviewed;
  if (ReadGcUpdateFiles(ports.settings.net.network_dir, g, files, error)) {
    lines = BuildGcUpdateReport(files);
    reviewed = {true, std::move(files.update_list), std::move(files.update_connect)};
  } else {
    lines.push_back({ReportRole::error, "Couldn't check the update: " + error});
  }
  const std::string title = " Update from GC-" + std::to_string(g) + " ";
  if (ports.report != nullptr) {
    ports.report->ShowReport(title, lines);
    return reviewed;
  }
  for (const ReportLine& line : lines) ports.status.Printf("\r\n  %s", line.text.c_str());
  ports.status.Write("\r\n");
  return reviewed;
}

// Whether the received files are still those the report showed: the network software may bring
// a newer update while the coordinator reads it, and that one must be seen before it is taken
// in or deleted. A change is said; `what` names what is then not done.
bool StillAsReviewed(platform::OutputPort& status, const std::string& dir, std::uint16_t g,
                     const Reviewed& reviewed, const char* what) {
  if (!reviewed.read) return true;
  const auto same = [&](const std::string& name, const std::optional<std::string>& shown) {
    std::string now;
    bool missing = false;
    std::string error;
    const bool read = ReadListFile(dir + name, now, missing, error);
    if (read ? shown && *shown == now : missing && !shown) return true;
    ReportError(status, name + " changed since it was checked: " + what +
                            "; validate the update from GC-" + std::to_string(g) + " again");
    return false;
  };
  return same(BbsListName(g + GcUpdateOffset), reviewed.list) &&
         same(ConnectName(g + GcUpdateOffset), reviewed.connect);
}

// Takes in group g's accepted update: the received files renamed over the pending update and
// the connect list, each kept in BACKUP\ first. The first copy that cannot be made stops the
// whole update, so it is never taken in halfway and can be accepted again later. The pending
// update is kept and replaced under its lock, so a line another run adds meanwhile lands in the
// copy kept or in the file that takes its place, never in one about to go. Without the lock (a
// link, a file we may not write) no append can land in it either. False when nothing was
// replaced.
bool AcceptUpdate(platform::OutputPort& status, const std::string& dir, std::uint16_t g) {
  const std::string received_list = BbsListName(g + GcUpdateOffset);
  const std::string received_connect = ConnectName(g + GcUpdateOffset);
  const std::string pending = BbsListName(g + PendingUpdateOffset);
  const bool list = NetFilePresent(dir, received_list);
  const bool connect = NetFilePresent(dir, received_connect);
  // Renamed into place, a link would become the pending update or the connect list: one that is
  // never sent (nothing is written through a link) or whose bytes lie elsewhere.
  for (const std::string* name : {&received_list, &received_connect}) {
    if (platform::IsSymbolicLink(dir + *name)) {
      ReportError(status, *name +
                              " is a symbolic link; an update is taken in only as a file of "
                              "its own");
      return false;
    }
  }
  // Kept and replaced, or neither: an empty file made for the lock would go out as an update.
  platform::DeferTermination hold;
  platform::ExclusiveFileLock lock;
  platform::Bytes before;
  std::string error;
  const bool pending_existed = platform::NameIsTaken(dir + pending);
  platform::FileFailure why;
  const bool locked = list && lock.Acquire(dir + pending, error, &why, true);
  // Stopped while another program held the lock: nothing is replaced, least of all without it.
  if ((list && !locked && why.code == EINTR) || (locked && !lock.ReadAll(before, error))) {
    ReportError(status, error);
    return false;
  }
  // The empty file made only to hold the lock is no pending update: nothing to keep, and it
  // goes again when nothing takes its place.
  const bool made_for_lock = lock.held() && !pending_existed && before.empty();
  BackupResult kept;
  bool all_kept = true;
  if (list && !made_for_lock) {
    all_kept =
        lock.held() ? BackupBytes(dir, pending, before, kept) : BackupFile(dir, pending, kept);
  }
  if (all_kept && connect) all_kept = BackupFile(dir, ConnectName(g), kept);
  if (!all_kept) {
    ReportError(status, kept.message);
    if (made_for_lock) lock.Remove(error);
    return false;
  }
  if (list) {
    status.Printf("\r\n\n  Renaming %s to BBSLIST.%d...", received_list.c_str(),
                  g + PendingUpdateOffset);
    if (!RenameOver(status, dir, received_list, pending, !made_for_lock) && made_for_lock) {
      lock.Remove(error);
    }
  }
  if (connect) {
    status.Printf("\r\n  Renaming CONNECT.%d to CONNECT.%d...", g + GcUpdateOffset,
                  static_cast<int>(g));
    RenameOver(status, dir, received_connect, ConnectName(g));
  }
  return true;
}

enum class PendingSend { sent, not_sent, not_kept };

// Keeps a pending update in BACKUP\, sends it and removes exactly what was sent. The file stays
// locked from the read that is kept and sent to the removal, so a line another run appends
// meanwhile waits and lands in a new pending file; a line appended without the lock (it grew
// anyway) is kept for the next transmission. A copy that cannot be made is said, and nothing
// is sent: a file that was sent is never sent again because its copy failed.
PendingSend SendPendingUpdate(platform::OutputPort& status, const std::string& dir,
                              const std::string& pending, const FileSender& send_file) {
  if (!send_file) return PendingSend::not_sent;
  platform::ExclusiveFileLock lock;
  std::string error;
  platform::Bytes before;
  if (!lock.Acquire(dir + pending, error) || !lock.ReadAll(before, error)) {
    ReportError(status, error);
    return PendingSend::not_sent;
  }
  BackupResult kept;
  if (!BackupBytes(dir, pending, before, kept)) {
    ReportError(status, kept.message);
    return PendingSend::not_kept;
  }
  // Sent and removed, or neither: a termination signal waits for both.
  platform::DeferTermination hold;
  if (!send_file(pending)) return PendingSend::not_sent;
  // A file renamed over the name meanwhile (an update another run accepted) is not the one
  // sent: it stays for the next transmission.
  platform::FileIdentity sent;
  platform::FileState named;
  if (platform::IdentifyOpenFile(lock.fd(), sent) && platform::StateOfFile(dir + pending, named) &&
      (named.identity.device != sent.device || named.identity.inode != sent.inode)) {
    ReportError(status, pending +
                            " was replaced while it was sent; the new one stays for the next "
                            "transmission");
    return PendingSend::sent;
  }
  platform::Bytes now;
  if (!lock.ReadAll(now, error)) {
    ReportError(status, error);
    return PendingSend::sent;
  }
  if (now == before) {
    if (!lock.Remove(error)) ReportError(status, error);
  } else if (now.size() > before.size() && std::equal(before.begin(), before.end(), now.begin())) {
    const std::span<const std::uint8_t> rest(now.data() + before.size(),
                                             now.size() - before.size());
    // Written beside and renamed over, still under the lock: a crash leaves the old file or the
    // new one, never a mix. Appends waiting for the lock find the name replaced and open it anew.
    if (!platform::ReplaceFile(dir + pending, rest, error)) ReportError(status, error);
  } else {
    ReportError(status, pending + " changed while it was sent; it stays as it is");
  }
  return PendingSend::sent;
}

}  // namespace

std::string ActivityIndicator::Next() {
  static constexpr char kSteps[] = {'/', '\xC4', '\\', '\xB3', '/'};
  std::string out{kSteps[step_], '\b'};
  step_ = (step_ + 1) % 5;
  return out;
}

std::string DeletionQuestion(std::string_view name, std::uint16_t node,
                             std::string_view network_name) {
  const std::string after =
      "' @" + std::to_string(node) + "." + std::string(network_name) + " (Y/N)?";
  std::string shown(name);
  const std::size_t length = 8 + shown.size() + after.size();
  if (length > kQuestionWidth && shown.size() > 3) {
    const std::size_t excess = length - kQuestionWidth;
    const std::size_t keep = shown.size() > excess + 3 ? shown.size() - excess - 3 : 0;
    shown = shown.substr(0, keep) + "...";
  }
  return "Delete '" + shown + after;
}

void DeleteSystem(const commands::Context& ports, std::uint16_t node) {
  platform::OutputPort& status = ports.status;
  const settings::NetSettings& net = ports.settings.net;
  const unsigned number = node;
  status.Printf("\r\n  Searching for system @%u...", number);
  std::vector<packet::NodeRecord> nodes;
  std::string error;
  if (!packet::ReadNodeDirectory(net.network_dir, nodes, error)) {
    ReportError(status, error);
    return;
  }
  const packet::NodeRecord* found = packet::FindNode(nodes, node);
  if (found == nullptr) {
    status.Printf("Can't delete @%u, it doesn't exist!\r\n", number);
    return;
  }
  status.Write("Found it!\n");
  const std::string question = DeletionQuestion(found->name, node, net.network_name);
  if (!ports.user.AskYesNo(Centred(question, 11, QuestionLook::deletion))) {
    status.Write("\r\n  Aborted!");
    return;
  }
  status.Write("\r\n  Writing Update...");
  if (!AppendPendingUpdate(net.network_dir, found->group, DeletionLine(node), error)) {
    ReportError(status, error);
    return;
  }
  status.Write("Done!\r\n");
  if (ports.user.AskYesNo(Question("Do you want to edit the connect files now? (y/n)", 15, 11,
                                   QuestionLook::offer))) {
    ports.user.EditFile("CONNECT.*", 32, 2);
  }
}

bool ValidateGcUpdates(const commands::Context& ports) {
  platform::OutputPort& status = ports.status;
  const std::string& dir = ports.settings.net.network_dir;
  status.Write("\r\n  Checking for updates from your GC's ");
  bool waiting = false;
  std::vector<std::uint16_t> groups;
  if (ReadScannedGroups(status, dir, groups)) {
    ActivityIndicator spinner;
    std::vector<bool> seen(65536);
    for (std::uint16_t g : groups) {
      status.Write(spinner.Next());
      // A group listed on a second line was dealt with at its first.
      if (g == 0 || seen[g]) continue;
      seen[g] = true;
      const std::string received_list = BbsListName(g + GcUpdateOffset);
      const std::string received_connect = ConnectName(g + GcUpdateOffset);
      if (!UpdateWaiting(dir, g)) continue;
      const std::string shared = SharedGcUpdateNote(groups, g);
      if (!shared.empty()) {
        ReportError(status,
                    shared + ": the update from GC-" + std::to_string(g) + " cannot be taken in");
        status.Write("\r\n  Checking for updates from your GC's  \b");
        continue;
      }
      waiting = true;
      if (ports.user.AskYesNo(
              Centred("There's an update from GC-" + std::to_string(g) + ", validate it now (Y/N)?",
                      11, QuestionLook::offer))) {
        ports.user.EditFile(received_list, 0, 0);
        ports.user.EditFile(received_connect, 0, 0);
        const Reviewed reviewed = ShowIntakeReport(ports, g);
        if (ports.user.AskYesNo(
                Question("Is this update ok (Y/N)?", 28, 11, QuestionLook::follow_up))) {
          if (StillAsReviewed(status, dir, g, reviewed, "nothing is replaced") &&
              AcceptUpdate(status, dir, g)) {
            waiting = false;
          } else {
            status.Printf("  Nothing replaced, the update from GC-%d stays\r\n",
                          static_cast<int>(g));
          }
          // The backspace puts the spinner back on the second blank, where it turned before.
          status.Write("\r\n\n  Checking for updates from your GC's  \b");
        } else if (ports.user.AskYesNo(
                       Question("Delete The files (Y/N)?", 28, 11, QuestionLook::follow_up)) &&
                   StillAsReviewed(status, dir, g, reviewed, "nothing is deleted")) {
          waiting = false;
          DeleteIfPresent(status, dir, received_list);
          DeleteIfPresent(status, dir, received_connect);
        }
      }
      // Where nothing was written again, the spinner is still in its place: a backspace would
      // move it onto the text, one character more for each such group.
    }
  }
  // A declined group, or a rename or delete that failed, leaves its update waiting.
  if (ReadGroupList(dir, groups)) {
    for (std::uint16_t g : groups) {
      if (g != 0 && UpdateWaiting(dir, g) && SharedGcUpdateNote(groups, g).empty()) {
        waiting = true;
        break;
      }
    }
  }
  status.Write("\b...Done!");
  return waiting;
}

void TransmitPendingUpdates(const commands::Context& ports, const FileSender& send_file, bool ask) {
  platform::OutputPort& status = ports.status;
  const std::string& dir = ports.settings.net.network_dir;
  status.Write("\r\n  Checking for pending updates ");
  std::vector<std::uint16_t> groups;
  if (ReadScannedGroups(status, dir, groups)) {
    ActivityIndicator spinner;
    std::vector<bool> seen(65536);
    for (std::uint16_t g : groups) {
      status.Write(spinner.Next());
      if (g == 0 || seen[g]) continue;  // as in ValidateGcUpdates
      seen[g] = true;
      const std::string pending = BbsListName(g + PendingUpdateOffset);
      if (!NetFilePresent(dir, pending)) continue;
      const std::string shared = SharedPendingNote(groups, g);
      if (!shared.empty()) {
        ReportError(status, shared + ": it is not sent as group " + std::to_string(g) +
                                "'s pending update");
        status.Write("\r\n  Checking for pending updates  \b");
        continue;
      }
      if (!ask || ports.user.AskYesNo(Centred("There are updates for Group " + std::to_string(g) +
                                                  " pending transmission, transmit now (Y/N)?",
                                              11, QuestionLook::offer))) {
        const std::string unsent = pending + " was not sent, it stays for the next transmission";
        switch (SendPendingUpdate(status, dir, pending, send_file)) {
          case PendingSend::sent:
            break;
          case PendingSend::not_kept:
            status.Printf("%s\r\n", platform::ErrorLine(unsent).c_str());
            break;
          case PendingSend::not_sent:
            status.Printf("\r\n%s\r\n", platform::ErrorLine(unsent).c_str());
            platform::NoteFailure(status, unsent);
            break;
        }
        const std::string shared_connect = SharedFileNote(groups, g, ListFile::connect, g);
        if (!shared_connect.empty()) {
          ReportError(status, shared_connect + ": it is not sent as group " + std::to_string(g) +
                                  "'s connect list");
        } else if (send_file) {
          send_file(ConnectName(g));
        }
        status.Write("\r\n  Checking for pending updates  \b");
      }
      // A declined group leaves the spinner in its place (see ValidateGcUpdates).
    }
  }
  status.Write("\b...Done!");
}

void TransmitPendingUpdates(const commands::Context& ports, bool ask) {
  TransmitPendingUpdates(
      ports,
      [&ports](const std::string& name) {
        return commands::SendFileToNet(ports.status, ports.settings, name);
      },
      ask);
}

}  // namespace nodelist
