// Code page 437, the character set of every text the BBS files and the screen carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The glyph a code page 437 byte shows on a PC screen. Codes 0x00-0x1F and 0x7F map to their
// screen glyphs (a smiley for 0x01, and so on); 0x00 shows as a blank.
char32_t Cp437Glyph(std::uint8_t code);

// The code page 437 byte whose glyph is `ch`; plain ASCII 0x20-0x7E maps to itself.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t ch);

// Text for a UTF-8 terminal: bytes 0x80-0xFF become their glyphs, everything below 0x80
// (control codes included) passes unchanged.
std::string Cp437ToUtf8(std::string_view bytes);

// True when no byte is above 127: such text is the same bytes in every console encoding.
bool IsAscii(std::string_view bytes);

// One Unicode code point as UTF-8.
std::string EncodeUtf8(char32_t ch);

// The capital of a code page 437 letter where the code page has one (a-z, and for example
// 0x81 u-umlaut gives 0x9A); every other byte stays as it is. Texts from the BBS files are
// compared without regard to case through this.
std::uint8_t Cp437Upper(std::uint8_t code);
std::string Cp437UpperText(std::string_view text);

}  // namespace platform
