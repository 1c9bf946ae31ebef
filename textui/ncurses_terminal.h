// The real terminal, through ncursesw: the 80x25 cell screen at the terminal's top left, code
// page 437 in the character set KORVEX_CHARSET or the locale chooses (glyph_map.h), DOS colours
// through the colour map, keys and mouse clicks as
// Events. The only part of the program that talks to curses.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "textui/colour_map.h"
#include "textui/glyph_map.h"
#include "textui/terminal.h"
#include "textui/typed_bytes.h"

namespace textui {

// How long a lone ESC waits for the rest of a key sequence: short enough that Escape feels
// instant, long enough to join a function key that arrives in two pieces over ssh.
inline constexpr int kEscapeDelayMs = 25;

class NcursesTerminal : public Terminal {
 public:
  // Takes over the process's terminal (standard input and output), with `escape_delay_ms` as
  // the Escape delay. On failure returns null and says why in `error`: no terminal, an unknown
  // terminal type or one that cannot place the cursor (dumb), one smaller than 80x25, or a
  // terminal already open. The terminal is put back
  // when the object goes, and by the terminal guard on exit(), fatal signals and crashes.
  static std::unique_ptr<NcursesTerminal> Open(std::string& error,
                                               int escape_delay_ms = kEscapeDelayMs);
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  void Present(const Screen& screen) override;
  // Keys arrive as key:: codes or code page 437 bytes; other control bytes (Ctrl-A..Ctrl-Z
  // but Ctrl-C, Tab, Enter, Backspace, Escape) as their byte values, Ctrl-Z included; typed
  // characters without a code page 437 form, bytes that are no character of the locale and key
  // sequences the terminal's description does not know are dropped. A resize redraws and waits on;
  // while the terminal is smaller than 80x25 it shows a message and drops what is typed.
  Event NextEvent() override;
  bool TakeEscape() override;
  void Beep() override;
  // Suspend hands the terminal back in its normal modes for a child process (the editor);
  // Resume takes it again and redraws the whole screen as last presented.
  void Suspend() override;
  void Resume() override;

  ColourMode colour_mode() const { return mode_; }
  Charset charset() const { return charset_; }

 private:
  NcursesTerminal() = default;
  bool Start(std::string& error, int escape_delay_ms);
  void Draw();
  void HandleResize();
  std::optional<MouseButton> MouseClick(unsigned long state);
  // What came with an Escape: kPlainEscape, kDroppedSequence, or an Alt key's code.
  static constexpr int kPlainEscape = 0, kDroppedSequence = -1;
  int ReadAfterEscape();

  ColourMode mode_ = ColourMode::monochrome;
  Charset charset_ = Charset::utf8;
  Screen last_;
  int shown_columns_ = 0, shown_rows_ = 0;  // the size the screen was last laid out for
  bool too_small_ = false;
  bool suspended_ = false;
  bool ended_ = false;
  bool left_down_ = false, right_down_ = false;
  TypedBytes typed_;
  int escape_delay_ms_ = kEscapeDelayMs;
  int input_flags_ = -1;  // standard input's file status flags to put back; -1: none
};

// The message shown on a terminal too small for the screen.
std::string TooSmallMessage(int columns, int rows);

}  // namespace textui
