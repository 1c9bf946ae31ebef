#include "app/startup.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/interactive.h"
#include "packet/update_encryption.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/output_port.h"
#include "settings/batch_command_line.h"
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

// Eight bytes at a time: the texts tested here run to megabytes.
bool IsAscii(std::string_view text) {
  std::uint64_t high = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    high |= word;
  }
  for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
  return (high & 0x8080808080808080ULL) == 0;
}

// The console as platform::ConsolePort has it, with plain ASCII written straight through: it
// is the same under every console encoding, and the progress lists of a large network's
// complete update are hundreds of megabytes of it.
class BatchConsole : public platform::OutputPort {
 public:
  void Write(std::string_view text) override {
    if (!IsAscii(text)) {
      platform::ConsoleWrite(text);
      return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
};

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
    BatchConsole console;
    settings::SetupHooks hooks;
    hooks.network_setup = RunNetworkSetup;
    hooks.password_setup = RunPasswordSetup;
    settings::RunCommandLine(console, s, args, hooks);
  }

  // Missing work files are no error.
  std::string error;
  platform::DeleteFile(packet::PayloadPath(s.net.network_dir), error);
  platform::DeleteFile(packet::WorkCopyPath(s.net.network_dir), error);
  return RestoreWholeScreen();
}

}  // namespace app
