// The program's screen for one interactive run: the backdrop and product line, the whole-screen
// save, the status and input windows and the colours they are drawn in.
//
// One Screens lives for the whole run (app/ makes it; the main menu, the setup dialogs and the
// editor launcher draw through it):
//
//   textui::Screen screen;  MyTerminal terminal;          // or a HeadlessTerminal in tests
//   ui::Screens screens(screen, terminal, settings.net);  // settings in force, by reference
//   screens.DrawBackdrop();                 // once per run; later calls do nothing
//   screens.OpenMainWindows();
//   if (screens.failed()) ...               // no colour file: end the run (see below)
//   screens.ClearMainWindows();             // before each menu command
//   std::string name = screens.Ask("Please Enter Which File To Send(Full Name Only!)\n:  ",
//                                  12, ui::EntryCase::upper);
//   screens.status().Printf("  Aborted!\n");  // commands get status() as their OutputPort
//   screens.EndEntry();                     // the carriage return after an entry
//   screens.CloseMainWindows();
//   int exit_status = screens.RestoreWholeScreen();
//
// The colour file. Every configured colour is read through Colour(), which opens KORVEX.INI
// (else WWIV.INI) anew each time. When neither can be opened at the start (no read has
// succeeded yet), the first lookup shows kColourFileMessage (in the status window when it is
// open, otherwise straight onto the screen), failed() becomes true, and every later lookup
// gives 0 without showing anything again. Nothing exits from in here: the caller that sees
// failed() stops what it is doing and ends the run. RestoreWholeScreen() then leaves the screen
// as it is and returns kColourFileExitStatus (1); app/ should also write failure_message() to
// the console after the terminal is put back, since leaving the curses screen hides it.
// Once a read has succeeded, a file that can no longer be read ends nothing: each key keeps the
// value last read (0 for one never read), failed() stays false, and SayColourFileLost() tells
// the user once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "settings/records.h"
#include "textui/menu_bar.h"
#include "textui/screen.h"
#include "textui/terminal.h"
#include "textui/window.h"
#include "ui/message_history.h"
#include "ui/status_port.h"

namespace ui {

// At most 46 characters, so the credit field stays 51 columns wide.
inline constexpr std::string_view kCreditText = "Node lists and news for the net's coordinator";

// The 78-column product line of row 25.
std::string ProductLine();

// Frame places (column and row of the top left corner, from 1) of the two main windows.
struct WindowPlace {
  int column, row, width, height;
};
inline constexpr WindowPlace kStatusWindowPlace{3, 20, 76, 5};
inline constexpr WindowPlace kInputWindowPlace{3, 15, 76, 4};
inline constexpr std::string_view kStatusWindowTitle = "Status Window";
inline constexpr std::string_view kInputWindowTitle = "Input Window";

// The dark shade of the backdrop pattern.
inline constexpr std::uint8_t kBackdropChar = 178;

enum class EntryCase { as_typed, upper };

// Runs a command line through the command processor and gives its exit status (-1: not
// started). platform::RunCommandLine unless a test puts its own in.
using CommandRunner = std::function<int(const std::string& command_line)>;

class Screens {
 public:
  // `settings` is the settings in force; it must outlive this object (the editor reads
  // network_dir and editor_command from it at each use, so changes apply at once).
  Screens(textui::Screen& screen, textui::Terminal& terminal,
          const settings::NetSettings& settings);
  Screens(const Screens&) = delete;
  Screens& operator=(const Screens&) = delete;

  textui::Display& display() { return display_; }
  textui::Screen& screen() { return display_.screen; }
  textui::Terminal& terminal() { return display_.terminal; }
  const settings::NetSettings& settings() const { return settings_; }
  // Makes the terminal show the screen as it is now.
  void Present() { display_.terminal.Present(display_.screen); }

  // --- Colours -------------------------------------------------------------------------------
  // One key of the colour file (ReadColourKey); 0 after a failure at the start, the value last
  // read after a later one (see the top of this file).
  std::uint16_t Colour(std::string_view key);
  // The menu bar's colours, read in the order PDOWNKEYBG, PDOWNKEYFG, PDOWNTEXTBG,
  // PDOWNTEXTFG, PDOWNBG, PDOWNFG, PLINEBG, PLINEFG.
  textui::MenuBarColours ReadMenuBarColours();
  bool failed() const { return failed_; }
  // Writes kColourFileLostMessage to the status window, once a run, when the colour file could
  // not be read after the start and the window is open. The menu calls it each time it waits
  // for a choice, so that a command's lines do not scroll the note away unseen.
  void SayColourFileLost();
  const std::string& failure_message() const { return failure_message_; }

