/*
 * Pins the exact results of the small text helpers: changing the case of ASCII letters alone,
 * comparing under the same rule, making control codes visible, the error line and digits in
 * groups. Bytes from 0x80 up must come through unchanged, since they belong to code page 437 text.
 */
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/format.h"

namespace {

TEST(Ascii, OnlyTheLettersOfAsciiChangeCase) {
  // The characters @ [ ` { sit directly outside A-Z and a-z, so a range check that is off by one
  // shows here.
  EXPECT_EQ(platform::AsciiUpper(std::string_view("abz AZ 09 @[`{ \x84\xE4\xFF")),
            "ABZ AZ 09 @[`{ \x84\xE4\xFF");
  EXPECT_EQ(platform::AsciiLower('A'), 'a');
  EXPECT_EQ(platform::AsciiLower('Z'), 'z');
  EXPECT_EQ(platform::AsciiLower('@'), '@');
  EXPECT_EQ(platform::AsciiLower('['), '[');
  EXPECT_EQ(platform::AsciiLower(0x8E), 0x8E) << "CP437 capitals stay";
  // The low byte of 0x141 is 0x41, 'A'; narrowing the code to a byte would turn this key into 'a'.
  EXPECT_EQ(platform::AsciiLower(0x141), 0x141) << "key codes above a byte stay";
}

TEST(Ascii, ComparisonsIgnoreOnlyAsciiCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
    bool starts;  // a starts with b
  };
  const Case cases[] = {
      {"BBSLIST.NET", "bbslist.net", true, true},
      {"LightBlue", "LIGHT", false, true},
      {"LIGHT", "LightBlue", false, false},
      {"\x84", "\x8E", false, false},  // a-umlaut and A-umlaut are not ASCII letters
      {"", "", true, true},
      {"A", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(platform::AsciiEqualNoCase(c.a, c.b), c.equal);
    EXPECT_EQ(platform::AsciiStartsWithNoCase(c.a, c.b), c.starts);
  }
}

TEST(Ascii, ControlCodesAreShownWithACaret) {
  // A control code becomes ^ and the code with bit 0x40 flipped: 0x09 gives I (0x49), 0x7F gives ?
  // (0x3F).
  EXPECT_EQ(platform::CaretControls("a\tb\x01\x1A\x1B[2J\x7F\x80\xFF~ "),
            "a^Ib^A^Z^[[2J^?\x80\xFF~ ");
  // The length is passed because the leading NUL would end a plain C string at once.
  EXPECT_EQ(platform::CaretControls(std::string_view("\0x", 2)), "^@x");
  EXPECT_EQ(platform::CaretControls(""), "");
}

TEST(ErrorLine, OneShapeForEveryError) {
  EXPECT_EQ(platform::ErrorLine("File X Not found"), "!! ERROR:  File X Not found !!");
  EXPECT_EQ(platform::ErrorLine(""), "!! ERROR:   !!");
}

TEST(Thousands, GroupsOfThreeFromTheRight) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1 000"},
      {1855, "1 855"},
      {123456, "123 456"},
      {1234567, "1 234 567"},
      {18446744073709551615ULL, "18 446 744 073 709 551 615"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(platform::Thousands(n), text) << n;
}

}  // namespace
