// The stamp is read from the argument file as DOS text: at most nine characters of the first
// line, a line break among them included.
#include "mailverify/stamp.h"

#include <gtest/gtest.h>

#include <string>

#include "mailverify/tests/bbs_tree.h"

namespace mailverify {
namespace {

struct PrefixCase {
  const char* note;
  std::string file;
  std::string prefix;
};

const PrefixCase kPrefixCases[] = {
    {"nine digits alone", "757605909", "757605909 "},
    {"nine digits and a line break: the break is the tenth character", "757605909\r\n",
     "757605909 "},
    {"ten digits: the tenth is left", "1234567890", "123456789 "},
    {"short line: CR LF arrives as one line break", "12345\r\nmore", "12345\n "},
    {"short line with a bare LF", "12345\nmore", "12345\n "},
    {"eight characters and CR LF still fit", "12345678\r\n", "12345678\n "},
    {"a lone CR is an ordinary character", "12\r34", "12\r34 "},
    {"^Z ends the text",
     "123\x1a"
     "456",
     "123 "},
    {"a zero byte ends the text",
     std::string("123\0"
                 "456",
                 7),
     "123 "},
    {"empty file: no prefix at all", "", ""},
    {"^Z at once: no prefix at all",
     "\x1a"
     "757605909",
     ""},
};

TEST(StampPrefix, ReadsTheFirstLineAsDosText) {
  for (const PrefixCase& c : kPrefixCases) {
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.file.data()),
                                        c.file.size());
    EXPECT_EQ(testing::Visible(ReadStampPrefix(bytes)), testing::Visible(c.prefix))
        << c.note << ": " << testing::Visible(c.file);
  }
}

}  // namespace
}  // namespace mailverify
