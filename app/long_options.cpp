#include "app/long_options.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/batch_switches.h"
#include "nodelist/list_check.h"
#include "packet/spool.h"
#include "packet/spool_inspect.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/output_port.h"
#include "platform/signals.h"
#include "platform/version.h"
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
      if (n < 0 && (errno == EINTR || platform::HasRoomAgain(fd_, errno))) continue;
      if (n <= 0) {
        if (error_ == 0) error_ = n < 0 ? errno : EIO;
        return;
      }
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // The error number of the first write that failed; 0 while none has.
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// The settings files as start-up reads them, but only when they are there: no setup dialog,
// no terminal.
// False when there are no settings to go by; `why` then says what is wrong with a KORVEX.DAT
// that is there.
bool LoadSettings(settings::SettingsInForce& s, bool& have_passwords, std::string& why) {
  platform::Bytes bytes;
  std::string error;
  have_passwords = false;
  if (!platform::OrdinaryFileExists("KORVEX.DAT") ||
      !platform::ReadFilePrefix("KORVEX.DAT", settings::kNetSettingsSize, bytes, error)) {
    if (platform::NameIsTaken("KORVEX.DAT")) {
      why = error.empty() ? "KORVEX.DAT here is not an ordinary file" : error;
    }
    return false;
  }
  s.net = settings::DecodeNetSettings(bytes);
  const std::size_t settings_size = bytes.size();
  if (platform::OrdinaryFileExists("KORVEX.CFG") &&
      platform::ReadFilePrefix("KORVEX.CFG", settings::kMethodPasswordsSize, bytes, error)) {
    s.passwords = settings::DecodeMethodPasswords(bytes);
    have_passwords = true;
  }
  // As at start-up: without a network directory the spool would be the main directory's.
  if (s.net.network_dir.empty()) {
    why = settings::NoNetworkDirectoryReason(settings_size);
    return false;
  }
  return true;
}

// `output_error` gets the error number of a failed write of the listing.
int RunInspect(const std::vector<std::string>& args, platform::OutputPort& errors,
               int& output_error) {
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
  std::string why;
  bool have_settings = LoadSettings(s, have_passwords, why);
  if (files.empty() && !have_settings) {
    errors.Write(why.empty()
                     ? std::string("korvex --inspect: no KORVEX.DAT in this directory to name "
                                   "the network's P99.NET; name the spool file\n")
                     : "korvex --inspect: " + why +
                           "; without it the network's P99.NET is not known: name the spool "
                           "file\n");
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
    const int status = packet::InspectSpool(path, ctx, opt, out, errors);
    output_error = out.error();
    return status;
  }
  platform::ConsolePort out;
  return packet::InspectSpool(path, ctx, opt, out, errors);
}

bool IsHelpSwitch(const std::string& arg) {
  return arg == "/?" || arg == "-?" || arg == "/h" || arg == "/H" || arg == "-h" || arg == "-H";
}

// --help or --version anywhere: whoever adds it to a command line wants to know, not to run
// what stands before it (no switch is spelt with "--", so none is taken away).
bool Asks(const std::vector<std::string>& args, std::string_view option) {
  for (const std::string& arg : args) {
    if (arg == option) return true;
  }
  return false;
}

// What --help adds to the switches: the options a lone /? never listed.
std::string LongOptionsHelp() {
  return "\nLong options (--help and --version win wherever they stand):\n"
         "  --help      this list\n"
         "  --version   the program's name and version\n"
         "  --check-list FILE...\n"
         "              check BBSLIST.* and CONNECT.* files, one line for each problem\n"
         "              (BBSLIST.0, the group list, is passed over)\n"
         "  --inspect [--verbose] [--json] [FILE]\n"
         "              list the packets of the network's P99.NET, or of FILE, without\n"
         "              changing it\n";
}

}  // namespace

std::string ValidLongOptions() {
  return "--help, --version, --check-list, --inspect";
}

bool IsLongOption(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  return (args.size() == 1 && IsHelpSwitch(args[0])) || args[0].rfind("--", 0) == 0 ||
         Asks(args, "--help") || Asks(args, "--version");
}

namespace {

int RunOption(const std::vector<std::string>& args, FdPort& errors, int& output_error) {
  platform::ConsolePort out;
  const std::string& option = args[0];
  if (Asks(args, "--help")) {
    out.Write(BatchHelpText() + LongOptionsHelp());
    return 0;
  }
  if (IsHelpSwitch(option)) {
    out.Write(BatchHelpText());
    return 0;
  }
  if (Asks(args, "--version")) {
    out.Write("korvex " + std::string(platform::kVersionText) + "\n");
    return 0;
  }
  if (option == "--inspect") return RunInspect(args, errors, output_error);
  if (option == "--check-list") {
    return nodelist::RunCheckList(std::vector<std::string>(args.begin() + 1, args.end()), out,
                                  errors);
  }
  // As typed, yet with no control code that a terminal would act on.
  std::string text = "korvex: unknown option ";
  text += platform::CaretControls(option);
  text += "; the long options are " + ValidLongOptions() + "\n";
  errors.Write(text);
  return 2;
}

}  // namespace

int RunLongOption(const std::vector<std::string>& args) {
  // A listing sent to a file that meets the file-size limit is output that could not be
  // written, said as a full disk is, not a kill with a core dump.
  platform::IgnoreFileSizeSignal();
  FdPort errors(STDERR_FILENO);
  int output_error = 0;
  const int status = RunOption(args, errors, output_error);
  // What was asked for is the output: a listing or a help text that did not get out is a
  // failure, whatever the option found.
  if (output_error == 0) output_error = platform::ConsoleWriteError();
  if (output_error != 0) {
    errors.Write(std::string("korvex: the output could not be written: ") +
                 std::strerror(output_error) + "\n");
    return 2;
  }
  return status;
}

}  // namespace app
