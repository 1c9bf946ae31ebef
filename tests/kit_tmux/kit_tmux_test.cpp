// kit_showcase on a real terminal: tmux runs it in a detached session, the test types with
// send-keys and reads the pane back with capture-pane, parsing the colours of each cell out of
// the SGR sequences. Layout and colours are those kit_showcase documents and is given here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/process.h"
#include "tests/fixtures/tmux_session.h"

namespace {

using platform::ShellQuote;
using Clock = std::chrono::steady_clock;

using fixtures::TmuxInstalled;

// One cell as the terminal shows it. Colours are ANSI numbers (0-7, 8-15 bright), -1 default.
struct ShownCell {
  char32_t ch = U' ';
  int fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false, underline = false;
  bool line_drawing = false;  // shifted into the line-drawing set (SO ... SI)
};
using Grid = std::vector<std::vector<ShownCell>>;

// Decodes capture-pane -p -e -N output. The SGR state runs on across lines.
Grid ParseCapture(const std::string& text) {
  Grid grid(1);
  ShownCell pen;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n') {
      grid.emplace_back();
      ++i;
      continue;
    }
    if (b == 0x0E || b == 0x0F) {
      pen.line_drawing = b == 0x0E;
      ++i;
      continue;
    }
    if (b == 0x1B) {
      if (i + 1 < text.size() && text[i + 1] == '[') {
        std::size_t j = i + 2;
        while (j < text.size() && (text[j] < 0x40 || text[j] > 0x7E)) ++j;
        if (j < text.size() && text[j] == 'm') {
          std::vector<int> params;
          std::stringstream ss(text.substr(i + 2, j - i - 2));
          std::string item;
          while (std::getline(ss, item, ';')) params.push_back(item.empty() ? 0 : std::stoi(item));
          if (params.empty()) params.push_back(0);
          for (std::size_t k = 0; k < params.size(); ++k) {
            const int p = params[k];
            if (p == 0) {
              const bool line_drawing = pen.line_drawing;
              pen = ShownCell{};
              pen.line_drawing = line_drawing;
            } else if (p == 1) {
              pen.bold = true;
            } else if (p == 4) {
              pen.underline = true;
            } else if (p == 24) {
              pen.underline = false;
            } else if (p == 5) {
              pen.blink = true;
            } else if (p == 7) {
              pen.reverse = true;
            } else if (p == 22) {
              pen.bold = false;
            } else if (p == 25) {
              pen.blink = false;
            } else if (p == 27) {
              pen.reverse = false;
            } else if (p >= 30 && p <= 37) {
              pen.fg = p - 30;
            } else if (p == 39) {
              pen.fg = -1;
            } else if (p >= 40 && p <= 47) {
              pen.bg = p - 40;
            } else if (p == 49) {
              pen.bg = -1;
            } else if (p >= 90 && p <= 97) {
              pen.fg = p - 90 + 8;
            } else if (p >= 100 && p <= 107) {
              pen.bg = p - 100 + 8;
            } else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
              (p == 38 ? pen.fg : pen.bg) = params[k + 2];
              k += 2;
            } else if ((p == 38 || p == 48) && k + 4 < params.size() && params[k + 1] == 2) {
              (p == 38 ? pen.fg : pen.bg) = 1000;  // direct colour: never what we ask for
              k += 4;
            }
          }
        }
        i = j + 1;
      } else {
        i += 2;
      }
      continue;
    }
    char32_t cp = b;
    std::size_t len = 1;
    if (b >= 0xF0) {
      cp = b & 0x07u, len = 4;
    } else if (b >= 0xE0) {
      cp = b & 0x0Fu, len = 3;
    } else if (b >= 0xC0) {
      cp = b & 0x1Fu, len = 2;
    }
    for (std::size_t k = 1; k < len && i + k < text.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    i += len;
    ShownCell cell = pen;
    cell.ch = cp;
    grid.back().push_back(cell);
  }
  return grid;
}

// kit_showcase's pane, with the colour grid and the process behind it.
class TmuxSession : public fixtures::TmuxSession {
 public:
  TmuxSession(int columns, int rows, const std::string& pane_command)
      : fixtures::TmuxSession("kit", columns, rows, pane_command) {}

  Grid Cells() const { return ParseCapture(TextWithEscapes()); }
  bool WaitForText(const std::string& want, int timeout_ms = 5000) const {
    return Shows(want, timeout_ms);
  }
  bool WaitFor(const std::function<bool()>& done, int timeout_ms = 5000) const {
    return fixtures::WaitUntil(done, timeout_ms, 15);
  }
  // The process the pane's shell runs in the foreground: kit_showcase.
  pid_t ShowcasePid() const {
    const std::string shell = Tmux("display-message -p '#{pane_pid}'");
    std::ifstream children("/proc/" + std::to_string(std::stoi(shell)) + "/task/" +
                           std::to_string(std::stoi(shell)) + "/children");
    int pid = 0;
    children >> pid;
    return pid;
  }
};

struct ShowcaseRun {
  std::string term = "tmux-256color";  // unset when empty
  std::string lang = "C.UTF-8";
  std::string editor;  // KIT_SHOWCASE_EDITOR
  std::string args;
  std::string charset;  // KORVEX_CHARSET; unset when empty
};

