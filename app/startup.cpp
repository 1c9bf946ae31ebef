#include "app/startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/batch_switches.h"
#include "app/interactive.h"
#include "commands/mail.h"
#include "packet/update_encryption.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/exit_status.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/output_port.h"
#include "platform/send_log.h"
#include "platform/signals.h"
#include "settings/records.h"

namespace app {
namespace {

// KORVEX.DAT is opened for reading and writing: a read-only one counts as not openable.
bool ReadableAndWritable(const char* name, std::string& why) {
  platform::HostPath p = platform::ResolveDosPath(name);
  if (p.ok && ::access(p.path.c_str(), R_OK | W_OK) == 0) return true;
  why = platform::Format("Couldn't open %s for reading and writing: %s", name,
                         p.ok ? std::strerror(errno) : p.error.c_str());
  return false;
}

// A short file leaves the rest of the record zero.
bool LoadRecord(const char* name, std::size_t size, platform::Bytes& bytes, std::string& why) {
  return platform::ReadFilePrefix(name, size, bytes, why);
}

// The settings file's message, and under it why the file could not be opened: it is there, and
// the first line alone would not say what is wrong with it.
void SayNotOpened(const char* name, const std::string& why) {
  std::string text = platform::Format("Error Opening %s\r\n", name);
  if (!why.empty()) text.append(why).append("\r\n");
  platform::ConsoleWrite(text);
}

// A directory, a pipe or a dangling link in a settings file's place is no missing file: a first
// start could not write over it, and its message would say there is none.
// Asked only of a name that is no ordinary file.
bool SomethingElseInPlace(const char* name) {
  if (!platform::NameIsTaken(name)) return false;
  platform::ConsoleWrite(
      platform::Format("Error Opening %s\r\n%s here is not an ordinary file\r\n", name, name));
  return true;
}

constexpr const char* kInterruptedText = "\r\nInterrupted\r\n";

}  // namespace

int RunKorvex(const std::vector<std::string>& args) {
  // Batch mode stops at the next switch or file of an update.
  if (!args.empty()) platform::NoteTermination();
  // A file-size limit fails the write that meets it (and is reported) instead of killing the
  // run in the middle of a packet or of a first start's setup, with the terminal in curses'
  // hands; a closed console pipe does not stop the sends.
  platform::IgnoreBrokenOutputSignals();
  settings::SettingsInForce s;
  // The main directory is the current one for the whole run. A log copied from DOS in another
  // letter case is the log still: a second one beside it would split the record.
  const platform::HostPath log = platform::ResolveDosPath("KORVEX.LOG");
  platform::SetSendLogPath(log.ok ? log.path : "KORVEX.LOG");
  // A first start's setup dialogs end as interrupted too; no network has work files yet.
  platform::SetInterruptedEnding({}, kInterruptedText, platform::kInterruptedExitStatus);

  if (!platform::OrdinaryFileExists("KORVEX.DAT")) {
    if (SomethingElseInPlace("KORVEX.DAT")) return platform::kExitFailed;
    SetTerminalNeed(
        "This BBS has no Korvex settings yet (no KORVEX.DAT here): the first start must be run "
        "in a terminal of at least 80x25, where Korvex asks for them");
    RunNetworkSetup(s);
    SetTerminalNeed({});
  }
  platform::Bytes bytes;
  std::string why;
  if (!ReadableAndWritable("KORVEX.DAT", why) ||
      !LoadRecord("KORVEX.DAT", settings::kNetSettingsSize, bytes, why)) {
    // A setup dialog that ran had the terminal: it goes back first, or its end would leave
    // the message behind the screens.
    RestoreWholeScreen();
    SayNotOpened("KORVEX.DAT", why);
    return platform::kExitFailed;
  }
  s.net = settings::DecodeNetSettings(bytes);
  // A KORVEX.DAT emptied or cut short (a crash while it was written, a copy that failed) names
  // no network: every network file would be looked for, and the spool written, in the main
  // directory, where the network software never looks.
  if (s.net.network_dir.empty()) {
    RestoreWholeScreen();
    SayNotOpened("KORVEX.DAT", settings::NoNetworkDirectoryReason(bytes.size()) +
                                   "; delete it, and korvex asks for the network at its next "
                                   "start in a terminal");
    return platform::kExitFailed;
  }

  if (!platform::OrdinaryFileExists("KORVEX.CFG")) {
    if (SomethingElseInPlace("KORVEX.CFG")) return platform::kExitFailed;
    SetTerminalNeed(
        "This BBS has no Korvex passwords yet (no KORVEX.CFG here): the first start must be run "
        "in a terminal of at least 80x25, where Korvex asks for them");
    RunPasswordSetup(s);
    SetTerminalNeed({});
  }
  if (!LoadRecord("KORVEX.CFG", settings::kMethodPasswordsSize, bytes, why)) {
    // A setup dialog that ran had the terminal: it goes back first, or its end would leave
    // the message behind the screens.
    RestoreWholeScreen();
    SayNotOpened("KORVEX.CFG", why);
    return platform::kExitFailed;
  }
  s.passwords = settings::DecodeMethodPasswords(bytes);

  // Where the menu (or a screen of batch mode) cannot stop at an item boundary of its own, a
  // termination signal ends the run at once, between writes: the writes hold it back.
  platform::SetInterruptedEnding(commands::RunWorkFiles(s.net.network_dir), kInterruptedText,
                                 platform::kInterruptedExitStatus);

  bool batch_failed = false;
  if (args.empty()) {
    RunMainMenu(s);
  } else {
    platform::ConsolePort console;
    SetupHooks hooks;
    hooks.network_setup = [&console](settings::SettingsInForce& in_force) {
      RunNetworkSetup(in_force, &console);
    };
    hooks.password_setup = [&console](settings::SettingsInForce& in_force) {
      RunPasswordSetup(in_force, &console);
    };
    platform::SetLockWaitPort(&console);
    RunSwitches(console, s, args, hooks);
    platform::SetLockWaitPort(nullptr);
    batch_failed = console.failures() > 0;
  }

  // Those of a network chosen away from during the run went at the change.
  packet::RemoveWorkFiles(s.net.network_dir);
  const int status = RestoreWholeScreen();
  if (platform::TerminationRequested() != 0) {
    platform::ConsoleWrite(kInterruptedText);
    return platform::kInterruptedExitStatus;
  }
  return batch_failed ? platform::kExitFailed : status;
}

}  // namespace app
