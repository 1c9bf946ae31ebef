#include "textui/ncurses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

// ncursesw needs the wide-character declarations.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include "platform/cp437.h"
#include "textui/glyph_map.h"
#include "textui/terminal_guard.h"
#include "textui/typed_bytes.h"

namespace textui {
namespace {

bool g_open = false;
SCREEN* g_screen = nullptr;
// Curses attributes and pair by role and DOS attribute.
constexpr std::size_t kRoles = static_cast<std::size_t>(Emphasis::field) + 1;
std::array<std::array<attr_t, 256>, kRoles> g_attrs{};
std::array<short, 256> g_pairs{};
// Curses' own stop handler while the terminal is handed back (SIG_DFL in its place then).
struct sigaction g_curses_stop {};
bool g_stop_handed_back = false;

bool CodesetIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The character set to draw in, and the character type that lets ncursesw draw it. Only the
// character type changes: numbers and messages keep the user's locale.
Charset ChooseCharacterType() {
  std::setlocale(LC_CTYPE, "");
  const bool utf8_locale = CodesetIsUtf8();
  const Charset charset = ChooseCharset(std::getenv("KORVEX_CHARSET"), utf8_locale);
  switch (charset) {
    case Charset::utf8:
      // Without a UTF-8 character type ncursesw blanks every glyph outside ASCII.
      if (utf8_locale) return charset;
      for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name) != nullptr && CodesetIsUtf8()) return charset;
      }
      std::setlocale(LC_CTYPE, "");
      return Charset::ascii;
    case Charset::cp437:
      // A single-byte character type, so that each byte goes out as itself.
      std::setlocale(LC_CTYPE, "C");
      return charset;
    case Charset::ascii:
      break;
  }
  return charset;
}

bool HasCapability(const char* name) {
  const char* text = tigetstr(name);
  return text != nullptr && text != reinterpret_cast<const char*>(-1);
}

