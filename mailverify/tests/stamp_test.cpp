// The stamp is the run of digits that opens the argument file, at most ten; nine-digit stamps
// read as they always did, and a short first line that goes on matches nothing.
#include "mailverify/stamp.h"

#include <gtest/gtest.h>

#include <string>

#include "mailverify/tests/bbs_tree.h"

namespace mailverify {
namespace {

// One row of the table: the whole content of a file and the exact prefix expected from it. A row
// with a stamp expects its digits plus one trailing blank, otherwise an empty string.
struct PrefixCase {
  const char* note;
  // A std::string rather than a char pointer, so that a zero byte can sit inside the content.
  std::string file;
  std::string prefix;
};

// Literals are split after \x1a and \0 because the digits that follow would otherwise join the
// escape. The zero-byte row passes length 7 (3 + 1 + 3), as without it the string would end at
// "123".
const PrefixCase kPrefixCases[] = {
    {"nine digits alone", "757605909", "757605909 "},
    {"nine digits and a line break", "757605909\r\n", "757605909 "},
    {"nine digits: what follows a non-digit does not matter", "757605909 and more", "757605909 "},
    {"ten digits, as every stamp since 2001", "1797960000", "1797960000 "},
    {"ten digits and a line break", "1797960000\r\n", "1797960000 "},
    {"ten digits and a bare LF", "1797960000\nrest", "1797960000 "},
    {"eleven digits: the ten of a 32-bit time are taken", "12345678901", "1234567890 "},
    {"short stamp that is the whole text", "12345", "12345 "},
    {"short line: CR LF after it means no prefix", "12345\r\nmore", ""},
    {"short line with a bare LF", "12345\nmore", ""},
    {"eight digits and CR LF", "12345678\r\n", ""},
    {"a line break inside the digits", "7576\r\n05909", ""},
    {"a lone CR inside the digits", "12\r34", ""},
    {"no digits", "Mail To All", ""},
    {"a blank before the digits", " 757605909", ""},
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

TEST(StampPrefix, IsTheDigitsThatOpenTheFile) {
  for (const PrefixCase& c : kPrefixCases) {
    // The span borrows c.file's bytes, and size() keeps those after a zero byte in view.
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.file.data()),
                                        c.file.size());
    // EXPECT_EQ does not stop the loop, so one run reports each failing row, identified by its
    // note.
    EXPECT_EQ(testing::Visible(ReadStampPrefix(bytes)), testing::Visible(c.prefix))
        << c.note << ": " << testing::Visible(c.file);
  }
}

}  // namespace
}  // namespace mailverify