// The pane's command: kit_showcase in a clean locale, then a line that tells how it ended and
// whether it left the terminal's modes as it found them, then a shell that waits.
std::string PaneCommand(const ShowcaseRun& run) {
  std::string env = "env -u LC_ALL -u LC_CTYPE -u LANGUAGE";
  if (run.term.empty()) env += " -u TERM";
  env += " LANG=" + ShellQuote(run.lang);
  if (!run.term.empty()) env += " TERM=" + ShellQuote(run.term);
  env += " ASAN_OPTIONS=detect_leaks=0";  // ncursesw keeps a little memory to the end
  if (!run.editor.empty()) env += " KIT_SHOWCASE_EDITOR=" + ShellQuote(run.editor);
  env = run.charset.empty() ? "env -u KORVEX_CHARSET " + env.substr(4)
                            : env + " KORVEX_CHARSET=" + ShellQuote(run.charset);
  return "before=$(stty -g); " + env + " " + ShellQuote(KORVEX_BINARY_DIR "/kit_showcase") + " " +
         run.args +
         "; rc=$?; if [ \"$(stty -g)\" = \"$before\" ]; then t=same; else t=changed; fi; "
         "echo \"[exit $rc tty $t]\"; sleep 600";
}

// What kit_showcase draws where (see its header comment).
constexpr int kWinColumn = 5, kWinRow = 3, kWinWidth = 52, kWinHeight = 11;
constexpr int kHelpColumn = 59, kHelpRow = 4;
constexpr int kSampleColumn = 14;
constexpr std::uint8_t kStatusAttr = 0x70, kHelpAttr = 0x30;

