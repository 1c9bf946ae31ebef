/*
 * Checks how the console encoding is chosen from the locale variables, and how code page 437 text
 * is turned into UTF-8 or passed on raw.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

using testing::ScopedEnv;

TEST(Console, EncodingFollowsTheLocaleVariables) {
  struct Row {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    ConsoleEncoding want;
  } rows[] = {
      {nullptr, nullptr, "en_US.UTF-8", ConsoleEncoding::utf8},
      {nullptr, nullptr, "C.utf8", ConsoleEncoding::utf8},
      {nullptr, nullptr, "C", ConsoleEncoding::raw},
      {nullptr, nullptr, nullptr, ConsoleEncoding::raw},
      {"C", nullptr, "en_US.UTF-8", ConsoleEncoding::raw},
      {nullptr, "de_DE.UTF-8", "C", ConsoleEncoding::utf8},
  };
  for (const auto& r : rows) {
    // The first variable present decides, in the order LC_ALL, LC_CTYPE, LANG: LC_ALL=C gives raw
    // even beside a UTF-8 LANG. All three are given for each row, so the locale of the test run
    // can't sway it.
    ScopedEnv a("LC_ALL", r.lc_all), b("LC_CTYPE", r.lc_ctype), c("LANG", r.lang);
    EXPECT_EQ(DetectConsoleEncoding(), r.want)
        << (r.lc_all ? r.lc_all : "-") << " " << (r.lc_ctype ? r.lc_ctype : "-") << " "
        << (r.lang ? r.lang : "-");
  }
}

TEST(Console, TextsStandAsTheyAre) {
  // Code 0xCD is U+2550, which takes three bytes in UTF-8, so the 44 bytes of the rule grow to
  // 132.
  std::string help_rule(44, '\xCD');
  help_rule += "\r\n";
  std::string utf8;
  for (int i = 0; i < 44; ++i) utf8 += "\u2550";
  EXPECT_EQ(ConsoleBytes(help_rule, ConsoleEncoding::utf8), utf8 + "\r\n");
  EXPECT_EQ(ConsoleBytes(help_rule, ConsoleEncoding::raw), help_rule);
  EXPECT_EQ(ConsoleBytes("a\nb", ConsoleEncoding::utf8), "a\nb") << "no line-end conversion";
}

}  // namespace
}  // namespace platform
