#include "ui/setup_dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "commands/mail.h"
#include "packet/update_encryption.h"
#include "platform/dos_path.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/send_log.h"
#include "platform/signals.h"
#include "textui/boxes.h"
#include "textui/menu.h"
#include "textui/window.h"
#include "ui/colours.h"
#include "ui/fixed_colours.h"

namespace ui {
namespace {

using settings::DecodeHostConfig;
using settings::DecodeNetSettings;
using settings::DecodeNetworkRecord;
using settings::EncodeMethodPasswords;
using settings::EncodeNetSettings;
using settings::HostConfig;
using settings::kHostConfigReadSize;
using settings::kNetworkRecordSize;
using settings::NetSettings;
using settings::NetworkRecord;
using settings::PasswordSlotForMethod;
using settings::PasswordText;
using settings::SetPassword;
using settings::SettingsInForce;

constexpr const char* kConfigDatMessage =
    "Couldn't open CONFIG.DAT, run Korvex from your main BBS directory\r\n";
constexpr const char* kNetworksDatMessage =
    "Couldn't open NETWORKS.DAT, run Korvex from your main BBS directory\r\n";
constexpr const char* kSettingsFileMessage = "Error Opening KORVEX.DAT\r\n";
constexpr const char* kPasswordsFileMessage = "Error Opening KORVEX.CFG\r\n";
constexpr const char* kOldPasswordsMessage =
    "  The new passwords were not saved; the old ones stay in force.\r\n";
constexpr const char* kNoPasswordsMessage =
    "  The new passwords were not saved; there are none in force.\r\n";
constexpr const char* kInvalidNetworkMessage = "\n !! Invalid Network !!\n";
constexpr const char* kInputEndedMessage =
    "\r\nThe terminal's input ended; nothing was written.\r\n";

constexpr int kEditorPositions = 65;
constexpr int kPasswordPositions = 25;

using platform::Format;

// Watches the terminal for the end of its input, so that a dialog that cannot be left without
// an answer does not wait forever on a terminal that is gone.
class InputWatch : public textui::Terminal {
 public:
  explicit InputWatch(textui::Terminal& terminal) : terminal_(terminal) {}
  void Present(const textui::Screen& screen) override { terminal_.Present(screen); }
  textui::Event NextEvent() override {
    textui::Event e = terminal_.NextEvent();
    if (e.kind == textui::Event::Kind::end_of_input) ended_ = true;
    return e;
  }
  void Beep() override { terminal_.Beep(); }
  void Suspend() override { terminal_.Suspend(); }
  void Resume() override { terminal_.Resume(); }
  bool ended() const { return ended_; }

