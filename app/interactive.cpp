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
// Null when no terminal can be had, with `why` saying so.
ui::Screens* OpenScreens(const settings::NetSettings& net, std::string& why) {
  Interactive& st = State();
  if (!st.screens) {
    std::string error;
    st.terminal = textui::NcursesTerminal::Open(error);
    if (!st.terminal) {
      why = st.terminal_need.empty()
                ? "Korvex needs a terminal of at least 80x25 for its screens: " + error
                : st.terminal_need + " (" + error + ").";
      return nullptr;
    }
    st.screens = std::make_unique<ui::Screens>(st.screen, *st.terminal, net);
  } else if (st.handed_back) {
    st.terminal->Resume();
    st.handed_back = false;
  }
  return st.screens.get();
}

// The screens, or the end of the run when there is no terminal for them.
ui::Screens& ScreensFor(const settings::NetSettings& net) {
  std::string why;
  ui::Screens* screens = OpenScreens(net, why);
  if (screens == nullptr) {
    platform::ConsoleWrite(why + "\r\n");
    std::exit(platform::kExitFailed);
  }
  return *screens;
}

// A setup switch's screens: without a terminal the switch fails, and the run goes on.
ui::Screens* ScreensForSwitch(const settings::NetSettings& net, platform::OutputPort& console) {
  std::string why;
  ui::Screens* screens = OpenScreens(net, why);
  if (screens == nullptr) {
    console.Write(why + "\r\n");
    platform::NoteFailure(console, why);
  }
  return screens;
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

void RunNetworkSetup(settings::SettingsInForce& s, platform::OutputPort* console) {
  ui::Screens* screens =
      console != nullptr ? ScreensForSwitch(s.net, *console) : &ScreensFor(s.net);
  if (screens == nullptr) return;
  Finish(ui::NetworkSetupDialog(*screens, s));
  HandBackBetweenScreens();
}

void RunPasswordSetup(settings::SettingsInForce& s, platform::OutputPort* console) {
  ui::Screens* screens =
      console != nullptr ? ScreensForSwitch(s.net, *console) : &ScreensFor(s.net);
  if (screens == nullptr) return;
  const ui::SetupEnd end = ui::PasswordSetupDialog(*screens, s);
  Finish(end);
  // At a first start there are no passwords to go on with: the run ends with why, not with a
  // KORVEX.CFG that start-up would find missing.
  if (console == nullptr && !end.write_failure.empty()) {
    EndProgram(ui::SetupEnd{true, platform::kExitFailed, end.console_message});
  }
  HandBackBetweenScreens();
  // The status window that said it is gone with the terminal.
  if (console != nullptr && !end.write_failure.empty()) {
    console->Write(end.console_message);
    platform::NoteFailure(*console, end.write_failure);
  }
}

void RunMainMenu(settings::SettingsInForce& s) {
  ui::Screens& screens = ScreensFor(s.net);
  const ui::SetupEnd end = ui::RunMainMenu(screens, s);
  Finish(end);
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
