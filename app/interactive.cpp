// The interactive screens behind the start-up seam. The terminal is taken over only when a
// screen is first needed, so batch mode without a setup switch never starts curses, and it is
// given back on every way out: the normal end, a dialog that ends the program, and (through the
// terminal guard) signals and crashes.
#include "app/interactive.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/send_log.h"
#include "textui/ncurses_terminal.h"
#include "textui/screen.h"
#include "ui/main_menu.h"
#include "ui/screens.h"
#include "ui/setup_dialogs.h"

namespace app {
namespace {

struct Interactive {
  std::unique_ptr<textui::NcursesTerminal> terminal;
  bool handed_back = false;
  textui::Screen screen;
  std::unique_ptr<ui::Screens> screens;
  std::string terminal_need;
};

Interactive& State() {
  static Interactive state;
  return state;
}

// Puts the terminal back; what the screen showed last stays in the cell screen only.
void GiveTerminalBack() {
  Interactive& st = State();
  st.screens.reset();
  st.terminal.reset();
}

// A dialog (or the menu through one) ended the program: the terminal goes back first, so the
// console message is seen.
[[noreturn]] void EndProgram(const ui::SetupEnd& end) {
  GiveTerminalBack();
  if (!end.console_message.empty()) platform::ConsoleWrite(end.console_message);
  std::exit(end.exit_status);
}

// `net` is the settings in force of the run; start-up hands the same record to every call.
ui::Screens& ScreensFor(const settings::NetSettings& net) {
  Interactive& st = State();
  if (!st.screens) {
    std::string error;
    st.terminal = textui::NcursesTerminal::Open(error);
    if (!st.terminal) {
      if (st.terminal_need.empty()) {
        platform::ConsoleWrite(
            "Korvex needs a terminal of at least 80x25 for its screens: " + error + "\r\n");
      } else {
        platform::ConsoleWrite(st.terminal_need + " (" + error + ").\r\n");
      }
      std::exit(platform::kExitFailed);
    }
    st.screens = std::make_unique<ui::Screens>(st.screen, *st.terminal, net);
  } else if (st.handed_back) {
    st.terminal->Resume();
    st.handed_back = false;
  }
  return *st.screens;
}

// After a setup dialog the console is the program's again (the batch switches and start-up's
// messages write to it); the screen comes back as it was at the next dialog or the menu.
void HandBackBetweenScreens() {
  Interactive& st = State();
  if (st.terminal && !st.handed_back) {
    st.terminal->Suspend();
    st.handed_back = true;
  }
}

void Finish(const ui::SetupEnd& end) {
  if (end.end_program) EndProgram(end);
}

}  // namespace

void SetTerminalNeed(std::string text) {
  State().terminal_need = std::move(text);
}

void RunNetworkSetup(settings::SettingsInForce& s) {
  Finish(ui::NetworkSetupDialog(ScreensFor(s.net), s));
  HandBackBetweenScreens();
}

void RunPasswordSetup(settings::SettingsInForce& s, platform::OutputPort* console) {
  const ui::SetupEnd end = ui::PasswordSetupDialog(ScreensFor(s.net), s);
  Finish(end);
  HandBackBetweenScreens();
  // The status window that said it is gone with the terminal.
  if (console != nullptr && !end.write_failure.empty()) {
    console->Write(end.console_message);
    platform::NoteFailure(*console, end.write_failure);
  }
}

void RunMainMenu(settings::SettingsInForce& s) {
  Finish(ui::RunMainMenu(ScreensFor(s.net), s));
}

int RestoreWholeScreen() {
  Interactive& st = State();
  if (!st.screens) return 1;
  const int status = st.screens->RestoreWholeScreen();
  if (!st.handed_back) st.screens->Present();
  GiveTerminalBack();
  return status;
}

}  // namespace app
