#include "app/startup.h"

#include <unistd.h>

#include "app/batch_switches.h"
#include "app/interactive.h"
#include "packet/update_encryption.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/exit_status.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/output_port.h"
#include "platform/send_log.h"
#include "settings/records.h"

namespace app {
namespace {

// KORVEX.DAT is opened for reading and writing: a read-only one counts as not openable.
bool ReadableAndWritable(const char* name) {
  platform::HostPath p = platform::ResolveDosPath(name);
  return p.ok && ::access(p.path.c_str(), R_OK | W_OK) == 0;
}

// A short file leaves the rest of the record zero.
bool LoadRecord(const char* name, std::size_t size, platform::Bytes& bytes) {
  std::string error;
  return platform::ReadFilePrefix(name, size, bytes, error);
}

}  // namespace

int RunKorvex(const std::vector<std::string>& args) {
  settings::SettingsInForce s;
  // The main directory is the current one for the whole run.
  platform::SetSendLogPath("KORVEX.LOG");

  if (!platform::OrdinaryFileExists("KORVEX.DAT")) {
    SetTerminalNeed(
        "This BBS has no Korvex settings yet (no KORVEX.DAT here): the first start must be run "
        "in a terminal of at least 80x25, where Korvex asks for them");
    RunNetworkSetup(s);
    SetTerminalNeed({});
  }
  platform::Bytes bytes;
  if (!ReadableAndWritable("KORVEX.DAT") ||
      !LoadRecord("KORVEX.DAT", settings::kNetSettingsSize, bytes)) {
    platform::ConsoleWrite("Error Opening KORVEX.DAT\r\n");
    return platform::kExitFailed;
  }
  s.net = settings::DecodeNetSettings(bytes);

  if (!platform::OrdinaryFileExists("KORVEX.CFG")) {
    SetTerminalNeed(
        "This BBS has no Korvex passwords yet (no KORVEX.CFG here): the first start must be run "
        "in a terminal of at least 80x25, where Korvex asks for them");
    RunPasswordSetup(s);
    SetTerminalNeed({});
  }
  if (!LoadRecord("KORVEX.CFG", settings::kMethodPasswordsSize, bytes)) {
    platform::ConsoleWrite("Error Opening KORVEX.CFG\r\n");
    return platform::kExitFailed;
  }
  s.passwords = settings::DecodeMethodPasswords(bytes);

  bool batch_failed = false;
  if (args.empty()) {
    RunMainMenu(s);
  } else {
    platform::ConsolePort console;
    SetupHooks hooks;
    hooks.network_setup = RunNetworkSetup;
    hooks.password_setup = RunPasswordSetup;
    RunSwitches(console, s, args, hooks);
    batch_failed = console.failures() > 0;
  }

  // Those of a network chosen away from during the run went at the change.
  packet::RemoveWorkFiles(s.net.network_dir);
  const int status = RestoreWholeScreen();
  return batch_failed ? platform::kExitFailed : status;
}

}  // namespace app
