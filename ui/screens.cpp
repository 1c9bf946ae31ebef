/*
 * Holds the screen of one run: backdrop, status and input windows, their configured colours, and
 * the hand-over to outside commands. Colour lookups meet in Colour(), which remembers the last
 * good value of each key and sets failed_ when the first read of the run fails. The drawing
 * methods test failed_ after their lookups and stop, leaving it to the caller to end the run. Two
 * kinds of save are in play: whole_screen_ keeps what stood before the backdrop until the end, and
 * RunWithScreenSaved lays a temporary window over whatever is showing.
 */
#include "ui/screens.h"

#include "platform/process.h"
#include "platform/version.h"
#include "ui/colours.h"
#include "ui/entry_case.h"
#include "ui/fixed_colours.h"

namespace ui {
namespace {

// The field opens with two blanks, so 46 characters fill 48 of its 51 columns and leave three
// blanks before the closing line. ProductLine would cut a text that ran past the field.
static_assert(kCreditText.size() <= 46);
constexpr int kCreditFieldWidth = 51;
constexpr std::uint8_t kVerticalLine = 179;

// Text written the way the console writes it, at the screen's cursor: "\r" to the start of
// the line, "\n" one row down (the last row stays the last).
void WriteAtCursor(textui::Screen& screen, std::string_view text, std::uint8_t attr) {
  int column = screen.cursor_column(), row = screen.cursor_row();
  for (char c : text) {
    if (c == '\r') {
      column = 1;
    } else if (c == '\n') {
      if (row < textui::kRows) ++row;
    } else {
      // Wrapping waits for the next printed character, so a line that exactly fills the row and is
      // followed by "\r\n" moves down one row, not two.
      if (column > textui::kColumns) {
        column = 1;
        if (row < textui::kRows) ++row;
      }
      screen.Put(column++, row, static_cast<std::uint8_t>(c), attr);
    }
  }
  // After a full row the column stands one past the edge, so it is pulled back onto the screen for
  // the cursor.
  screen.SetCursor(column > textui::kColumns ? textui::kColumns : column, row, true);
}

}  // namespace

std::string ProductLine() {
  std::string credit = "  " + std::string(kCreditText);
  credit.resize(kCreditFieldWidth, ' ');
  // The fixed parts add up to 74 columns (10 + 2 + 1 + 51 + 1 + 9), so the version text must have
  // four characters for the line to be 78 wide.
  std::string line = "  Korvex v";
  line += platform::kVersionText;
  line += "  ";
  line += static_cast<char>(kVerticalLine);
  line += credit;
  line += static_cast<char>(kVerticalLine);
  line += "  F1=Help";
  return line;
}

// The ports are built from the windows and the history, which are declared before them in the
// class and so already exist here. The callback holds `this`, so the object must stay where it was
// made.
Screens::Screens(textui::Screen& screen, textui::Terminal& terminal,
                 const settings::NetSettings& settings)
    : display_{screen, terminal},
      settings_(settings),
      whole_screen_(screen),
      status_(screen),
      input_(screen),
      status_port_(status_, &messages_, [this] { Present(); }),
      input_port_(input_),
      runner_(platform::RunCommandLine) {}

// Called from Colour() while no read has succeeded, so the message outside the status window needs
// a fixed colour. WriteAtCursor changes just the screen's cells; Present() makes them visible.
void Screens::Fail() {
  failed_ = true;
  failure_message_ = std::string(kColourFileMessage);
  if (status_.is_open()) {
    status_port_.Write(kColourFileMessage);
  } else {
    WriteAtCursor(display_.screen, kColourFileMessage, fixed::kColourFileFailure);
  }
  Present();
}

void Screens::SayColourFileLost() {
  // While the window is closed the note stays pending. Once it is said, Colour() no longer raises
  // the pending flag, which keeps it to one note a run.
  if (!colour_loss_pending_ || !status_.is_open()) return;
  colour_loss_pending_ = false;
  colour_loss_said_ = true;
  status_port_.Write(kColourFileLostMessage);
}

std::uint16_t Screens::Colour(std::string_view key) {
  if (failed_) return 0;
  std::optional<std::uint16_t> value = ReadColourKey(key);
  if (value) {
    last_read_.insert_or_assign(std::string(key), *value);
    return *value;
  }
  // An empty map means that no read has succeeded yet, which is what makes this failure final.
  // Later on, a key last read as 7 goes on giving 7.
  if (last_read_.empty()) {
    Fail();
    return 0;
  }
  // Deleted or unreadable while the run goes on: the screen stays whole in the colours it has.
  if (!colour_loss_said_) colour_loss_pending_ = true;
  const auto it = last_read_.find(key);
  return it == last_read_.end() ? 0 : it->second;
}

std::uint8_t Screens::ReadPair(std::string_view bg_key, std::string_view fg_key) {
  const std::uint16_t bg = Colour(bg_key);
  const std::uint16_t fg = Colour(fg_key);
  // The keys are named and read background first, but MakeAttr takes the foreground first.
  return textui::MakeAttr(fg, bg);
}

textui::MenuBarColours Screens::ReadMenuBarColours() {
  textui::MenuBarColours c;
  c.hot_key = ReadPair("PDOWNKEYBG", "PDOWNKEYFG");
  c.highlight = ReadPair("PDOWNTEXTBG", "PDOWNTEXTFG");
  c.title = ReadPair("PDOWNBG", "PDOWNFG");
  c.empty = ReadPair("PLINEBG", "PLINEFG");
  return c;
}

bool Screens::DrawBackdrop() {
  if (whole_screen_.is_open()) return false;
  // Opened ahead of the colour lookups, so the save holds the screen from before anything was
  // drawn, a failure message included. Being open also marks the backdrop as done for later calls.
  whole_screen_.Open(1, 1, textui::kColumns, textui::kRows, "", textui::FrameStyle::blanks, 0, 0,
                     0);
  const std::uint16_t fill_fg = Colour("FILLCHARFG");
  const std::uint16_t fill_bg = Colour("FILLCHARBG");
  if (failed_) return false;
  const std::uint8_t fill = textui::MakeAttr(fill_fg, fill_bg);
  textui::Screen& screen = display_.screen;
  screen.Fill(1, 1, textui::kColumns, textui::kRows - 1, kBackdropChar, fill);
  screen.Fill(1, textui::kRows, textui::kColumns, 1, ' ', fill);
  const std::uint16_t line_fg = Colour("PLINEFG");
  const std::uint16_t line_bg = Colour("PLINEBG");
  if (failed_) return false;
  screen.PutText(1, textui::kRows, ProductLine(), textui::MakeAttr(line_fg, line_bg));
  screen.SetCursor(1, textui::kRows, false);
  return true;
}

bool Screens::OpenWindow(textui::Window& window, const WindowPlace& place, std::string_view title,
                         std::string_view title_bg, std::string_view title_fg,
                         std::string_view text_bg, std::string_view text_fg,
                         std::string_view frame_bg, std::string_view frame_fg) {
  const std::uint8_t title_attr = ReadPair(title_bg, title_fg);
  const std::uint8_t text_attr = ReadPair(text_bg, text_fg);
  const std::uint8_t frame_attr = ReadPair(frame_bg, frame_fg);
  // All six colours are looked up before this test, so after a failure the window is neither
  // opened nor redrawn with zeros for colours.
  if (failed_) return false;
  return window.Open(place.column, place.row, place.width, place.height, title,
                     textui::FrameStyle::double_line, frame_attr, text_attr, title_attr);
}

void Screens::OpenMainWindows() {
  // A fresh writing area starts a fresh line in the history too.
  messages_.EndLine();
  if (!OpenWindow(status_, kStatusWindowPlace, kStatusWindowTitle, "STITLEBG", "STITLEFG", "SWINBG",
                  "SWINFG", "SBORDERBG", "SBORDERFG"))
    return;
  OpenWindow(input_, kInputWindowPlace, kInputWindowTitle, "ITITLEBG", "ITITLEFG", "IWINBG",
             "IWINFG", "IBORDERBG", "IBORDERFG");
}

void Screens::CloseMainWindows() {
  status_.Close();
  input_.Close();
  // Clearing after both closes wipes whatever they put back. The whole-screen save stays open for
  // RestoreWholeScreen().
  display_.screen.Clear(textui::MakeAttr(7, 0));
  display_.screen.SetCursor(1, 1, true);
}

void Screens::ClearMainWindows() {
  messages_.EndLine();
  status_.Clear();
  input_.Clear();
}

int Screens::RestoreWholeScreen() {
  // Tested first because the save may be open after a failure too, and closing it would take the
  // message off the screen.
  if (failed_) return kColourFileExitStatus;
  if (!whole_screen_.is_open()) return 1;
  whole_screen_.Close();
  return 0;
}

void Screens::ShowStatusLabel(std::string_view text, unsigned fg, unsigned bg) {
  const int n = static_cast<int>(text.size());
  if (!status_.is_open() || n > status_.width()) return;
  // The label takes n + 4 cells. For 17 characters in the 76-wide window the connector is at 76 -
  // 17 - 4 = 55, the text at 57-73 and the closing connector at 75.
  const int column = status_.width() - n - 4;
  const int row = status_.row() + status_.height() - 1;
  const textui::LabelConnectors connectors = textui::LabelConnectorsOf(status_.frame_style());
  textui::Screen& screen = display_.screen;
  const std::uint8_t label_attr = textui::MakeAttr(fg, bg);
  screen.Put(column, row, connectors.open, status_.frame_attr());
  screen.Put(column + 1, row, ' ', label_attr);
  screen.PutText(column + 2, row, text, label_attr);
  screen.Put(column + 2 + n, row, ' ', label_attr);
  screen.Put(column + 3 + n, row, connectors.close, status_.frame_attr());
}

void Screens::Prompt(std::string_view text) {
  input_port_.Write(text);
}

std::string Screens::Entry(int positions, EntryCase letter_case) {
  std::string entry = input_.ReadLine(display_, positions);
  // The typed line is converted after the entry is finished; the change is made in the returned
  // string, not in the window.
  if (letter_case == EntryCase::upper) UpperCaseEntry(entry);
  return entry;
}

std::string Screens::Ask(std::string_view prompt, int positions, EntryCase letter_case) {
  Prompt(prompt);
  return Entry(positions, letter_case);
}

void Screens::EndEntry() {
  input_port_.Write("\r");
}

int Screens::RunWithScreenSaved(const std::string& command_line) {
  textui::Window save(display_.screen);
  save.Open(1, 1, textui::kColumns, textui::kRows, "", textui::FrameStyle::blanks, 0, 0, 0);
  const int cursor_column = display_.screen.cursor_column();
  const int cursor_row = display_.screen.cursor_row();
  const bool cursor_visible = display_.screen.cursor_visible();
  // The black window is presented before the terminal is handed over, and the saved cells and
  // cursor are put back after Resume(), so the last Present() shows the old screen. An empty
  // runner gives -1, as for a command that did not start.
  Present();
  display_.terminal.Suspend();
  const int status = runner_ ? runner_(command_line) : -1;
  display_.terminal.Resume();
  save.Close();
  display_.screen.SetCursor(cursor_column, cursor_row, cursor_visible);
  Present();
  return status;
}

}  // namespace ui