// The capability as the bytes to write: the description's padding ($<2>, $<5*/>) is a delay
// for tputs to make, never text for the terminal.
void AppendWithoutPadding(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "$<") {
      std::size_t end = i + 2;
      while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
        ++end;
      const bool digits = end > i + 2;
      while (end < text.size() && (text[end] == '*' || text[end] == '/')) ++end;
      if (digits && end < text.size() && text[end] == '>') {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
}

void AppendCapability(std::string& out, const char* name) {
  if (HasCapability(name)) AppendWithoutPadding(out, tigetstr(name));
}

// What puts the terminal back when curses cannot (a signal, a crash). Without an alternate
// screen to leave, the cursor first goes to the last line's start, as endwin puts it, so that
// what comes after (a message, the shell's prompt) comes under the screen and not across it.
std::string RestoreText() {
  std::string out;
  if (!HasCapability("rmcup") && HasCapability("cup")) {
    const char* to_last_line = tiparm(tigetstr("cup"), LINES - 1, 0);
    if (to_last_line != nullptr) AppendWithoutPadding(out, to_last_line);
  }
  AppendCapability(out, "sgr0");
  AppendCapability(out, "cnorm");
  AppendCapability(out, "rmkx");
  if (HasCapability("kmous") && *tigetstr("kmous") != '\0') {
    out += "\033[?1000l\033[?1002l\033[?1006l";
  }
  AppendCapability(out, "rmcup");
  return out;
}

void SetUpColours(ColourMode mode) {
  if (mode != ColourMode::monochrome) {
    // Pair 0 is light grey on black, whatever the terminal's own default is.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  }
  for (unsigned a = 0; a < 256; ++a) {
    const TerminalStyle s = StyleForAttribute(static_cast<std::uint8_t>(a), mode);
    if (s.pair > 0) {
      init_pair(static_cast<short>(s.pair), static_cast<short>(s.foreground),
                static_cast<short>(s.background));
    }
    g_pairs[a] = static_cast<short>(s.pair);
    for (std::size_t role = 0; role < kRoles; ++role) {
      const TerminalStyle r =
          StyleForCell(static_cast<std::uint8_t>(a), static_cast<Emphasis>(role), mode);
      attr_t attrs = A_NORMAL;
      if (r.bold) attrs |= A_BOLD;
      if (r.blink) attrs |= A_BLINK;
      if (r.reverse) attrs |= A_REVERSE;
      if (r.underline) attrs |= A_UNDERLINE;
      g_attrs[role][a] = attrs;
    }
  }
}

// A named key from curses, or -1 when it is none of ours.
int NamedKey(wint_t key) {
  if (key >= static_cast<wint_t>(KEY_F(1)) && key <= static_cast<wint_t>(KEY_F(10))) {
    return key::F(static_cast<int>(key) - KEY_F0);
  }
  switch (key) {
    case KEY_UP:
      return key::kUp;
    case KEY_DOWN:
      return key::kDown;
    case KEY_LEFT:
      return key::kLeft;
    case KEY_RIGHT:
      return key::kRight;
    case KEY_HOME:
    case KEY_FIND:
    case KEY_A1:
      return key::kHome;
    case KEY_END:
    case KEY_SELECT:
    case KEY_C1:
      return key::kEnd;
    case KEY_PPAGE:
    case KEY_A3:
      return key::kPgUp;
    case KEY_NPAGE:
    case KEY_C3:
      return key::kPgDn;
    case KEY_IC:
      return key::kInsert;
    case KEY_DC:
      return key::kDelete;
    case KEY_BTAB:
      return key::kShiftTab;
    case KEY_ENTER:
      return key::kEnter;
    case KEY_BACKSPACE:
      return key::kBackspace;
    case KEY_SUSPEND:
      // TERM=linux describes Ctrl-Z as the suspend key; it is still just Ctrl-Z to us.
      return 0x1A;
    default:
      return -1;
  }
}

// A typed character as a key code, or -1 when it has no code page 437 form. A code page 437
// terminal sends the code itself.
int CharacterKey(wint_t ch, Charset charset) {
  switch (ch) {
    case '\r':
    case '\n':
      return key::kEnter;
    case '\t':
      return key::kTab;
    case 0x1B:
      return key::kEscape;
    case 0x08:
    case 0x7F:
      return key::kBackspace;
    case 0x03:
      return key::kCtrlC;
    default:
      break;
  }
  if (ch < 0x20) return static_cast<int>(ch);
  if (charset == Charset::cp437) return ch <= 0xFF ? static_cast<int>(ch) : -1;
  const auto code = platform::Cp437FromUnicode(static_cast<char32_t>(ch));
  return code ? static_cast<int>(*code) : -1;
}

}  // namespace

std::string TooSmallMessage(int columns, int rows) {
  return "This terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
         "; the screen needs at least " + std::to_string(kColumns) + " columns and " +
         std::to_string(kRows) + " rows.";
}

std::unique_ptr<NcursesTerminal> NcursesTerminal::Open(std::string& error, int escape_delay_ms) {
  if (g_open) {
    error = "The terminal is already in use.";
    return nullptr;
  }
  std::unique_ptr<NcursesTerminal> terminal(new NcursesTerminal());
  if (!terminal->Start(error, escape_delay_ms)) return nullptr;
  return terminal;
}

bool NcursesTerminal::Start(std::string& error, int escape_delay_ms) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    error = "The screen needs a terminal on standard input and output.";
    return false;
  }
  charset_ = ChooseCharacterType();
  // Saved before curses changes a single mode; the text comes once the terminal is known.
  ArmTerminalGuard(STDOUT_FILENO, "");
  const auto cannot_show = [&error] {
    const char* term = std::getenv("TERM");
    error = std::string("The terminal type '") + (term != nullptr ? term : "") +
            "' is unknown or cannot show a screen.";
  };
  g_screen = newterm(nullptr, stdout, stdin);
  if (g_screen == nullptr) {
    RestoreTerminalNow();
    DisarmTerminalGuard();
    cannot_show();
    return false;
  }
  set_term(g_screen);
  // Without cursor addressing (dumb, a printing terminal) curses opens, and every screen comes
  // out as one run of text.
  if (!HasCapability("cup")) {
    cannot_show();
    endwin();
    delscreen(g_screen);
    g_screen = nullptr;
    DisarmTerminalGuard();
    return false;
  }
  // Bytes 128-255 are code page 437 glyphs there, never the C locale's unprintables.
  if (charset_ == Charset::cp437) use_legacy_coding(2);
  SetTerminalGuardRestoreText(RestoreText());
  if (COLS < kColumns || LINES < kRows) {
    error = TooSmallMessage(COLS, LINES);
    endwin();
    delscreen(g_screen);
    g_screen = nullptr;
    DisarmTerminalGuard();
    return false;
  }
  g_open = true;
  // Curses waits for a key only on a blocking terminal: on one left non-blocking (by another
  // program on it) the first key not yet typed reads as the end of input. Put back at the end.
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0 &&
      fcntl(STDIN_FILENO, F_SETFL, flags & ~O_NONBLOCK) == 0) {
    input_flags_ = flags;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(escape_delay_ms);
  escape_delay_ms_ = escape_delay_ms;
  // Press and release both, or many terminals report nothing; no click timing, no delay.
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED, nullptr);
  mouseinterval(0);
  curs_set(0);
  // COLORS and COLOR_PAIRS are known only once colour has started.
  if (has_colors() && start_color() == OK) mode_ = ChooseColourMode({COLORS, COLOR_PAIRS});
  SetUpColours(mode_);
  bkgdset(' ' | COLOR_PAIR(0));
  shown_columns_ = COLS;
  shown_rows_ = LINES;
  erase();
  Draw();
  return true;
}

