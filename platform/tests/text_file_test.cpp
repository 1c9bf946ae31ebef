/*
 * Checks text reading and writing with CR LF line ends, a ^Z end mark and a size limit. The
 * table-driven tests run each row's bytes through a TextReader or DosLineEnds and name a failing
 * row by its reason; the others write files and compare what is on disk. Tests that touch files
 * first make a TempDir, which becomes the working directory, so the bare file names resolve inside
 * it.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <vector>

#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

using testing::TempDir;

// Collects pieces until ReadLine returns false. A file that can't be opened gives an empty list,
// just as an empty file does.
std::vector<std::string> ReadAll(const char* name, std::size_t max_chars) {
  TextReader r;
  std::vector<std::string> lines;
  if (!r.Open(name)) return lines;
  std::string line;
  while (r.ReadLine(line, max_chars)) lines.push_back(line);
  return lines;
}

TEST(TextFile, ReadsLikeTheDosRuntime) {
  TempDir t;
  struct Row {
    std::string bytes;
    std::size_t max;
    std::vector<std::string> lines;
    const char* why;
  } rows[] = {
      {"a\r\nb\r\n", 78, {"a\n", "b\n"}, "CR LF becomes a line feed"},
      {"a\nb", 78, {"a\n", "b"}, "bare line feeds and a last line without one"},
      {"one\r\n\x1Atwo\r\n", 78, {"one\n"}, "^Z ends the text"},
      {"abcdef\r\n", 4, {"abcd", "ef\n"}, "a long line arrives in pieces"},
      {"abc\r\n", 4, {"abc\n"}, "the line feed counts toward the limit"},
      {"abcd\r\n", 4, {"abcd", "\n"}, "so a line of exactly the limit leaves an empty piece"},
      {"a\rb\r\n", 78, {"a\rb\n"}, "a lone CR stays"},
      {"", 78, {}, "empty file"},
  };
  for (const auto& r : rows) {
    t.Write("T.TXT", r.bytes);
    // Written as T.TXT but opened as t.txt: the lookup must ignore case for the rows with text to
    // pass.
    EXPECT_EQ(ReadAll("t.txt", r.max), r.lines) << r.why;
  }
}

TEST(TextFile, DosLineEndsTurnOnlyBareLfsIntoCrLf) {
  struct Row {
    const char* why;
    std::string in, out;
  };
  // The last row gives its lengths because its text begins with a NUL, which would end a plain C
  // string at once; the literal is split after \x03 so that the 1 isn't read as another hex digit.
  const Row rows[] = {
      {"bare LFs", "Line one\nline two\n", "Line one\r\nline two\r\n"},
      {"CR LF stays", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"a lone CR stays", "a\rb\r", "a\rb\r"},
      {"mixed", "a\nb\r\nc\rd\n\n\r\r\n", "a\r\nb\r\nc\rd\r\n\r\n\r\r\n"},
      {"LF first", "\nx", "\r\nx"},
      {"LF before CR", "a\n\rb", "a\r\n\rb"},
      {"empty", "", ""},
      {"no final line end", "a\nlast", "a\r\nlast"},
      {"other bytes untouched",
       std::string("\0\x1a\xC4\x03"
                   "1\n",
                   6),
       std::string("\0\x1a\xC4\x03"
                   "1\r\n",
                   7)},
  };
  for (const Row& r : rows) {
    const std::vector<std::uint8_t> in(r.in.begin(), r.in.end());
    const std::vector<std::uint8_t> out = DosLineEnds(in);
    EXPECT_EQ(std::string(out.begin(), out.end()), r.out) << r.why;
  }
}

TEST(TextFile, WritesCrLfAndAppendsWhole) {
  TempDir t;
  std::string error;
  ASSERT_TRUE(WriteText("SUBS.INF", "\n", error)) << error;
  EXPECT_EQ(t.Read("SUBS.INF"), "\r\n");
  ASSERT_TRUE(AppendText("BBSLIST.514", "@7    .\n", error));
  ASSERT_TRUE(AppendText("BBSLIST.514", "@8    .\n", error));
  EXPECT_EQ(t.Read("BBSLIST.514"), "@7    .\r\n@8    .\r\n");
  EXPECT_EQ(ToDosText("a\nb\r\n"), "a\r\nb\r\r\n");

  TextReader r;
  EXPECT_FALSE(r.Open("MISSING.TXT"));
  EXPECT_NE(r.error().find("MISSING.TXT"), std::string::npos);
}

TEST(TextFile, ALineIsAddedToATextNoBiggerThanATextFileCanBe) {
  TempDir t;
  const std::string line = "@9 .\r\n";
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
  std::string error;
  ASSERT_TRUE(AppendTextLine("N1.NET", bytes, error)) << error;
  EXPECT_EQ(t.Read("N1.NET"), line);
  TextLineOptions must_exist;
  must_exist.create = false;
  EXPECT_FALSE(AppendTextLine("N2.NET", bytes, error, must_exist));
  EXPECT_FALSE(std::filesystem::exists("N2.NET"));
  // A sparse file past the limit: refused unread, and left as it was.
  std::filesystem::resize_file("N1.NET", kTextFileLimit + 1);
  // Cleared so that the text looked for below can only come from this call.
  error.clear();
  EXPECT_FALSE(AppendTextLine("N1.NET", bytes, error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
  EXPECT_EQ(std::filesystem::file_size("N1.NET"), kTextFileLimit + 1);
}

}  // namespace
}  // namespace platform
