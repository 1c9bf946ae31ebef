/*
 * Checks the conversion of text in a given codeset to code page 437, and how the locale variables
 * select a codeset. ToCp437 is handed the codeset by name, so its table does not depend on the
 * environment, while LocaleCodeset is tested by changing that environment through ScopedEnv.
 */
#include "platform/locale_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

using testing::ScopedEnv;

TEST(LocaleText, ToCp437) {
  struct Row {
    const char* why;
    std::string codeset;
    std::string text;
    bool ok;
    // A failed row shows one question mark for each undecodable byte or unmappable character: the
    // three bytes of the euro sign give one, the two of the overlong form give two.
    std::string bytes_or_shown;  // the bytes when ok, the shown text when not
    // Code point of the first problem if it decoded but has no place in code page 437, or 0 if it
    // was a byte that did not decode. The stray EF before a euro sign therefore gives 0, not 20AC.
    char32_t missing;
  };
  const Row rows[] = {
      {"ASCII stays in every set", "UTF-8", "/@news.txt", true, "/@news.txt", 0},
      {"ASCII in a set the library does not know", "NO-SUCH-SET", "/U", true, "/U", 0},
      {"ASCII control codes stay", "UTF-8", "a\tb", true, "a\tb", 0},
      {"UTF-8 i diaeresis", "UTF-8", "/@f\xC3\xAFle.txt", true, "/@f\x8Ble.txt", 0},
      {"UTF-8 letters, line and Greek of code page 437", "UTF-8",
       "\xC3\xA9\xC3\x9C\xC3\xB1\xC3\x9F\xCE\xB1\xE2\x94\x80\xC2\xBD", true,
       "\x82\x9A\xA4\xE1\xE0\xC4\xAB", 0},
      {"capital I diaeresis: code page 437 has none", "UTF-8", "/@f\xC3\x8Fle.txt", false,
       "/@f?le.txt", 0xCF},
      {"euro sign", "UTF-8", "\xE2\x82\xAC", false, "?", 0x20AC},
      {"a smiley is the glyph of a control code, not text", "UTF-8", "\xE2\x98\xBA", false, "?",
       0x263A},
      {"Latin-1 bytes under UTF-8 are no text", "UTF-8", "f\xEFle", false, "f?le", 0},
      {"overlong form", "UTF-8", "a\xC0\xAF", false, "a??", 0},
      {"cut off at the end", "UTF-8", "caf\xC3", false, "caf?", 0},
      {"the first problem is the one named", "UTF-8", "\xEF\xE2\x82\xAC", false, "??", 0},
      {"Latin-1 locale", "ISO-8859-1", "/@f\xEFle.txt", true, "/@f\x8Ble.txt", 0},
      {"Latin-1 character code page 437 lacks", "ISO-8859-1", "\xC3", false, "?", 0xC3},
      {"plain ASCII locale: no byte above 127", "ANSI_X3.4-1968", "f\xC3\xAFle", false, "f??le", 0},
      {"a set the library does not know", "NO-SUCH-SET", "f\xEFle", false, "f?le", 0},
  };
  for (const Row& r : rows) {
    const Cp437Text t = ToCp437(r.text, r.codeset);
    EXPECT_EQ(t.ok, r.ok) << r.why;
    if (r.ok) {
      EXPECT_EQ(t.bytes, r.bytes_or_shown) << r.why;
      EXPECT_EQ(t.shown, r.bytes_or_shown) << r.why;
    } else {
      // One bad character empties the whole result, so no partly converted bytes come back.
      EXPECT_EQ(t.bytes, "") << r.why;
      EXPECT_EQ(t.shown, r.bytes_or_shown) << r.why;
      EXPECT_EQ(t.missing, r.missing) << r.why;
    }
  }
}

TEST(LocaleText, CodesetOfTheLocaleVariables) {
  // Clears all three variables first, so the locale of the machine running the test cannot decide
  // the results.
  ScopedEnv all("LC_ALL", nullptr), ctype("LC_CTYPE", nullptr), lang("LANG", nullptr);
  EXPECT_EQ(LocaleCodeset(), "ANSI_X3.4-1968") << "no locale at all";
  {
    ScopedEnv set_lang("LANG", "C.UTF-8");
    EXPECT_EQ(LocaleCodeset(), "UTF-8");
    // Lower-ranking variables stay set and the expected answer flips at each step, so a wrong
    // precedence would fail.
    ScopedEnv set_ctype("LC_CTYPE", "C");
    EXPECT_EQ(LocaleCodeset(), "ANSI_X3.4-1968") << "LC_CTYPE before LANG";
    ScopedEnv set_all("LC_ALL", "C.UTF-8");
    EXPECT_EQ(LocaleCodeset(), "UTF-8") << "LC_ALL before both";
  }
  {
    ScopedEnv missing("LC_ALL", "xx_NOWHERE.UTF-8");
    EXPECT_EQ(LocaleCodeset(), "UTF-8") << "a UTF-8 locale that is not installed";
  }
  // Unlike UTF-8 above, the ISO-8859-1 suffix is not taken from the name; the result is the plain
  // ASCII set.
  ScopedEnv missing("LC_ALL", "xx_NOWHERE.ISO-8859-1");
  EXPECT_EQ(LocaleCodeset(), "ANSI_X3.4-1968") << "another locale that is not installed";
}

}  // namespace
}  // namespace platform
