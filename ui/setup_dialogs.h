// The setup dialogs that write KORVEX.DAT and KORVEX.CFG, and the two views of the settings in
// force. They draw on the program's screen (backdrop, status and input windows).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "settings/records.h"
#include "textui/terminal.h"
#include "ui/screens.h"

namespace ui {

// How a dialog ended for the program as a whole. A dialog never ends the process itself: it
// hands this up, and the caller gives the terminal back, writes the console message and ends
// with the status.
struct SetupEnd {
  SetupEnd() = default;
  SetupEnd(bool end, int status, std::string message, std::string failure = {})
      : end_program(end),
        exit_status(status),
        console_message(std::move(message)),
        write_failure(std::move(failure)) {}
  bool end_program = false;
  int exit_status = 0;
  std::string console_message;  // for the console once the terminal is given back
  // The program goes on, but the dialog's file could not be written: why (console_message
  // then holds what the status window said).
  std::string write_failure;
};

// Where the dialogs read and write, relative to the current directory.
inline constexpr const char* kSettingsFile = "KORVEX.DAT";
inline constexpr const char* kPasswordsFile = "KORVEX.CFG";
inline constexpr const char* kHostConfigFile = "CONFIG.DAT";

// The network choice list holds at most this many networks; the rest are left out.
inline constexpr std::size_t kMaxNetworkChoices = 20;

// Asks which network is coordinated and which editor to use; writes KORVEX.DAT whole to a new
// file that then replaces the old one, so an interrupted dialog leaves the old file as it was.
// Updates the settings in force.
SetupEnd NetworkSetupDialog(Screens& screens, settings::SettingsInForce& s);

// Asks the eight method passwords until confirmed and writes KORVEX.CFG the same way. The
// slots in force change as each password is typed.
SetupEnd PasswordSetupDialog(Screens& screens, settings::SettingsInForce& s);

// Information boxes of the settings and passwords in force; they wait for Enter or Escape.
void ShowSettings(textui::Display& display, const settings::NetSettings& net);
void ShowPasswords(textui::Display& display, const settings::SettingsInForce& s);

// The lines of the two views and of the notice.
std::vector<std::string> SettingsViewLines(const settings::NetSettings& net);
std::vector<std::string> PasswordsViewLines(const settings::SettingsInForce& s);
std::vector<std::string> PasswordNoticeLines();

// The methods in the order they are asked, with each one's prompt and listing line.
inline constexpr unsigned kSetupMethods[] = {1, 10, 257, 258, 259, 260, 261, 511};
std::string PasswordPrompt(unsigned method);
std::string PasswordListing(unsigned method, const std::string& password);

}  // namespace ui