// DOS colour number -> ANSI colour number: DOS is IRGB, ANSI BGR.
constexpr int kAnsiOfDos[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

struct Expected {
  int fg, bg;
  bool bold, blink;
};
// 16 colours: bright foregrounds are colours of their own; 8 colours: bright becomes bold.
Expected ExpectedFor(std::uint8_t attr, bool sixteen) {
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  if (sixteen) return {kAnsiOfDos[fg], kAnsiOfDos[bg], false, (attr & 0x80) != 0};
  return {kAnsiOfDos[fg & 7], kAnsiOfDos[bg], fg >= 8, (attr & 0x80) != 0};
}

const ShownCell* CellAt(const Grid& g, int column, int row) {
  if (row < 1 || row > static_cast<int>(g.size())) return nullptr;
  const auto& line = g[static_cast<std::size_t>(row - 1)];
  if (column < 1 || column > static_cast<int>(line.size())) return nullptr;
  return &line[static_cast<std::size_t>(column - 1)];
}

// One cell: its glyph (that of a code page 437 byte) and colours.
::testing::AssertionResult Shows(const Grid& g, int column, int row, std::uint8_t cp437,
                                 std::uint8_t attr, bool sixteen) {
  const ShownCell* c = CellAt(g, column, row);
  if (c == nullptr) return ::testing::AssertionFailure() << "no cell at " << column << "," << row;
  const Expected e = ExpectedFor(attr, sixteen);
  const char32_t glyph = platform::Cp437Glyph(cp437);
  if (c->ch != glyph || c->fg != e.fg || c->bg != e.bg || c->bold != e.bold ||
      c->blink != e.blink || c->reverse) {
    return ::testing::AssertionFailure()
           << "at " << column << "," << row << " (cp437 " << int{cp437} << ", attr " << int{attr}
           << "): shows U+" << std::hex << static_cast<unsigned>(c->ch) << std::dec << " fg "
           << c->fg << " bg " << c->bg << " bold " << c->bold << " blink " << c->blink
           << "; wanted U+" << std::hex << static_cast<unsigned>(glyph) << std::dec << " fg "
           << e.fg << " bg " << e.bg << " bold " << e.bold << " blink " << e.blink;
  }
  return ::testing::AssertionSuccess();
}

struct ShowcaseColours {
  std::uint8_t frame, text, title, backdrop;
  std::string Args() const {
    return "--frame=" + std::to_string(frame) + " --text=" + std::to_string(text) +
           " --title=" + std::to_string(title) + " --backdrop=" + std::to_string(backdrop);
  }
};

void ExpectShowcaseScreen(const Grid& g, const ShowcaseColours& c, bool sixteen) {
  const int right = kWinColumn + kWinWidth - 1, bottom = kWinRow + kWinHeight - 1;
  for (int col = 1; col <= 80; ++col) {
    EXPECT_TRUE(Shows(g, col, 1, 178, c.backdrop, sixteen)) << "backdrop, top row";
    EXPECT_TRUE(Shows(g, col, 24, 178, c.backdrop, sixteen)) << "backdrop, row 24";
  }
  EXPECT_TRUE(Shows(g, kWinColumn, kWinRow, 201, c.frame, sixteen));
  EXPECT_TRUE(Shows(g, right, kWinRow, 187, c.frame, sixteen));
  EXPECT_TRUE(Shows(g, kWinColumn, bottom, 200, c.frame, sixteen));
  EXPECT_TRUE(Shows(g, right, bottom, 188, c.frame, sixteen));
  for (int row = kWinRow + 1; row < bottom; ++row) {
    EXPECT_TRUE(Shows(g, kWinColumn, row, 186, c.frame, sixteen));
    EXPECT_TRUE(Shows(g, right, row, 186, c.frame, sixteen));
  }
  for (int col = kWinColumn + 1; col < kWinColumn + 10; ++col) {
    EXPECT_TRUE(Shows(g, col, kWinRow, 205, c.frame, sixteen)) << "top border";
    EXPECT_TRUE(Shows(g, col, bottom, 205, c.frame, sixteen)) << "bottom border";
  }
  const std::string title = " Kit Showcase ";
  const int title_col = kWinColumn + (kWinWidth - static_cast<int>(title.size())) / 2;
  for (std::size_t i = 0; i < title.size(); ++i) {
    EXPECT_TRUE(Shows(g, title_col + static_cast<int>(i), kWinRow,
                      static_cast<std::uint8_t>(title[i]), c.title, sixteen));
  }
  for (int i = 0; i < 30; ++i) {
    EXPECT_TRUE(Shows(g, kSampleColumn + i, 5, 205, c.text, sixteen)) << "the line of 205s";
  }
  // Control codes as their glyphs: a raw one would move the cursor and shift the rest.
  for (int code = 1; code < 0x20; ++code) {
    EXPECT_TRUE(
        Shows(g, kSampleColumn + code - 1, 6, static_cast<std::uint8_t>(code), c.text, sixteen));
  }
  EXPECT_TRUE(Shows(g, kSampleColumn + 31, 6, 0x7F, c.text, sixteen));
  for (int i = 0; i < 32; ++i) {
    EXPECT_TRUE(
        Shows(g, kSampleColumn + i, 7, static_cast<std::uint8_t>(0x80 + i), c.text, sixteen));
  }
  EXPECT_TRUE(Shows(g, kWinColumn + 1, kWinRow + 1, ' ', c.text, sixteen)) << "interior";
  EXPECT_TRUE(Shows(g, kHelpColumn, kHelpRow, 218, kHelpAttr, sixteen)) << "help box";
  EXPECT_TRUE(Shows(g, kHelpColumn + 2, kHelpRow + 1, 'F', kHelpAttr, sixteen)) << "help box";
  EXPECT_TRUE(Shows(g, 1, 25, ' ', kStatusAttr, sixteen)) << "status line";
  EXPECT_TRUE(Shows(g, 80, 25, ' ', kStatusAttr, sixteen)) << "status line's last cell";
}

#define SKIP_WITHOUT_TMUX() \
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed"

struct ScreenCase {
  const char* name;
  std::string term, lang, charset;
  int columns, rows;
  bool sixteen;
  ShowcaseColours colours;
};

// The name CTest lists and a failure shows, instead of the case's bytes.
void PrintTo(const ScreenCase& sc, std::ostream* os) {
  *os << sc.name << ": " << sc.term << ' ' << sc.lang << ' ' << sc.columns << 'x' << sc.rows;
}

class KitTmuxScreenTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(KitTmuxScreenTest, ShowsGlyphsAndColoursThenRestoresTheTerminal) {
  SKIP_WITHOUT_TMUX();
  const ScreenCase& sc = GetParam();
  TmuxSession tmux(sc.columns, sc.rows,
                   PaneCommand({sc.term, sc.lang, "", sc.colours.Args(), sc.charset}));
  ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
  const Grid g = tmux.Cells();
  ExpectShowcaseScreen(g, sc.colours, sc.sixteen);
  // A larger terminal shows the screen at its top left and nothing beside or below it.
  for (int row = 1; row <= sc.rows; ++row) {
    for (int col = (row <= 25 ? 81 : 1); col <= sc.columns; ++col) {
      const ShownCell* cell = CellAt(g, col, row);
      ASSERT_NE(cell, nullptr) << col << "," << row;
      EXPECT_EQ(cell->ch, U' ') << "outside the screen at " << col << "," << row;
    }
  }
  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitForText("[exit 0 tty same]")) << tmux.Text();
  EXPECT_EQ(tmux.Tmux("display-message -p '#{alternate_on} #{cursor_flag}'"), "0 1\n")
      << "left the alternate screen, cursor shown";
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, KitTmuxScreenTest,
    ::testing::Values(
        // Light red frame on blue: with red and blue the wrong way round it is light blue on red.
        ScreenCase{
            "tmux_256", "tmux-256color", "C.UTF-8", "", 80, 25, true, {0x1C, 0x1E, 0x4B, 0x09}},
        ScreenCase{
            "screen_8_colours", "screen", "C.UTF-8", "", 80, 25, false, {0x1C, 0x1E, 0x4B, 0x09}},
        ScreenCase{
            "ansi_8_colours", "ansi", "C.UTF-8", "", 80, 25, false, {0x1C, 0x1E, 0x4B, 0x09}},
        // UTF-8 asked for under the C locale: the glyphs still come, through ncursesw.
        ScreenCase{
            "c_locale_utf8", "tmux-256color", "C", "utf8", 80, 25, true, {0x2E, 0x6F, 0x5A, 0x0C}},
        ScreenCase{"larger_terminal",
                   "tmux-256color",
                   "C.UTF-8",
                   "",
                   100,
                   30,
                   true,
                   {0x34, 0x3F, 0x71, 0x71}}),
    [](const ::testing::TestParamInfo<ScreenCase>& param) { return param.param.name; });

