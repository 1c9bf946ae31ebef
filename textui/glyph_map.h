// What the terminal is sent for a code page 437 byte, by the character set it shows. Pure: the
// ncurses backend draws every cell through GlyphFor.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace textui {

// KORVEX_CHARSET: utf8 (Unicode glyphs), cp437 (the screen's bytes as they are, for terminals
// that show code page 437), ascii (the terminal's line-drawing set for frames, the nearest
// ASCII character for everything else).
enum class Charset { utf8, cp437, ascii };

// "utf8" (or "utf-8"), "cp437", "ascii", in any letter case; anything else is none.
std::optional<Charset> ParseCharset(std::string_view text);

// The variable's charset when it names one; otherwise utf8 under a UTF-8 locale, ascii under
// any other, which cannot be trusted with more than ASCII.
Charset ChooseCharset(const char* variable, bool locale_is_utf8);

struct Glyph {
  enum class Kind {
    unicode,       // a code point, sent in the locale's encoding
    byte,          // the byte itself, raw
    line_drawing,  // the VT100 line-drawing character of this letter ('q' horizontal, ...)
  };
  Kind kind = Kind::unicode;
  char32_t value = U' ';
  bool operator==(const Glyph&) const = default;
};

// Never a control character: codes that would act on the terminal are shown, not sent.
Glyph GlyphFor(std::uint8_t code, Charset charset);

// The nearest printable ASCII character for a code page 437 byte (frames as '+', '-', '|').
char NearestAscii(std::uint8_t code);

}  // namespace textui
