// Draws the kit's cell screen on the real terminal and names every key it reads, so the
// terminal backend can be tried by hand and driven from tmux.
//
// Layout (columns and rows from 1):
//   rows 1-24   the backdrop, character 178 in the backdrop colour
//   row 25      the status line in black on light grey: " Last key: <name>"
//   window      double frame at column 5, row 3, 52 wide, 11 high, titled " Kit Showcase "
//               row 5 column 14: thirty 205s; row 6: the glyphs of 0x01-0x1F and 0x7F;
//               row 7: 0x80-0x9F; row 8: 176 177 178 219 220 223 221 222;
//               row 9: the last character typed
//   help box    single frame at column 59, row 4, 19 wide, 6 high, black on cyan
//
// Options: --frame=A --text=A --title=A --backdrop=A set the colours as attribute bytes
// (decimal or 0x hex); --escape-delay=MS the terminal's Escape delay. Keys: E runs
// $KIT_SHOWCASE_EDITOR (default `true`) through /bin/sh with the screen handed over, Q or Escape
// quits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "textui/keys.h"
#include "textui/ncurses_terminal.h"
#include "textui/screen.h"

namespace {

using textui::Event;
using textui::Screen;

struct Colours {
  std::uint8_t frame = 0x1C;     // light red on blue: shows a red/blue swap at once
  std::uint8_t text = 0x1E;      // yellow on blue
  std::uint8_t title = 0x4F;     // white on red
  std::uint8_t backdrop = 0x09;  // light blue on black
};
constexpr std::uint8_t kStatusAttr = 0x70;
constexpr std::uint8_t kHelpAttr = 0x30;

constexpr int kWinColumn = 5, kWinRow = 3, kWinWidth = 52, kWinHeight = 11;
constexpr int kHelpColumn = 59, kHelpRow = 4, kHelpWidth = 19, kHelpHeight = 6;
constexpr int kSampleColumn = 14;

struct FrameChars {
  std::uint8_t tl, tr, bl, br, h, v;
};
constexpr FrameChars kDouble{201, 187, 200, 188, 205, 186};
constexpr FrameChars kSingle{218, 191, 192, 217, 196, 179};

void DrawFrame(Screen& s, int column, int row, int width, int height, const FrameChars& f,
               std::uint8_t frame_attr, std::uint8_t inside_attr, std::string_view title,
               std::uint8_t title_attr) {
  const int right = column + width - 1, bottom = row + height - 1;
  s.Fill(column + 1, row + 1, width - 2, height - 2, ' ', inside_attr);
  for (int c = column + 1; c < right; ++c) {
    s.Put(c, row, f.h, frame_attr);
    s.Put(c, bottom, f.h, frame_attr);
  }
  for (int r = row + 1; r < bottom; ++r) {
    s.Put(column, r, f.v, frame_attr);
    s.Put(right, r, f.v, frame_attr);
  }
  s.Put(column, row, f.tl, frame_attr);
  s.Put(right, row, f.tr, frame_attr);
  s.Put(column, bottom, f.bl, frame_attr);
  s.Put(right, bottom, f.br, frame_attr);
  const int title_len = static_cast<int>(title.size());
  s.PutText(column + (width - title_len) / 2, row, title, title_attr);
}

std::string Hex(int code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", code);
  return buf;
}

std::string KeyName(const Event& e) {
  namespace key = textui::key;
  if (e.kind == Event::Kind::end_of_input) return "end of input";
  if (e.kind == Event::Kind::mouse) {
    return std::string(e.button == textui::MouseButton::left ? "Left" : "Right") + " click at " +
           std::to_string(e.column) + "," + std::to_string(e.row);
  }
  const int c = e.code;
  if (key::IsFunctionKey(c))
    return std::string("F").append(std::to_string(key::FunctionKeyNumber(c)));
  if (key::IsAlt(c)) return std::string("Alt+").append(1, static_cast<char>(key::AltChar(c)));
  switch (c) {
    case key::kEnter:
      return "Enter";
    case key::kEscape:
      return "Escape";
    case key::kBackspace:
      return "Backspace";
    case key::kTab:
      return "Tab";
    case key::kShiftTab:
      return "Shift-Tab";
    case key::kUp:
      return "Up";
    case key::kDown:
      return "Down";
    case key::kLeft:
      return "Left";
    case key::kRight:
      return "Right";
    case key::kHome:
      return "Home";
    case key::kEnd:
      return "End";
    case key::kPgUp:
      return "PgUp";
    case key::kPgDn:
      return "PgDn";
    case key::kInsert:
      return "Insert";
    case key::kDelete:
      return "Delete";
    case key::kCtrlC:
      return "Ctrl-C";
    case ' ':
      return "Space";
    default:
      break;
  }
  if (c >= 1 && c <= 26) return std::string("Ctrl-") + static_cast<char>('A' + c - 1);
  if (c > 0x20 && c < 0x7F) return std::string("Char ") + static_cast<char>(c);
  if (key::IsChar(c)) return "Char " + Hex(c);
  return "Key " + Hex(c);
}

void DrawAll(Screen& s, const Colours& colours, std::uint8_t typed, const std::string& status) {
  s.Fill(1, 1, textui::kColumns, textui::kRows - 1, 178, colours.backdrop);
  DrawFrame(s, kWinColumn, kWinRow, kWinWidth, kWinHeight, kDouble, colours.frame, colours.text,
            " Kit Showcase ", colours.title);
  const int label = kWinColumn + 3;
  s.PutText(label, 5, "Line", colours.text);
  for (int i = 0; i < 30; ++i) s.Put(kSampleColumn + i, 5, 205, colours.text);
  s.PutText(label, 6, "Low", colours.text);
  for (int i = 1; i < 0x20; ++i)
    s.Put(kSampleColumn + i - 1, 6, static_cast<std::uint8_t>(i), colours.text);
  s.Put(kSampleColumn + 31, 6, 0x7F, colours.text);
  s.PutText(label, 7, "High", colours.text);
  for (int i = 0; i < 32; ++i)
    s.Put(kSampleColumn + i, 7, static_cast<std::uint8_t>(0x80 + i), colours.text);
  s.PutText(label, 8, "Shade", colours.text);
  s.PutText(kSampleColumn, 8, "\xB0\xB1\xB2\xDB\xDC\xDF\xDD\xDE", colours.text);
  s.PutText(label, 9, "Typed", colours.text);
  s.Put(kSampleColumn, 9, typed, colours.text);
  s.PutText(label, 11, "E editor   F1 help   Q or Esc quit", colours.text);

  DrawFrame(s, kHelpColumn, kHelpRow, kHelpWidth, kHelpHeight, kSingle, kHelpAttr, kHelpAttr,
            " Help ", kHelpAttr);
  s.PutText(kHelpColumn + 2, kHelpRow + 1, "F1   this box", kHelpAttr);
  s.PutText(kHelpColumn + 2, kHelpRow + 2, "E    editor", kHelpAttr);
  s.PutText(kHelpColumn + 2, kHelpRow + 3, "Q    quit", kHelpAttr);
  s.PutText(kHelpColumn + 2, kHelpRow + 4, "Esc  quit", kHelpAttr);

  s.Fill(1, textui::kRows, textui::kColumns, 1, ' ', kStatusAttr);
  s.PutText(2, textui::kRows, status, kStatusAttr);
  s.SetCursor(1, 1, false);
}

bool ParseColour(const char* arg, const char* name, std::uint8_t& out) {
  const std::size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0) return false;
  out = static_cast<std::uint8_t>(std::strtoul(arg + n, nullptr, 0));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Colours colours;
  int escape_delay_ms = textui::kEscapeDelayMs;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--escape-delay=", 15) == 0) {
      escape_delay_ms = static_cast<int>(std::strtol(argv[i] + 15, nullptr, 10));
    } else if (!ParseColour(argv[i], "--frame=", colours.frame) &&
               !ParseColour(argv[i], "--text=", colours.text) &&
               !ParseColour(argv[i], "--title=", colours.title) &&
               !ParseColour(argv[i], "--backdrop=", colours.backdrop)) {
      std::fprintf(stderr, "kit_showcase: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::string error;
  auto terminal = textui::NcursesTerminal::Open(error, escape_delay_ms);
  if (!terminal) {
    std::fprintf(stderr, "kit_showcase: %s\n", error.c_str());
    return 1;
  }
  Screen screen;
  std::uint8_t typed = ' ';
  std::string status = "Last key: none";
  for (;;) {
    DrawAll(screen, colours, typed, status);
    terminal->Present(screen);
    const Event e = terminal->NextEvent();
    if (e.kind == Event::Kind::end_of_input || e.IsKey(textui::key::kEscape) || e.IsKey('q') ||
        e.IsKey('Q')) {
      break;
    }
    if (e.IsKey('e') || e.IsKey('E')) {
      const char* editor = std::getenv("KIT_SHOWCASE_EDITOR");
      terminal->Suspend();
      const int result = platform::RunCommandLine(editor != nullptr && *editor ? editor : "true");
      terminal->Resume();
      status = "Editor exit " + std::to_string(result);
      continue;
    }
    if (e.kind == Event::Kind::key && textui::key::IsChar(e.code) && e.code >= 0x20) {
      typed = static_cast<std::uint8_t>(e.code);
    }
    status = "Last key: " + KeyName(e);
  }
  terminal.reset();
  return 0;
}
