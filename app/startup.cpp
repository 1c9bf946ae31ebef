#include "app/startup.h"

#include <unistd.h>

#include "app/batch_switches.h"
#include "app/interactive.h"
#include "packet/update_encryption.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/output_port.h"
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

  if (!platform::OrdinaryFileExists("KORVEX.DAT")) RunNetworkSetup(s);
  platform::Bytes bytes;
  if (!ReadableAndWritable("KORVEX.DAT") ||
      !LoadRecord("KORVEX.DAT", settings::kNetSettingsSize, bytes)) {
    platform::ConsoleWrite("Error Opening KORVEX.DAT\r\n");
    return 0;
  }
  s.net = settings::DecodeNetSettings(bytes);

  if (!platform::OrdinaryFileExists("KORVEX.CFG")) RunPasswordSetup(s);
  if (!LoadRecord("KORVEX.CFG", settings::kMethodPasswordsSize, bytes)) {
    platform::ConsoleWrite("Error Opening KORVEX.CFG\r\n");
    return 0;
  }
  s.passwords = settings::DecodeMethodPasswords(bytes);

  if (args.empty()) {
    RunMainMenu(s);
  } else {
    platform::ConsolePort console;
    SetupHooks hooks;
    hooks.network_setup = RunNetworkSetup;
    hooks.password_setup = RunPasswordSetup;
    RunSwitches(console, s, args, hooks);
  }

  // Those of a network chosen away from during the run went at the change.
  packet::RemoveWorkFiles(s.net.network_dir);
  return RestoreWholeScreen();
}

}  // namespace app