NcursesTerminal::~NcursesTerminal() {
  if (g_screen == nullptr) return;
  if (!suspended_) endwin();
  delscreen(g_screen);
  g_screen = nullptr;
  g_open = false;
  // endwin gave back the modes; the guard's copy puts back anything curses left. A terminal
  // handed back by Suspend was given back whole then, and what others printed on it since must
  // stay where it is: the restore text would leave the alternate screen once more and send the
  // cursor back to where the screens began.
  if (!suspended_) RestoreTerminalNow();
  DisarmTerminalGuard();
  if (input_flags_ >= 0) fcntl(STDIN_FILENO, F_SETFL, input_flags_);
}

void NcursesTerminal::Draw() {
  if (too_small_) {
    erase();
    const std::string text = TooSmallMessage(COLS, LINES) + " Please enlarge the window.";
    mvaddnstr(0, 0, text.c_str(), static_cast<int>(text.size()));
    curs_set(0);
    refresh();
    return;
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell cell = last_.At(column, row);
      const attr_t attrs = g_attrs[static_cast<std::size_t>(cell.emphasis)][cell.attr];
      const short pair = g_pairs[cell.attr];
      const Glyph glyph = GlyphFor(cell.ch, charset_);
      if (glyph.kind == Glyph::Kind::line_drawing) {
        mvaddch(row - 1, column - 1,
                NCURSES_ACS(static_cast<char>(glyph.value)) | attrs | COLOR_PAIR(pair));
        continue;
      }
      const wchar_t text[2] = {static_cast<wchar_t>(glyph.value), L'\0'};
      cchar_t cc{};
      setcchar(&cc, text, attrs, pair, nullptr);
      mvadd_wch(row - 1, column - 1, &cc);
    }
  }
  if (last_.cursor_visible()) {
    move(last_.cursor_row() - 1, last_.cursor_column() - 1);
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
}

void NcursesTerminal::Present(const Screen& screen) {
  last_ = screen;
  if (suspended_) return;
  Draw();
  // Curses takes a new size in as it draws. A long send reads no key that would say so, and
  // would go on drawing for the old size until it is done.
  if (COLS != shown_columns_ || LINES != shown_rows_) HandleResize();
}

void NcursesTerminal::HandleResize() {
  shown_columns_ = COLS;
  shown_rows_ = LINES;
  too_small_ = COLS < kColumns || LINES < kRows;
  SetTerminalGuardRestoreText(RestoreText());
  clearok(curscr, TRUE);
  erase();
  Draw();
}

Event NcursesTerminal::NextEvent() {
  for (;;) {
    if (ended_) return Event{Event::Kind::end_of_input, 0, MouseButton::left, 0, 0};
    // Bytes as they come, decoded here: get_wch holds back every key after a byte that is no
    // character of the locale, and a code page 437 terminal sends its codes as they are.
    errno = 0;
    const int c = getch();
    if (c == ERR) {
      if (errno == EINTR) continue;
      ended_ = true;  // hang-up or end of input
      continue;
    }
    const bool named = c >= KEY_MIN;
    if (c == 0x1B) {
      const int after = ReadAfterEscape();
      if (after != kPlainEscape) typed_.Drop();
      if (after == kDroppedSequence || (after != kPlainEscape && too_small_)) continue;
      if (after != kPlainEscape) return Event::Key(after);
    }
    wint_t ch = static_cast<wint_t>(c);
    if (named) {
      typed_.Drop();
    } else if (charset_ != Charset::cp437) {
      const std::optional<char32_t> decoded = typed_.Feed(static_cast<unsigned char>(c));
      if (!decoded) continue;
      ch = static_cast<wint_t>(*decoded);
    }
    int code = -1;
    if (named) {
      if (ch == KEY_RESIZE) {
        HandleResize();
        continue;
      }
      if (ch == KEY_MOUSE) {
        MEVENT mouse{};
        if (getmouse(&mouse) != OK || too_small_) continue;
        const auto click = MouseClick(mouse.bstate);
        if (!click || mouse.x >= kColumns || mouse.y >= kRows) continue;
        return Event::Click(*click, mouse.x + 1, mouse.y + 1);
      }
      code = NamedKey(ch);
    } else {
      code = CharacterKey(ch, charset_);
    }
    if (code < 0 || too_small_) continue;
    return Event::Key(code);
  }
}

