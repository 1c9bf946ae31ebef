/*
 * Finds the character set of the user's locale and converts text from it to code page 437. ToCp437
 * returns ASCII unchanged; other text goes through DecodeCodeset, which uses iconv to get code
 * points, and each point is then mapped to one byte. A bad byte or unmappable character doesn't
 * stop the conversion, so the displayable form covers the whole text.
 */
#include "platform/locale_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr const char* kAsciiCodeset = "ANSI_X3.4-1968";
// Above U+10FFFF, the last code point, so no decoded character can equal it.
constexpr char32_t kNotText = 0xFFFFFFFF;

// The code points of `text`, kNotText for each byte that starts no character of the set.
bool DecodeCodeset(std::string_view text, const std::string& codeset, std::u32string& out) {
  // The byte order is named, so iconv puts no byte-order mark in front of the characters.
  iconv_t cd = ::iconv_open("UTF-32LE", codeset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in(text);
  char* in_at = in.data();
  std::size_t in_left = in.size();
  std::vector<char> buffer(4 * (in.size() + 1));
  auto flush = [&](char* out_at) {
    for (const char* p = buffer.data(); p + 4 <= out_at; p += 4) {
      const auto* b = reinterpret_cast<const unsigned char*>(p);
      std::uint32_t cp = 0;
      for (int k = 3; k >= 0; --k) cp = (cp << 8) | b[k];
      out += static_cast<char32_t>(cp);
    }
  };
  while (in_left > 0) {
    char* out_at = buffer.data();
    std::size_t out_left = buffer.size();
    const std::size_t done = ::iconv(cd, &in_at, &in_left, &out_at, &out_left);
    // Done before the result is checked: the characters ahead of a bad byte are already in the
    // buffer, and the next round starts it over.
    flush(out_at);
    if (done != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // A byte that starts no character (or a character cut off at the end): note it, go on.
    out += kNotText;
    ++in_at;
    --in_left;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  ::iconv_close(cd);
  return true;
}

}  // namespace

std::string_view LocaleName() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(var);
    // A variable set to nothing counts as unset, and the next is tried.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool NamesUtf8(std::string_view locale_name) {
  const std::string name(locale_name);
  return ::strcasestr(name.c_str(), "UTF-8") != nullptr ||
         ::strcasestr(name.c_str(), "UTF8") != nullptr;
}

std::string LocaleCodeset() {
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) {
    return NamesUtf8(LocaleName()) ? "UTF-8" : kAsciiCodeset;
  }
  const char* name = ::nl_langinfo_l(CODESET, locale);
  // Copied before freelocale, since the name may lie in the locale's own storage.
  std::string codeset = name != nullptr && *name != '\0' ? name : kAsciiCodeset;
  ::freelocale(locale);
  return codeset;
}

Cp437Text ToCp437(std::string_view text, std::string_view codeset) {
  Cp437Text result;
  if (IsAscii(text)) {
    result.ok = true;
    result.bytes = std::string(text);
    result.shown = result.bytes;
    return result;
  }
  std::u32string chars;
  if (!DecodeCodeset(text, std::string(codeset), chars)) {
    for (char c : text) result.shown += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return result;
  }
  bool ok = true;
  for (char32_t ch : chars) {
    std::optional<std::uint8_t> code;
    if (ch < 0x80) {
      code = static_cast<std::uint8_t>(ch);
    } else if (ch != kNotText) {
      // The glyphs of codes below 128 (a smiley for 1) stand for control codes, not for text.
      code = Cp437FromUnicode(ch);
      if (code && *code < 0x80) code.reset();
    }
    if (!code) {
      // Only the first failure is kept; later ones just add their '?'.
      if (ok) result.missing = ch == kNotText ? 0 : ch;
      ok = false;
      result.shown += '?';
      continue;
    }
    result.shown += static_cast<char>(*code);
    result.bytes += static_cast<char>(*code);
  }
  result.ok = ok;
  // No partial text is left for a caller to take for the whole.
  if (!ok) result.bytes.clear();
  return result;
}

}  // namespace platform
