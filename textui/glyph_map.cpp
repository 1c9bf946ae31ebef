#include "textui/glyph_map.h"

#include "platform/cp437.h"

namespace textui {
namespace {

// Nearest ASCII of 0x00-0x1F (the PC's symbols for control codes) and of 0x80-0xFF.
constexpr char kAsciiLow[] = " oo******oomfdd*><|!PS-|^v><L-^v";
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--%%!<>"   // 0xA0
    ".:#|++++++|+++++"   // 0xB0
    "++++-++++++++=++"   // 0xC0
    "+++++++++++#_||-"   // 0xD0
    "aBGpSsutFTOd8fen"   // 0xE0
    "=+><||/~o..vn2# ";  // 0xF0
static_assert(sizeof kAsciiLow == 33 && sizeof kAsciiHigh == 129);

// 0xB3-0xDA, single and double lines alike, as VT100 line-drawing letters.
constexpr std::uint8_t kFirstFrame = 0xB3, kLastFrame = 0xDA;
constexpr char kLineDrawing[] =
    "xuuukkuxkjjjk"     // 0xB3-0xBF
    "mvwtqnttmlvwtqnv"  // 0xC0-0xCF
    "vwwmmllnnjl";      // 0xD0-0xDA
static_assert(sizeof kLineDrawing == kLastFrame - kFirstFrame + 2);

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

}  // namespace

std::optional<Charset> ParseCharset(std::string_view text) {
  std::string lower;
  for (char c : text) lower += AsciiLower(c);
  if (lower == "utf8" || lower == "utf-8") return Charset::utf8;
  if (lower == "cp437") return Charset::cp437;
  if (lower == "ascii") return Charset::ascii;
  return std::nullopt;
}

Charset ChooseCharset(const char* variable, bool locale_is_utf8) {
  if (variable != nullptr) {
    if (const auto chosen = ParseCharset(variable)) return *chosen;
  }
  return locale_is_utf8 ? Charset::utf8 : Charset::ascii;
}

char NearestAscii(std::uint8_t code) {
  if (code < 0x20) return kAsciiLow[code];
  if (code == 0x7F) return '^';  // the house symbol
  if (code < 0x80) return static_cast<char>(code);
  return kAsciiHigh[code - 0x80];
}

Glyph GlyphFor(std::uint8_t code, Charset charset) {
  using Kind = Glyph::Kind;
  switch (charset) {
    case Charset::utf8:
      return {Kind::unicode, platform::Cp437Glyph(code)};
    case Charset::cp437:
      // The terminal draws the byte; below 0x20 and 0x7F it would act on it instead.
      if (code >= 0x20 && code != 0x7F) return {Kind::byte, code};
      return {Kind::unicode, static_cast<char32_t>(NearestAscii(code))};
    case Charset::ascii:
      if (code >= kFirstFrame && code <= kLastFrame)
        return {Kind::line_drawing, static_cast<char32_t>(kLineDrawing[code - kFirstFrame])};
      return {Kind::unicode, static_cast<char32_t>(NearestAscii(code))};
  }
  return {};
}

}  // namespace textui