  // --- Layout --------------------------------------------------------------------------------
  // Opens the whole-screen save (the screen as it was is kept), fills rows 1-24 with the
  // pattern in FILLCHARFG/FILLCHARBG, row 25 with blanks in that colour and the product line
  // from column 1 in PLINEFG/PLINEBG. Only the first call of a run draws; true when it drew.
  bool DrawBackdrop();
  bool backdrop_drawn() const { return whole_screen_.is_open(); }
  // Reads the twelve window keys and opens the status window, then the input window (again
  // over themselves when open: fresh frames, cleared writing areas, the label gone).
  void OpenMainWindows();
  // Closes the status window, then the input window, and clears the whole screen in light
  // grey on black.
  void CloseMainWindows();
  // Clears both writing areas; the menu does this before each command.
  void ClearMainWindows();
  // Puts back the screen from before the backdrop and gives 0; gives 1 and does nothing when
  // no backdrop was drawn (and kColourFileExitStatus after a colour-file failure). The result
  // is the program's exit status.
  int RestoreWholeScreen();
  // A label in the status window's bottom border from column 76 - n - 4 (n = length of the
  // text): the opening connector in the frame colour, a blank, the text and a blank in fg on
  // bg, the closing connector. Nothing when the status window is closed or n exceeds its
  // width. "GC Update Waiting" takes columns 55-75 of row 24.
  void ShowStatusLabel(std::string_view text, unsigned fg, unsigned bg);

  // --- The two windows -------------------------------------------------------------------------
  textui::Window& status_window() { return status_; }
  textui::Window& input_window() { return input_; }
  // Where commands write their messages; printing while the window is closed does nothing.
  platform::OutputPort& status() { return status_port_; }
  platform::OutputPort& input() { return input_port_; }
  // Every line the status window took this run (the message viewer shows them).
  const MessageHistory& messages() const { return messages_; }

  // Writes a prompt to the input window.
  void Prompt(std::string_view text);
  // A line entry of `positions` characters at the input window's writing position, starting
  // empty; Escape gives an empty entry. With EntryCase::upper, a-z become A-Z.
  std::string Entry(int positions, EntryCase letter_case = EntryCase::as_typed);
  // Prompt, then Entry.
  std::string Ask(std::string_view prompt, int positions,
                  EntryCase letter_case = EntryCase::as_typed);
  // The carriage return after an entry, so the next prompt starts at the line's beginning.
  void EndEntry();

  // --- Outside programs ------------------------------------------------------------------------
  // Runs a command line with the screen saved behind a black whole-screen window and the
  // terminal handed over (Suspend/Resume); afterwards the screen shows exactly what it showed
  // before, windows and menus included. Gives the command's exit status.
  int RunWithScreenSaved(const std::string& command_line);
  void set_command_runner(CommandRunner runner) { runner_ = std::move(runner); }

 private:
  void Fail();
  std::uint8_t ReadPair(std::string_view bg_key, std::string_view fg_key);
  bool OpenWindow(textui::Window& window, const WindowPlace& place, std::string_view title,
                  std::string_view title_bg, std::string_view title_fg, std::string_view text_bg,
                  std::string_view text_fg, std::string_view frame_bg, std::string_view frame_fg);

  textui::Display display_;
  const settings::NetSettings& settings_;
  textui::Window whole_screen_;
  textui::Window status_;
  textui::Window input_;
  MessageHistory messages_;
  WindowPort status_port_;
  WindowPort input_port_;
  CommandRunner runner_;
  bool failed_ = false;
  std::string failure_message_;
  // The colours as last read, by key; a read that succeeded puts the run past its start.
  std::map<std::string, std::uint16_t, std::less<>> last_read_;
  bool colour_loss_pending_ = false;
  bool colour_loss_said_ = false;
};

}  // namespace ui