TEST(KitTmuxTest, DecodesKeysAndClicks) {
  SKIP_WITHOUT_TMUX();
  TmuxSession tmux(80, 25, PaneCommand({}));
  ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
  struct Row {
    std::string send, name;
  } rows[] = {
      {"F1", "F1"},
      {"F2", "F2"},
      {"F3", "F3"},
      {"F4", "F4"},
      {"F5", "F5"},
      {"F6", "F6"},
      {"F7", "F7"},
      {"F8", "F8"},
      {"F9", "F9"},
      {"F10", "F10"},
      {"Up", "Up"},
      {"Down", "Down"},
      {"Left", "Left"},
      {"Right", "Right"},
      {"Home", "Home"},
      {"End", "End"},
      {"PPage", "PgUp"},
      {"NPage", "PgDn"},
      {"IC", "Insert"},
      {"DC", "Delete"},
      {"Enter", "Enter"},
      {"Tab", "Tab"},
      {"BTab", "Shift-Tab"},
      {"Space", "Space"},
      {"BSpace", "Backspace"},
      {"C-c", "Ctrl-C"},
      {"C-z", "Ctrl-Z"},
      {"x", "Char x"},
      // Alt with a letter or digit comes as Escape and the character.
      {"M-e", "Alt+e"},
      {"M-E", "Alt+e"},
      {"M-7", "Alt+7"},
      // Typed non-ASCII comes back as its code page 437 byte; the euro sign has none.
      {"-l " + ShellQuote("\u20ac\u00e4"), "Char 0x84"},
      // X10 mouse reports: a right press at 20,8, its release (no event); then a left press
      // and release at 10,7 in one piece, as a fast click over a slow link arrives.
      {"-H 1b 5b 4d 22 34 28", "Right click at 20,8"},
      {"-H 1b 5b 4d 23 34 28", "Right click at 20,8"},
      {"-H 1b 5b 4d 20 2a 27 1b 5b 4d 23 2a 27", "Left click at 10,7"},
      {"-H 1b 5b 4d 22 2a 28 1b 5b 4d 23 2a 28", "Right click at 10,8"},
  };
  for (const Row& r : rows) {
    tmux.Keys(r.send);
    EXPECT_TRUE(tmux.WaitFor([&] { return tmux.Row(25) == " Last key: " + r.name; }))
        << "sent " << r.send << ", status line: '" << tmux.Row(25) << "'";
  }
  // The typed character is drawn back as its glyph.
  const Grid after = tmux.Cells();
  const ShownCell* typed = CellAt(after, kSampleColumn, 9);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->ch, U'\u00e4');
}

// Each terminal type's keys as its own description spells them (tmux's key names send tmux's
// spelling whatever the type): every key the description has comes as ours.
TEST(KitTmuxTest, KeysComeInEveryTerminalTypesOwnSpelling) {
  SKIP_WITHOUT_TMUX();
  const struct {
    const char* capability;
    const char* name;
  } keys[] = {
      {"kf1", "F1"},         {"kf2", "F2"},      {"kf3", "F3"},       {"kf4", "F4"},
      {"kf5", "F5"},         {"kf6", "F6"},      {"kf7", "F7"},       {"kf8", "F8"},
      {"kf9", "F9"},         {"kf10", "F10"},    {"kcuu1", "Up"},     {"kcud1", "Down"},
      {"kcub1", "Left"},     {"kcuf1", "Right"}, {"khome", "Home"},   {"kend", "End"},
      {"kpp", "PgUp"},       {"knp", "PgDn"},    {"kich1", "Insert"}, {"kdch1", "Delete"},
      {"kbs", "Backspace"},  {"kent", "Enter"},  {"kfnd", "Home"},    {"kslt", "End"},
      {"kcbt", "Shift-Tab"},
  };
  for (const char* term : {"xterm", "xterm-256color", "screen", "screen-256color", "vt100", "vt220",
                           "linux", "ansi"}) {
    int status = 0;
    fixtures::ShellOutput("infocmp " + ShellQuote(term) + " >/dev/null 2>&1", &status);
    if (status != 0) {
      ADD_FAILURE() << term << ": no terminal description here";
      continue;
    }
    ShowcaseRun run;
    run.term = term;
    TmuxSession tmux(80, 25, PaneCommand(run));
    ASSERT_TRUE(tmux.WaitForText("Last key: none")) << term << ": " << tmux.Text();
    for (const auto& k : keys) {
      // The bytes of the capability, as send-keys -H takes them; none when the type lacks it.
      const std::string hex = fixtures::ShellOutput("tput -T" + ShellQuote(term) + " " +
                                                    k.capability + " 2>/dev/null | od -An -tx1");
      if (hex.find_first_not_of(" \n") == std::string::npos) continue;
      // A character between keys, so that two keys of one name are each seen to come.
      tmux.Keys("z");
      ASSERT_TRUE(tmux.WaitFor([&] { return tmux.Row(25) == " Last key: Char z"; })) << term;
      std::string args = "-H";
      for (char c : hex) args += c == '\n' ? ' ' : c;
      tmux.Keys(args);
      EXPECT_TRUE(tmux.WaitFor([&] { return tmux.Row(25) == std::string(" Last key: ") + k.name; }))
          << term << ": " << k.capability << " (" << args << "), status line '" << tmux.Row(25)
          << "'";
    }
    tmux.Keys("q");
    EXPECT_TRUE(tmux.WaitForText("[exit 0 tty same]")) << term << ": " << tmux.Text();
  }
}

