#include "app/long_options.h"

#include <unistd.h>

#include <cerrno>

#include "nodelist/list_check.h"
#include "packet/spool.h"
#include "packet/spool_inspect.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/output_port.h"
#include "settings/records.h"

namespace app {
namespace {

// Bytes as they stand on a file descriptor: the JSON is UTF-8 already, and the error texts
// go to standard error.
class FdPort : public platform::OutputPort {
 public:
  explicit FdPort(int fd) : fd_(fd) {}
  void Write(std::string_view text) override {
    while (!text.empty()) {
      ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
};

// The settings files as start-up reads them, but only when they are there: no setup dialog,
// no terminal.
bool LoadSettings(settings::SettingsInForce& s, bool& have_passwords) {
  platform::Bytes bytes;
  std::string error;
  have_passwords = false;
  if (!platform::OrdinaryFileExists("KORVEX.DAT") ||
      !platform::ReadFilePrefix("KORVEX.DAT", settings::kNetSettingsSize, bytes, error)) {
    return false;
  }
  s.net = settings::DecodeNetSettings(bytes);
  if (platform::OrdinaryFileExists("KORVEX.CFG") &&
      platform::ReadFilePrefix("KORVEX.CFG", settings::kMethodPasswordsSize, bytes, error)) {
    s.passwords = settings::DecodeMethodPasswords(bytes);
    have_passwords = true;
  }
  return true;
}

int RunInspect(const std::vector<std::string>& args, platform::OutputPort& errors) {
  packet::InspectOptions opt;
  std::vector<std::string> files;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--verbose") {
      opt.verbose = true;
    } else if (args[i] == "--json") {
      opt.json = true;
    } else if (args[i].rfind("--", 0) == 0 || files.size() == 1) {
      errors.Write("Usage: korvex --inspect [--verbose] [--json] [FILE]\n");
      return 2;
    } else {
      files.push_back(args[i]);
    }
  }
  settings::SettingsInForce s;
  bool have_passwords = false;
  bool have_settings = LoadSettings(s, have_passwords);
  if (files.empty() && !have_settings) {
    errors.Write(
        "korvex --inspect: no KORVEX.DAT in this directory to name the network's P99.NET; "
        "name the spool file\n");
    return 2;
  }
  packet::InspectContext ctx;
  if (have_passwords) ctx.passwords = &s.passwords;
  if (have_settings) {
    std::string error;
    if (!packet::ReadNodeDirectory(s.net.network_dir, ctx.nodes, error)) ctx.nodes.clear();
  }
  std::string path = files.empty() ? packet::SpoolPath(s.net.network_dir) : files[0];
  opt.missing_is_empty = files.empty();
  if (opt.json) {
    FdPort out(STDOUT_FILENO);
    return packet::InspectSpool(path, ctx, opt, out, errors);
  }
  platform::ConsolePort out;
  return packet::InspectSpool(path, ctx, opt, out, errors);
}

}  // namespace

bool IsLongOption(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == "--check-list" || args[0] == "--inspect");
}

int RunLongOption(const std::vector<std::string>& args) {
  FdPort errors(STDERR_FILENO);
  if (args[0] == "--inspect") return RunInspect(args, errors);
  platform::ConsolePort out;
  return nodelist::RunCheckList(std::vector<std::string>(args.begin() + 1, args.end()), out,
                                errors);
}

}  // namespace app