 private:
  textui::Terminal& terminal_;
  bool ended_ = false;
};

// A failure before the choice: the message in the status window, then the screen cleared and
// the same message on the console.
SetupEnd FailWithCleanScreen(Screens& screens, const std::string& message, int status) {
  screens.status().Write(message);
  screens.CloseMainWindows();
  return SetupEnd{true, status, message};
}

SetupEnd ColourFailure(Screens& screens) {
  return SetupEnd{true, kColourFileExitStatus, screens.failure_message()};
}

// A BBS file that is there but cannot be read: "run Korvex from your main BBS directory" alone
// would send the sysop looking for the directory they are in.
std::string WithReasonWhenThere(const char* message, const std::string& name,
                                const std::string& error) {
  std::string text = message;
  if (platform::NameIsTaken(name)) text.append("  ").append(error) += "\r\n";
  return text;
}

// The settings file may be replaced when the directory that holds it takes a new file.
bool SettingsDirectoryWritable() {
  return ::access(".", W_OK | X_OK) == 0;
}

textui::MenuDef NetworkMenuDef(const std::vector<NetworkRecord>& networks) {
  textui::MenuDef def;
  def.title = "Networks Available";
  for (const NetworkRecord& r : networks) def.items.push_back(r.name);
  def.hot_keys = false;
  def.frame = textui::FrameStyle::double_line;
  def.colours = fixed::kNetworkChoiceMenu;
  def.closing_keys = {textui::key::kEscape, textui::key::kPgUp};
  for (int n = 2; n <= 10; ++n) def.closing_keys.push_back(textui::key::F(n));
  def.closing_keys.push_back(textui::key::kCtrlC);
  return def;
}

// The records of NETWORKS.DAT in file order; a record cut short ends the list.
std::vector<NetworkRecord> NetworkRecords(const platform::Bytes& bytes) {
  std::vector<NetworkRecord> out;
  for (std::size_t off = 0; off + kNetworkRecordSize <= bytes.size(); off += kNetworkRecordSize) {
    out.push_back(
        DecodeNetworkRecord(std::span<const std::uint8_t>(bytes.data() + off, kNetworkRecordSize)));
  }
  return out;
}

// A box is placed where its first line centres it; one that would leave the screen is moved
// left, and lines too long for the screen are cut, so the view always shows.
void ShowViewBox(textui::Display& display, std::string_view title, std::vector<std::string> lines,
                 int row) {
  constexpr std::size_t kMaxLine = static_cast<std::size_t>(textui::kColumns) - 4;
  for (std::string& line : lines) {
    if (line.size() > kMaxLine) line.resize(kMaxLine);
  }
  int column = (80 - static_cast<int>(lines.front().size())) / 2;
  const int width = textui::InfoBoxWidth(title, lines);
  column = std::clamp(column, 1, textui::kColumns - width + 1);
  textui::InfoBox(display, title, lines, column, row, textui::FrameStyle::double_line,
                  fixed::kSettingsViewBox.title, fixed::kSettingsViewBox.frame,
                  fixed::kSettingsViewBox.text);
}

}  // namespace

std::vector<std::string> SettingsViewLines(const NetSettings& net) {
  return {Format("Hello, %s, the current settings are:", net.sysop_name.c_str()),
          Format("Network Name  :  %s", net.network_name.c_str()),
          Format("Network Node #:  %d", static_cast<int>(net.node_number)),
          Format("Network Dir   :  %s", net.network_dir.c_str()),
          Format("Editor        :  %s", net.editor_command.c_str()),
          " ",
          "Press ENTER or ESC to continue"};
}

std::vector<std::string> PasswordsViewLines(const SettingsInForce& s) {
  std::vector<std::string> lines = {
      Format("Hello, %s, the current settings are:", s.net.sysop_name.c_str()), " "};
  for (unsigned method : kSetupMethods) {
    const auto slot = static_cast<std::size_t>(PasswordSlotForMethod(method));
    lines.push_back(Format("Method %3u:  %s", method, PasswordText(s.passwords, slot).c_str()));
  }
  lines.push_back(" ");
  lines.push_back("Press ENTER or ESC to continue");
  return lines;
}

std::vector<std::string> PasswordNoticeLines() {
  return {" ",
          "!!- Be sure to give a copy of 'KORVEX.CFG' to all of your -!!",
          "!!- networks Group Coordinators & the Subs List Coordinator -!!",
          " ",
          "-> DON'T forget that the \"passwords\" are CASE SENSITIVE and MUST be <-",
          "-> EXACTLY the same in the DE*.C files as the ones you just entered <-",
          "-> here!  Otherwise your updates will NOT go through!!! <-",
          "-> I will NOT be held responsible for such an error! <-",
          " ",
          "                                           Thanks,",
          "                                           The Korvex developers",
          " ",
          "Press ENTER or ESC to continue"};
}

std::string PasswordPrompt(unsigned method) {
  switch (method) {
    case 1:
      return "Input the 'password' to be used for method 1 updates\n:  ";
    case 10:
      return "Input the 'password' to be used for method 10 updates\n:  ";
    case 511:
      return "Input the 'password' to be used for SLC/MISC(method 511) updates\n:  ";
    default:
      return Format("Input the 'password' to be used for group %u updates\n:  ", method);
  }
}

std::string PasswordListing(unsigned method, const std::string& password) {
  switch (method) {
    case 1:
      return "  1       " + password + "\r\n";
    case 10:
      return "  10      " + password + "\r\n";
    case 511:
      return "  511     " + password;
    default:
      return Format("  %-3u     %s\r\n", method, password.c_str());
  }
}

SetupEnd NetworkSetupDialog(Screens& screens, SettingsInForce& s) {
  screens.DrawBackdrop();
  screens.OpenMainWindows();
  if (screens.failed()) return ColourFailure(screens);
  platform::OutputPort& status = screens.status();
  status.Write("  Now configuring Korvex, please input the following...\n");

  platform::Bytes config_bytes;
  std::string error;
  if (!platform::ReadFilePrefix(kHostConfigFile, kHostConfigReadSize, config_bytes, error)) {
    return FailWithCleanScreen(screens,
                               WithReasonWhenThere(kConfigDatMessage, kHostConfigFile, error),
                               platform::kExitFailed);
  }
  const HostConfig host = DecodeHostConfig(config_bytes);

  const std::string networks_path = host.data_dir + "\\NETWORKS.DAT";
  platform::Bytes network_bytes;
  // Only the records that can be chosen are read.
  constexpr std::size_t kNetworksRead = kMaxNetworkChoices * kNetworkRecordSize;
  if (!platform::ReadFilePrefix(networks_path, kNetworksRead, network_bytes, error)) {
    // A drive letter that is not mapped is named with its variable.
    const platform::HostPath resolved = platform::ResolveDosPath(networks_path);
    const std::string message = resolved.ok
                                    ? WithReasonWhenThere(kNetworksDatMessage, networks_path, error)
                                    : "Couldn't open NETWORKS.DAT (" + error + ")\r\n";
    return FailWithCleanScreen(screens, message, platform::kExitFailed);
  }
  std::vector<NetworkRecord> networks = NetworkRecords(network_bytes);
  if (networks.size() > kMaxNetworkChoices) networks.resize(kMaxNetworkChoices);

  status.Write("\n  Please choose the network you coordinate.");

  // Nothing can be chosen from an empty list, and the menu cannot be left without a choice.
  textui::Menu menu;
  if (networks.empty() || !menu.Define(NetworkMenuDef(networks), 1, 2)) {
    status.Write(kInvalidNetworkMessage);
    return SetupEnd{true, platform::kExitFailed, kInvalidNetworkMessage};
  }

  // The old KORVEX.DAT stays whole until the new one replaces it; this only makes sure it can.
  if (!SettingsDirectoryWritable()) {
    return FailWithCleanScreen(screens, kSettingsFileMessage, platform::kExitFailed);
  }

  InputWatch watch(screens.terminal());
  textui::Display display{screens.screen(), watch};
  int chosen = 0;
  while (!textui::MenuChose(chosen)) {
    chosen = menu.Run(display);
    if (watch.ended()) {
      menu.Hide();
      return FailWithCleanScreen(screens, kInputEndedMessage, platform::kExitFailed);
    }
  }
  menu.Hide();

  // The record is read again from the file, as it stands now.
  const std::size_t k = static_cast<std::size_t>(chosen);
  network_bytes.clear();
  if (!platform::ReadFilePrefix(networks_path, kNetworksRead, network_bytes, error) ||
      network_bytes.size() < k * kNetworkRecordSize) {
    status.Write(kInvalidNetworkMessage);
    return SetupEnd{true, platform::kExitFailed, kInvalidNetworkMessage};
  }
  const NetworkRecord record = DecodeNetworkRecord(std::span<const std::uint8_t>(
      network_bytes.data() + (k - 1) * kNetworkRecordSize, kNetworkRecordSize));
  // Without a directory every network file would be the main directory's, and start-up refuses
  // such a KORVEX.DAT: it is not written.
  if (record.directory.find_first_not_of(' ') == std::string::npos) {
    std::string message = kInvalidNetworkMessage;
    message += "  NETWORKS.DAT gives this network no directory\n";
    status.Write(message);
    return SetupEnd{true, platform::kExitFailed, message};
  }

  NetSettings fresh;
  fresh.network_number = static_cast<std::uint16_t>(k - 1);
  fresh.node_number = record.node_number;
  s.net.network_number = fresh.network_number;
  s.net.node_number = fresh.node_number;
  fresh.sysop_name = host.sysop_name;
  fresh.network_name = record.name;
  fresh.network_dir = record.directory;

  status.Printf(
      "\n\n\n\n  Hello %s, thanks for selecting Korvex!\n  I hope you enjoy using it, good luck "
      "running %s!!\n",
      fresh.sysop_name.c_str(), fresh.network_name.c_str());

  textui::Window& input = screens.input_window();
  screens.Prompt("\r\nPlease input your favorite editor(include path/filename)\r\n:  ");
  fresh.editor_command = input.ReadLine(display, kEditorPositions);
  if (watch.ended()) {
    return FailWithCleanScreen(screens, kInputEndedMessage, platform::kExitFailed);
  }

  const auto record_bytes = EncodeNetSettings(fresh);
  if (!platform::ReplaceFile(kSettingsFile, record_bytes, error)) {
    // What kept it from being written is said too: the run ends, and the file is as it was.
    platform::NoteFailure(status, error);
    std::string message = kSettingsFileMessage;
    message.append("  ").append(error) += "\r\n";
    return FailWithCleanScreen(screens, message, platform::kExitFailed);
  }
  input.Clear();

  // What the file holds is what is in force (names cut to their fields as stored).
  const NetSettings stored = DecodeNetSettings(record_bytes);
  const std::string previous_dir = s.net.network_dir;
  s.net.network_name = stored.network_name;
  s.net.sysop_name = stored.sysop_name;
  s.net.network_dir = stored.network_dir;
  // The work files of the network left behind go now; the run's end removes only its last's.
  if (!previous_dir.empty() && previous_dir != s.net.network_dir) {
    packet::RemoveWorkFiles(previous_dir);
    if (platform::InterruptedEndingSet()) {
      platform::SetInterruptedEndingFiles(commands::RunWorkFiles(s.net.network_dir));
    }
  }
  s.net.editor_command = stored.editor_command;
  return {};
}

SetupEnd PasswordSetupDialog(Screens& screens, SettingsInForce& s) {
  screens.DrawBackdrop();
  screens.OpenMainWindows();
  if (screens.failed()) return ColourFailure(screens);
  // What is in force until the new passwords are on file.
  const settings::MethodPasswords in_force = s.passwords;

  textui::Window passwords(screens.screen());
  passwords.Open(10, 2, 60, 12, "Encryption Password Configuration",
                 textui::FrameStyle::single_line, fixed::kPasswordListWindow.frame,
                 fixed::kPasswordListWindow.text, fixed::kPasswordListWindow.title);
  textui::Window& input = screens.input_window();
  InputWatch watch(screens.terminal());
  textui::Display display{screens.screen(), watch};

  for (;;) {
    passwords.Clear();
    input.Clear();
    screens.status().Write("  Configuring each encryption method's 'password'...\n\n");
    passwords.Print("  Method  Password\r\n");
    passwords.Print("  ------  -------------------------\r\n");
    bool first = true;
    for (unsigned method : kSetupMethods) {
      if (!first) input.Clear();
      first = false;
      screens.Prompt(PasswordPrompt(method));
      const std::string text = input.ReadLine(display, kPasswordPositions);
      SetPassword(s.passwords, static_cast<std::size_t>(PasswordSlotForMethod(method)), text);
      passwords.Print(PasswordListing(method, text));
    }
    const fixed::QuestionColours c = fixed::ForQuestion(commands::QuestionLook::check_entries);
    const bool yes = textui::AskYesNo(display, "Is this correct? (Y/N)", 29, 13, c.frame, c.text);
    if (watch.ended()) {
      s.passwords = in_force;
      passwords.Close();
      return FailWithCleanScreen(screens, kInputEndedMessage, platform::kExitFailed);
    }
    if (yes) break;
  }

  std::string error;
  // At the first start there is no file, and so no old passwords to fall back on.
  const bool had_file = platform::NameIsTaken(kPasswordsFile);
  // The passwords stand in the file in clear, as its readers expect them: a new one is the
  // owner's alone. One already there keeps the mode its sysop gave it.
  if (!platform::ReplaceFile(kPasswordsFile, EncodeMethodPasswords(s.passwords), error, nullptr, {},
                             0600)) {
    // Updates must not go out under passwords that are on no file.
    s.passwords = in_force;
    // What kept it from being written is said too (a full disk, a directory in the way).
    std::string message = kPasswordsFileMessage;
    message.append("  ").append(error) += "\r\n";
    message += had_file ? kOldPasswordsMessage : kNoPasswordsMessage;
    // Its last line end would scroll the first line out of the three rows.
    screens.status().Write(std::string_view(message).substr(0, message.size() - 2));
    return SetupEnd{false, 0, message, error};
  }
  passwords.Close();

  const std::vector<std::string> notice = PasswordNoticeLines();
  textui::InfoBox(display, "-> NOTICE <-", notice, 4, 6, textui::FrameStyle::double_line,
                  fixed::kPasswordNoticeBox.title, fixed::kPasswordNoticeBox.frame,
                  fixed::kPasswordNoticeBox.text);
  return {};
}

void ShowSettings(textui::Display& display, const NetSettings& net) {
  ShowViewBox(display, "Korvex's Current Settings", SettingsViewLines(net), 7);
}

void ShowPasswords(textui::Display& display, const SettingsInForce& s) {
  ShowViewBox(display, "Korvex's Current Encryption Passwords", PasswordsViewLines(s), 6);
}

}  // namespace ui
