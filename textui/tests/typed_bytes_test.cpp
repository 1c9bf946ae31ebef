/*
 * Feeds TypedBytes single bytes, as a terminal delivers them, and checks which characters come out
 * and when. Decoding follows the process's LC_CTYPE locale, so each test first sets one through
 * ScopedCharacterType, which restores the previous one at the end. The UTF-8 tests are skipped
 * where that locale does not exist.
 */
#include "textui/typed_bytes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

namespace textui {
namespace {

// The character type for one test, put back afterwards.
class ScopedCharacterType {
 public:
  explicit ScopedCharacterType(const char* name) {
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string that old points to.
    old_ = old != nullptr ? old : "C";
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~ScopedCharacterType() { std::setlocale(LC_CTYPE, old_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

// What each byte of the input gives, fed one at a time: the characters, 0 for nothing yet.
std::vector<char32_t> FeedAll(TypedBytes& typed, const std::string& bytes) {
  std::vector<char32_t> out;
  for (char b : bytes) {
    // Without the cast a byte above 0x7F would be negative where char is signed.
    const std::optional<char32_t> ch = typed.Feed(static_cast<unsigned char>(b));
    out.push_back(ch ? *ch : 0);
  }
  return out;
}

TEST(TypedBytes, DecodesUtf8AndDropsWhatIsNone) {
  ScopedCharacterType utf8("C.UTF-8");
  if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  struct Row {
    // Given as std::string with a length where a NUL is part of the input; a plain literal would
    // end there.
    std::string bytes;
    std::vector<char32_t> want;
    const char* why;
  } rows[] = {
      {"ax", {U'a', U'x'}, "ASCII as itself"},
      {"\xC3\xA4", {0, U'\u00E4'}, "a two-byte character"},
      {"\xE2\x82\xAC", {0, 0, U'\u20AC'}, "a three-byte character"},
      {"\xE9x", {0, U'x'}, "a lead byte cut short by ASCII"},
      {"\xE9\xC3\xA4", {0, 0, U'\u00E4'}, "a lead byte cut short by a new character"},
      {"\x80y", {0, U'y'}, "a lone continuation byte"},
      {"\xFF\xFE"
       "1",
       {0, 0, U'1'},
       "bytes UTF-8 never uses"},
      {"\xC0\xAFz", {0, 0, U'z'}, "an overlong form"},
      {std::string("\0", 1), {0}, "a NUL is a character too, and gives 0"},
      {"\x1B", {0x1B}, "a control byte as itself"},
  };
  for (const Row& r : rows) {
    TypedBytes typed;
    EXPECT_EQ(FeedAll(typed, r.bytes), r.want) << r.why;
    // Holds after malformed input too: a sequence cut short must not leave the decoder waiting.
    EXPECT_FALSE(typed.pending()) << r.why;
  }
}

TEST(TypedBytes, ANamedKeyDropsAHalfCharacter) {
  ScopedCharacterType utf8("C.UTF-8");
  if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  TypedBytes typed;
  EXPECT_EQ(typed.Feed(0xC3), std::nullopt);
  EXPECT_TRUE(typed.pending());
  typed.Drop();
  EXPECT_FALSE(typed.pending());
  // 0xC3 0xA4 would be one character; had Drop kept the 0xC3, this call would return it.
  EXPECT_EQ(typed.Feed(0xA4), std::nullopt) << "the second half alone is nothing";
  EXPECT_EQ(typed.Feed('q'), U'q');
}

TEST(TypedBytes, NothingIsHeldForeverUnderTheCLocale) {
  ScopedCharacterType c("C");
  ASSERT_TRUE(c.ok());
  TypedBytes typed;
  // All 128 high bytes in turn. What they give is not checked, only that none is kept as the start
  // of a longer character.
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    typed.Feed(static_cast<unsigned char>(b));
    ASSERT_FALSE(typed.pending()) << b;
  }
  EXPECT_EQ(typed.Feed('k'), U'k');
}

}  // namespace
}  // namespace textui