// Curses gives back a key sequence it does not know (a key the terminal's description lacks)
// as an Escape and the sequence's other bytes: read as they are, that would be an Escape and
// typing. A control sequence (ESC [ parameters final) or a single shift (ESC O final) after the
// Escape is dropped whole instead, however long; kMaxSequence only bounds a stream that never
// ends one. A letter or digit that came with the Escape is Alt held with it: read apart, Alt+E
// would end a menu and then type an E.
int NcursesTerminal::ReadAfterEscape() {
  constexpr int kMaxSequence = 4096;
  nodelay(stdscr, TRUE);
  int c = getch();
  if (c != '[' && c != 'O') {
    nodelay(stdscr, FALSE);
    if (c != ERR && c < KEY_MIN && key::IsAltable(c)) return key::Alt(c);
    if (c != ERR) ungetch(c);
    return kPlainEscape;
  }
  const bool control = c == '[';
  // The rest may come a little later, as the rest of a known key may.
  nodelay(stdscr, FALSE);
  timeout(escape_delay_ms_);
  for (int n = 0; n < kMaxSequence; ++n) {
    c = getch();
    if (c == ERR) break;
    if (c >= KEY_MIN || c < 0x20 || c > 0x7E) {
      ungetch(c);
      break;
    }
    const bool final_byte = c >= 0x40;
    if (!control || final_byte) break;
  }
  timeout(-1);
  return kDroppedSequence;
}

// A click is reported at the press. A press and release that arrive in one read come as
// the release alone, so a release without its press is a click too.
std::optional<MouseButton> NcursesTerminal::MouseClick(unsigned long state) {
  struct Button {
    MouseButton button;
    mmask_t pressed, released, clicked;
    bool& down;
  } buttons[] = {
      {MouseButton::left, BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED, left_down_},
      {MouseButton::right, BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED, right_down_},
  };
  for (Button& b : buttons) {
    if ((state & (b.pressed | b.clicked)) != 0) {
      b.down = (state & b.pressed) != 0;
      return b.button;
    }
    if ((state & b.released) != 0) {
      const bool was_down = b.down;
      b.down = false;
      if (!was_down) return b.button;
    }
  }
  return std::nullopt;
}

// Curses has waited its escape delay for the rest of a key before it gives an Escape alone. What
// came with it is read as NextEvent reads it: a letter or digit is Alt held with it, and a
// sequence's start is no Escape, so both stay; anything else (another Escape, a named key, a
// click) is a key of its own after a plain Escape. All that is typed so far is looked through:
// a key typed before the Escape would stand before it for good, and the wait could never be
// given up. What is not taken goes back in its order, as much as curses can take back.
bool NcursesTerminal::TakeEscape() {
  if (ended_ || suspended_) return false;
  constexpr std::size_t kMaxWaiting = 64;
  std::vector<int> waiting;
  nodelay(stdscr, TRUE);
  while (waiting.size() < kMaxWaiting) {
    const int c = getch();
    if (c == ERR) break;
    // A resize left waiting would keep the screen as the old size left it. While the screen
    // does not fit, what is typed is dropped.
    if (c == KEY_RESIZE) HandleResize();
    if (c == KEY_RESIZE || too_small_) {
      typed_.Drop();
      continue;
    }
    waiting.push_back(c);
  }
  nodelay(stdscr, FALSE);
  bool taken = false;
  for (std::size_t i = 0; i < waiting.size() && !taken; ++i) {
    if (waiting[i] != 0x1B) continue;
    const int after = i + 1 < waiting.size() ? waiting[i + 1] : ERR;
    const bool joined =
        after == '[' || after == 'O' || (after != ERR && after < KEY_MIN && key::IsAltable(after));
    if (joined) {
      ++i;
      continue;
    }
    waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
    taken = true;
  }
  for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) ungetch(*it);
  return taken;
}

void NcursesTerminal::Beep() {
  beep();
}

void NcursesTerminal::Suspend() {
  if (suspended_) return;
  def_prog_mode();
  endwin();
  std::fflush(stdout);
  // endwin gave the terminal back whole, and the screen is the child's now: an end meanwhile
  // puts back the modes only. The restore text would leave the alternate screen once more and
  // send the cursor back across what the child printed.
  SetTerminalGuardRestoreText("");
  // Curses' stop handler puts its modes and screen back as the run goes on after fg: on a
  // terminal handed to the editor, or to batch mode's console, that would take it from them.
  // Handed back, a stop is a plain stop. One the run was started with ignored stays so.
  struct sigaction now {};
  if (!g_stop_handed_back && sigaction(SIGTSTP, nullptr, &now) == 0 &&
      ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_IGN)) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    g_curses_stop = now;
    g_stop_handed_back = sigaction(SIGTSTP, &plain, nullptr) == 0;
  }
  suspended_ = true;
}

void NcursesTerminal::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  if (g_stop_handed_back) {
    sigaction(SIGTSTP, &g_curses_stop, nullptr);
    g_stop_handed_back = false;
  }
  SetTerminalGuardRestoreText(RestoreText());
  reset_prog_mode();
  refresh();
  // The child may have left anything on the screen, and the size may have changed.
  HandleResize();
}

}  // namespace textui