// A typed byte that is no character of the locale (a Latin-1 keyboard, an 8-bit meta key, a
// paste) is dropped, and the keys after it still come.
TEST(KitTmuxTest, BytesThatAreNoCharacterOfTheLocaleLoseNoLaterKey) {
  SKIP_WITHOUT_TMUX();
  struct Row {
    std::string send, name;
  };
  const struct {
    const char* lang;
    std::vector<Row> rows;
  } cases[] = {
      {"C.UTF-8",
       {
           {"-H e9 78", "Char x"},            // a lead byte that an ASCII byte cuts short
           {"-H 80 79", "Char y"},            // a lone continuation byte
           {"-H c3", "Char y"},               // half a character: nothing yet
           {"-H a4", "Char 0x84"},            // the other half, in a read of its own
           {"-H ff 31", "Char 1"},            // a byte UTF-8 never uses
           {"-H e9 c3 a4", "Char 0x84"},      // a cut-short lead, then a whole character
           {"-H e9 \\; send-keys F2", "F2"},  // a named key cuts a character short too
       }},
      {"C",
       {
           {"-H c3 a4 78", "Char x"},  // UTF-8 typed under the C locale
           {"-H e9 79", "Char y"},
       }},
  };
  for (const auto& c : cases) {
    ShowcaseRun run;
    run.lang = c.lang;
    TmuxSession tmux(80, 25, PaneCommand(run));
    ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
    for (const Row& r : c.rows) {
      tmux.Keys(r.send);
      EXPECT_TRUE(tmux.WaitFor([&] { return tmux.Row(25) == " Last key: " + r.name; }))
          << c.lang << ": sent " << r.send << ", status line: '" << tmux.Row(25) << "'";
    }
    tmux.Keys("-H e9 1b");
    EXPECT_TRUE(tmux.WaitForText("[exit 0 tty same]")) << c.lang << ": Escape after a stray byte";
  }
}

// A key whose sequence the terminal's description lacks is no key of ours: it must not read as
// Escape (which ends a menu at once) followed by typing.
TEST(KitTmuxTest, AnUnknownKeySequenceIsDroppedWhole) {
  SKIP_WITHOUT_TMUX();
  struct Row {
    std::string term, send, after, name;
  } rows[] = {
      {"tmux-256color", "-H 1b 5b 39 39 7e", "x", "Char x"},  // ESC [ 99 ~
      // Ctrl-Up, which the screen description does not name.
      {"screen", "-H 1b 5b 31 3b 35 41", "y", "Char y"},
      {"tmux-256color", "-H 1b 4f 7a", "z", "Char z"},  // a single shift with an unknown final
      // Longer than any key: dropped whole too, up to its final byte.
      {"tmux-256color",
       "-H 1b 5b " +
           [] {
             std::string digits;
             for (int i = 0; i < 40; ++i) digits += "31 ";
             return digits;
           }() +
           "7e",
       "w", "Char w"},
  };
  for (const Row& r : rows) {
    ShowcaseRun run;
    run.term = r.term;
    TmuxSession tmux(80, 25, PaneCommand(run));
    ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
    tmux.Keys(r.send);
    // Nothing of it comes: no Escape (which quits), no typing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(tmux.Row(25), " Last key: none") << r.term << ": sent " << r.send;
    tmux.Keys(r.after);
    EXPECT_TRUE(tmux.WaitFor([&] { return tmux.Row(25) == " Last key: " + r.name; }))
        << r.term << ": sent " << r.send << ", then " << r.after << ": '" << tmux.Row(25) << "'";
    // Known keys and a lone Escape are still themselves.
    tmux.Keys("F5");
    EXPECT_TRUE(tmux.WaitForText("Last key: F5")) << r.term << ": " << tmux.Text();
    tmux.Keys("Escape");
    EXPECT_TRUE(tmux.WaitForText("[exit 0 tty same]")) << r.term << ": " << tmux.Text();
  }
}

TEST(KitTmuxTest, CtrlZIsAKeyUnderTermLinux) {
  SKIP_WITHOUT_TMUX();
  ShowcaseRun run;
  run.term = "linux";
  TmuxSession tmux(80, 25, PaneCommand(run));
  ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
  tmux.Keys("C-z");
  EXPECT_TRUE(tmux.WaitForText("Last key: Ctrl-Z")) << tmux.Text();
  tmux.Keys("C-c");
  EXPECT_TRUE(tmux.WaitForText("Last key: Ctrl-C")) << tmux.Text();
}

TEST(KitTmuxTest, EscapeIsInstantAndASplitFunctionKeyStillJoins) {
  SKIP_WITHOUT_TMUX();
  TmuxSession tmux(80, 25, PaneCommand({}));
  ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
  // F5 as ESC, a pause well inside the escape delay, then the rest (as over a slow ssh link).
  tmux.Tmux("send-keys -H 1b \\; run-shell 'sleep 0.005' \\; send-keys -l '[15~'");
  EXPECT_TRUE(tmux.WaitForText("Last key: F5")) << tmux.Text();
  // The same pieces far apart are an Escape: the showcase quits, which shows the pause above
  // really split the key.
  const auto start = Clock::now();
  tmux.Tmux("send-keys -H 1b \\; run-shell 'sleep 0.3' \\; send-keys -l '[15~'");
  ASSERT_TRUE(tmux.WaitForText("[exit 0 tty same]")) << tmux.Text();
  // The escape delay of curses is a second by default; ours keeps Escape instant.
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_LT(waited.count(), 300 + 600) << "Escape took " << waited.count() << " ms";
}

TEST(KitTmuxTest, TheEscapeDelayIsTheOneTheTerminalIsOpenedWith) {
  // The pieces that read as Escape and a quit under the default delay (above) join into F5
  // when the terminal waits two seconds for the rest of a sequence.
  SKIP_WITHOUT_TMUX();
  ShowcaseRun run;
  run.args = "--escape-delay=2000";
  TmuxSession tmux(80, 25, PaneCommand(run));
  ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
  tmux.Tmux("send-keys -H 1b \\; run-shell 'sleep 0.3' \\; send-keys -l '[15~'");
  EXPECT_TRUE(tmux.WaitForText("Last key: F5")) << tmux.Text();
  tmux.Type("q");
  EXPECT_TRUE(tmux.WaitForText("[exit 0 tty same]")) << tmux.Text();
}

