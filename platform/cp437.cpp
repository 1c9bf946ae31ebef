#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// The one table; the reverse map is derived from it.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

struct ReverseEntry {
  char32_t glyph;
  std::uint8_t code;
};

// Sorted by glyph; where two codes share a glyph (0x00 and 0x20 both blank) the lower code
// that is not 0x00 wins, so a typed blank is 0x20.
std::array<ReverseEntry, 255> BuildReverse() {
  std::array<ReverseEntry, 255> entries{};
  for (unsigned code = 1; code < 256; ++code) {
    entries[code - 1] = {kGlyphs[code], static_cast<std::uint8_t>(code)};
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ReverseEntry& a, const ReverseEntry& b) { return a.glyph < b.glyph; });
  return entries;
}

const std::array<ReverseEntry, 255>& Reverse() {
  static const std::array<ReverseEntry, 255> table = BuildReverse();
  return table;
}

}  // namespace

char32_t Cp437Glyph(std::uint8_t code) {
  return kGlyphs[code];
}

std::optional<std::uint8_t> Cp437FromUnicode(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<std::uint8_t>(ch);
  const auto& table = Reverse();
  auto it = std::lower_bound(table.begin(), table.end(), ch,
                             [](const ReverseEntry& e, char32_t c) { return e.glyph < c; });
  if (it == table.end() || it->glyph != ch) return std::nullopt;
  return it->code;
}

std::string EncodeUtf8(char32_t ch) {
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

bool IsAscii(std::string_view bytes) {
  // Thirty-two bytes a step in four independent words: a large network's progress lists run to
  // hundreds of megabytes, and this keeps the scan near memory speed.
  std::uint64_t a = 0, b = 0, c = 0, d = 0;
  std::size_t i = 0;
  const char* p = bytes.data();
  for (; i + 32 <= bytes.size(); i += 32) {
    std::uint64_t w[4];
    std::memcpy(w, p + i, 32);
    a |= w[0];
    b |= w[1];
    c |= w[2];
    d |= w[3];
  }
  std::uint64_t high = a | b | c | d;
  for (; i < bytes.size(); ++i) high |= static_cast<unsigned char>(p[i]);
  return (high & 0x8080808080808080ULL) == 0;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto code = static_cast<std::uint8_t>(c);
    if (code < 0x80) {
      out += c;
    } else {
      out += EncodeUtf8(kGlyphs[code]);
    }
  }
  return out;
}

namespace {

// The Unicode capital of a small letter of the scripts the code page holds (Latin, Latin-1,
// Greek), or 0 when the character is not such a letter.
char32_t UnicodeCapital(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') return ch - 0x20;
  if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) return ch - 0x20;
  if (ch >= 0x3B1 && ch <= 0x3C9 && ch != 0x3C2) return ch - 0x20;
  return 0;
}

// Derived from the glyph table: a code's capital is the code whose glyph is its glyph's
// capital, when the code page has that glyph.
std::array<std::uint8_t, 256> BuildUpper() {
  std::array<std::uint8_t, 256> upper{};
  for (unsigned code = 0; code < 256; ++code) {
    upper[code] = static_cast<std::uint8_t>(code);
    const char32_t capital = UnicodeCapital(kGlyphs[code]);
    if (capital == 0 || code < 0x20) continue;
    if (std::optional<std::uint8_t> to = Cp437FromUnicode(capital)) upper[code] = *to;
  }
  return upper;
}

}  // namespace

std::uint8_t Cp437Upper(std::uint8_t code) {
  static const std::array<std::uint8_t, 256> upper = BuildUpper();
  return upper[code];
}

std::string Cp437UpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(Cp437Upper(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace platform