// Only a letter or digit joins an Escape into an Alt key: Escape and a punctuation mark are an
// Escape still, which ends the showcase.
TEST(KitTmuxTest, EscapeWithAnythingButALetterOrDigitIsStillEscape) {
  SKIP_WITHOUT_TMUX();
  TmuxSession tmux(80, 25, PaneCommand({}));
  ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
  tmux.Keys("M-e");
  ASSERT_TRUE(tmux.WaitForText("Last key: Alt+e")) << tmux.Text();
  tmux.Keys("-H 1b 3b");  // Alt+;
  EXPECT_TRUE(tmux.WaitForText("[exit 0 tty same]")) << tmux.Text();
}

TEST(KitTmuxTest, EscapeAloneQuitsAtOnce) {
  SKIP_WITHOUT_TMUX();
  TmuxSession tmux(80, 25, PaneCommand({}));
  ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
  const auto start = Clock::now();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForText("[exit 0 tty same]")) << tmux.Text();
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_LT(waited.count(), 600) << "Escape took " << waited.count() << " ms";
}

// A terminal another program left non-blocking has nothing typed yet, which is no end of
// input: the screen waits for keys as on any other terminal.
TEST(KitTmuxTest, ATerminalLeftNonBlockingStillWaitsForKeys) {
  SKIP_WITHOUT_TMUX();
  int status = 0;
  fixtures::ShellOutput("command -v perl >/dev/null 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "perl, which sets the terminal non-blocking here, is missing";
  TmuxSession tmux(80, 25,
                   "perl -e 'use Fcntl; fcntl(STDIN, F_SETFL, fcntl(STDIN, F_GETFL, 0) | "
                   "O_NONBLOCK) or die' && " +
                       PaneCommand({}));
  ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(tmux.Text().find("[exit"), std::string::npos) << tmux.Text();
  tmux.Keys("F2");
  EXPECT_TRUE(tmux.WaitForText("Last key: F2")) << tmux.Text();
  tmux.Keys("M-e");
  EXPECT_TRUE(tmux.WaitForText("Last key: Alt+e")) << tmux.Text();
  tmux.Keys("q");
  EXPECT_TRUE(tmux.WaitForText("[exit 0 tty same]")) << tmux.Text();
  // The shell's terminal is handed back as it was found, non-blocking.
  std::string shell = tmux.Tmux("display-message -p '#{pane_pid}'");
  while (!shell.empty() && shell.back() == '\n') shell.pop_back();
  std::ifstream info("/proc/" + shell + "/fdinfo/0");
  std::string field, flags;
  while (info >> field && field != "flags:") {
  }
  info >> flags;
  ASSERT_FALSE(flags.empty());
  EXPECT_NE(std::stoul(flags, nullptr, 8) & O_NONBLOCK, 0u) << flags;
}

TEST(KitTmuxTest, TooSmallTerminalGetsAMessage) {
  SKIP_WITHOUT_TMUX();
  TmuxSession tmux(60, 20, PaneCommand({}));
  ASSERT_TRUE(tmux.WaitForText("[exit 1 tty same]")) << tmux.Text();
  const std::string text = tmux.Tmux("capture-pane -p -J");
  EXPECT_NE(text.find("This terminal is 60x20; the screen needs at least 80 columns and 25"),
            std::string::npos)
      << text;
}

// Whatever the terminal type, the end leaves the shell a clean line: nothing of the
// description's own notation (the padding of a slow terminal, say) is sent as text.
TEST(KitTmuxTest, EveryTerminalTypeEndsWithACleanLine) {
  SKIP_WITHOUT_TMUX();
  for (const char* term : {"xterm", "xterm-256color", "screen", "screen-256color", "tmux-256color",
                           "vt100", "vt220", "linux", "ansi"}) {
    ShowcaseRun run;
    run.term = term;
    TmuxSession tmux(80, 25, PaneCommand(run));
    ASSERT_TRUE(tmux.WaitForText("Last key: none")) << term << ": " << tmux.Text();
    tmux.Keys("q");
    ASSERT_TRUE(tmux.WaitForText("[exit 0 tty same]")) << term << ": " << tmux.Text();
    const std::string text = tmux.Text();
    const std::size_t end = text.find("[exit 0 tty same]");
    const std::size_t line = text.rfind('\n', end) + 1;  // 0 when on the first line
    EXPECT_EQ(line, end) << term << ": the line holds more: "
                         << text.substr(line, text.find('\n', end) - line);
    EXPECT_EQ(text.find("$<"), std::string::npos) << term << ": padding sent as text\n" << text;
    EXPECT_EQ(tmux.Tmux("display-message -p '#{cursor_flag}'"), "1\n") << term;
  }
}

// A terminal the screen cannot be drawn on is refused with a message before anything is drawn:
// one without cursor addressing, a type without a description, no type at all.
TEST(KitTmuxTest, ATerminalThatCannotShowTheScreenIsRefused) {
  SKIP_WITHOUT_TMUX();
  const struct {
    const char* term;
    const char* says;
  } rows[] = {
      {"dumb", "kit_showcase: The terminal type 'dumb' is unknown or cannot show a screen."},
      {"no-such-terminal",
       "kit_showcase: The terminal type 'no-such-terminal' is unknown or cannot show a screen."},
      {"", "is unknown or cannot show a screen."},
  };
  for (const auto& r : rows) {
    ShowcaseRun run;
    run.term = r.term;
    TmuxSession tmux(80, 25, PaneCommand(run));
    ASSERT_TRUE(tmux.WaitForText("[exit 1 tty same]")) << r.term << ": " << tmux.Text();
    const std::string text = tmux.Tmux("capture-pane -p -J");
    EXPECT_NE(text.find(r.says), std::string::npos) << r.term << ":\n" << text;
    EXPECT_EQ(text.find("Last key"), std::string::npos) << r.term << ": drew the screen\n" << text;
    EXPECT_EQ(text.find("\u2593"), std::string::npos) << r.term << ": drew the screen\n" << text;
  }
}

TEST(KitTmuxTest, ShrinkingShowsAMessageAndGrowingRedraws) {
  SKIP_WITHOUT_TMUX();
  const ShowcaseColours colours{0x1C, 0x1E, 0x4B, 0x09};
  TmuxSession tmux(80, 25, PaneCommand({"tmux-256color", "C.UTF-8", "", colours.Args(), ""}));
  ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
  tmux.Tmux("resize-window -x 70 -y 20");
  ASSERT_TRUE(tmux.WaitForText("This terminal is 70x20")) << tmux.Text();
  tmux.Keys("F3");  // dropped while the screen cannot be shown
  tmux.Tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
  ExpectShowcaseScreen(tmux.Cells(), colours, true);
}

TEST(KitTmuxTest, EditorRunHandsOverTheTerminalAndTheScreenComesBack) {
  SKIP_WITHOUT_TMUX();
  const ShowcaseColours colours{0x1C, 0x1E, 0x4B, 0x09};
  ShowcaseRun run{"tmux-256color", "C.UTF-8", "printf 'EDITOR SCREEN\\n'; stty -a; read answer",
                  colours.Args(), ""};
  TmuxSession tmux(80, 25, PaneCommand(run));
  ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
  tmux.Keys("E");
  ASSERT_TRUE(tmux.WaitForText("EDITOR SCREEN")) << tmux.Text();
  // The editor gets a normal terminal: the normal screen, line editing and echo.
  const std::string during = tmux.Text();
  EXPECT_EQ(during.find("\u2593"), std::string::npos) << "the backdrop is still shown";
  EXPECT_NE(during.find(" icanon"), std::string::npos) << during;
  EXPECT_NE(during.find(" echo "), std::string::npos) << during;
  EXPECT_EQ(tmux.Tmux("display-message -p '#{alternate_on}'"), "0\n");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Editor exit 0")) << tmux.Text();
  ExpectShowcaseScreen(tmux.Cells(), colours, true);
  // Keys are decoded again, and the end still restores the terminal.
  tmux.Keys("F2");
  EXPECT_TRUE(tmux.WaitForText("Last key: F2")) << tmux.Text();
  tmux.Keys("q");
  EXPECT_TRUE(tmux.WaitForText("[exit 0 tty same]")) << tmux.Text();
}

TEST(KitTmuxTest, SignalsRestoreTheTerminal) {
  SKIP_WITHOUT_TMUX();
  const struct {
    int sig;
    const char* name;
  } rows[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  for (const auto& r : rows) {
    TmuxSession tmux(80, 25, PaneCommand({}));
    ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
    const pid_t pid = tmux.ShowcasePid();
    ASSERT_GT(pid, 1) << r.name;
    ASSERT_EQ(kill(pid, r.sig), 0) << r.name;
    // The process still dies of the signal, and the shell finds its terminal as it was.
    EXPECT_TRUE(tmux.WaitForText("[exit " + std::to_string(128 + r.sig) + " tty same]"))
        << r.name << ": " << tmux.Text();
    EXPECT_EQ(tmux.Tmux("display-message -p '#{alternate_on} #{cursor_flag}'"), "0 1\n") << r.name;
  }
}

// A signal while the editor has the terminal: what the editor printed stays where it is, and
// what comes after the end comes under it, not over it.
TEST(KitTmuxTest, ASignalWhileTheEditorRunsLeavesItsScreenAsItIs) {
  SKIP_WITHOUT_TMUX();
  for (const char* term : {"tmux-256color", "xterm", "linux"}) {
    ShowcaseRun run;
    run.term = term;
    run.editor = "printf 'EDITOR LINE 1\\nEDITOR LINE 2\\nEDITOR LINE 3\\n'; sleep 2";
    TmuxSession tmux(80, 25, PaneCommand(run));
    ASSERT_TRUE(tmux.WaitForText("Last key: none")) << term << ": " << tmux.Text();
    const pid_t pid = tmux.ShowcasePid();
    ASSERT_GT(pid, 1) << term;
    tmux.Keys("E");
    ASSERT_TRUE(tmux.WaitForText("EDITOR LINE 3")) << term << ": " << tmux.Text();
    ASSERT_EQ(kill(pid, SIGTERM), 0) << term;
    ASSERT_TRUE(tmux.WaitForText("[exit 143 tty same]")) << term << ": " << tmux.Text();
    // Without an alternate screen the editor wrote under the screen, which scrolled up.
    const auto row_of = [&](const std::string& text) {
      for (int row = 1; row <= 25; ++row) {
        if (tmux.Row(row).find(text) != std::string::npos) return row;
      }
      return 0;
    };
    const int first = row_of("EDITOR LINE 3") - 2;
    ASSERT_GT(first, 0) << term << "\n" << tmux.Text();
    for (int line = 1; line <= 3; ++line) {
      EXPECT_EQ(tmux.Row(first + line - 1), "EDITOR LINE " + std::to_string(line)) << term << "\n"
                                                                                   << tmux.Text();
    }
    // The shell's word on the signal may come first; the end's line comes under the editor's.
    const int end = row_of("[exit 143 tty same]");
    EXPECT_GT(end, first + 2) << term << "\n" << tmux.Text();
    EXPECT_EQ(tmux.Row(end), "[exit 143 tty same]") << term << "\n" << tmux.Text();
  }
}

// Under a locale that is not UTF-8, and no KORVEX_CHARSET, the screen keeps to ASCII: frames in
// the terminal's line-drawing set, everything else its nearest ASCII character.
TEST(KitTmuxTest, AsciiIsTheChoiceUnderTheCLocale) {
  SKIP_WITHOUT_TMUX();
  for (const char* charset : {"", "ascii"}) {
    ShowcaseRun run;
    run.lang = "C";
    run.charset = charset;
    TmuxSession tmux(80, 25, PaneCommand(run));
    ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
    const Grid g = tmux.Cells();
    const std::string why = std::string("KORVEX_CHARSET=") + charset;
    const int right = kWinColumn + kWinWidth - 1, bottom = kWinRow + kWinHeight - 1;
    const struct {
      int column, row;
      char32_t ch;
      bool line_drawing;
      const char* what;
    } rows[] = {
        {kWinColumn, kWinRow, U'l', true, "top left corner"},
        {right, kWinRow, U'k', true, "top right corner"},
        {kWinColumn, bottom, U'm', true, "bottom left corner"},
        {right, bottom, U'j', true, "bottom right corner"},
        {kWinColumn + 1, kWinRow, U'q', true, "double top border"},
        {kWinColumn, kWinRow + 1, U'x', true, "double side"},
        {kHelpColumn, kHelpRow, U'l', true, "single corner"},
        {kSampleColumn, 5, U'q', true, "the line of 205s"},
        {1, 1, U'#', false, "the backdrop's dark shade"},
        {kSampleColumn + 0x10 - 1, 6, U'>', false, "0x10, the right triangle"},
        {kSampleColumn + 0x18 - 1, 6, U'^', false, "0x18, the up arrow"},
        {kSampleColumn + 2, 7, U'e', false, "0x82, e acute"},
        {kSampleColumn, 8, U'.', false, "0xB0, light shade"},
        {kSampleColumn + 3, 8, U'#', false, "0xDB, full block"},
    };
    for (const auto& r : rows) {
      const ShownCell* c = CellAt(g, r.column, r.row);
      ASSERT_NE(c, nullptr) << why << ": " << r.what;
      EXPECT_EQ(c->ch, r.ch) << why << ": " << r.what;
      EXPECT_EQ(c->line_drawing, r.line_drawing) << why << ": " << r.what;
    }
    // Nothing but ASCII reached the terminal.
    for (const char32_t ch : [&] {
           std::u32string all;
           for (const auto& line : g)
             for (const ShownCell& c : line) all += c.ch;
           return all;
         }()) {
      ASSERT_LT(ch, 0x80u) << why;
    }
    tmux.Keys("q");
    EXPECT_TRUE(tmux.WaitForText("[exit 0 tty same]")) << why << ": " << tmux.Text();
  }
}

// KORVEX_CHARSET=cp437 sends the screen's bytes as they are, even behind a UTF-8 locale; tmux
// cannot show them, so the test reads what the pane was sent.
TEST(KitTmuxTest, Cp437SendsTheScreensBytesRaw) {
  SKIP_WITHOUT_TMUX();
  char dir_template[] = "/tmp/korvex-cp437-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string sent = dir + "/sent", go = dir + "/go";
  ShowcaseRun run;
  run.charset = "cp437";
  // The program starts only once everything the pane is sent is being recorded.
  TmuxSession tmux(
      80, 25, "while [ ! -e " + ShellQuote(go) + " ]; do sleep 0.02; done; " + PaneCommand(run));
  tmux.Tmux("pipe-pane -o " + ShellQuote("cat >> " + ShellQuote(sent)));
  { std::ofstream(go).put('\n'); }
  ASSERT_TRUE(tmux.WaitForText("Last key: none")) << tmux.Text();
  std::string bytes;
  ASSERT_TRUE(tmux.WaitFor([&] {
    std::ifstream in(sent, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return bytes.find("Last key: none") != std::string::npos;
  }));
  EXPECT_NE(bytes.find(std::string(30, '\xCD')), std::string::npos) << "the line of 205s";
  std::string high;
  for (int c = 0x80; c < 0xA0; ++c) high += static_cast<char>(c);
  EXPECT_NE(bytes.find(high), std::string::npos) << "0x80-0x9F as themselves";
  EXPECT_NE(bytes.find("\xB0\xB1\xB2\xDB\xDC\xDF\xDD\xDE"), std::string::npos) << "the blocks";
  EXPECT_NE(bytes.find("\xC9"), std::string::npos) << "a double corner";
  EXPECT_EQ(bytes.find("\xE2\x95"), std::string::npos) << "no UTF-8 box drawing";
  EXPECT_NE(bytes.find("oo******oomfdd*><|!PS-|^v><L-^v^"), std::string::npos)
      << "control codes as ASCII, never sent raw";
  // What such a terminal types is code page 437 too: 0x82 is e acute, whatever the locale.
  tmux.Keys("-H 82");
  EXPECT_TRUE(tmux.WaitForText("Last key: Char 0x82")) << tmux.Text();
  tmux.Keys("F2");
  EXPECT_TRUE(tmux.WaitForText("Last key: F2")) << "named keys still decoded: " << tmux.Text();
  tmux.Keys("q");
  EXPECT_TRUE(tmux.WaitForText("[exit 0 tty same]")) << tmux.Text();
  std::filesystem::remove_all(dir);
}

}  // namespace
