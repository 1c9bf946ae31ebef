/*
 * Checks how colour names and lines of a settings file become 16-bit colour numbers. The name
 * lookup is tested on its own first; the reading tests then write settings files into a BbsTree
 * and ask for keys. ReadColourKey is given no path, so its answer depends on the tree set up
 * before the call. The last test runs the shipped KORVEX.INI through both functions and compares
 * their results.
 */
#include "ui/colours.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/fixtures/bbs_tree.h"

namespace {

TEST(ColourByName, NamesAndShortenedNames) {
  // The index is the expected number, so the order matters: BLACK is 0, LIGHTGRAY 7, WHITE 15. It
  // also settles shortened names: LIGHT gives 7 because LIGHTGRAY comes before LIGHTBLUE at 9.
  const char* names[] = {"BLACK",    "BLUE",         "GREEN",      "CYAN",
                         "RED",      "MAGENTA",      "BROWN",      "LIGHTGRAY",
                         "DARKGRAY", "LIGHTBLUE",    "LIGHTGREEN", "LIGHTCYAN",
                         "LIGHTRED", "LIGHTMAGENTA", "YELLOW",     "WHITE"};
  for (std::uint16_t i = 0; i < 16; ++i) EXPECT_EQ(ui::ColourByName(names[i]), i) << names[i];
  // Unknown, overlong and empty names all give 0, the same as BLACK, so a caller can't tell them
  // apart by the result.
  struct Row {
    const char* text;
    std::uint16_t expected;
    const char* why;
  } rows[] = {
      {"lightcyan", 11, "any letter case"},
      {"LIGHT", 7, "a shortened name answers for the first name it begins"},
      {"B", 0, "BLACK is the first name beginning with B"},
      {"BLU", 1, "...and BLUE the first beginning with BLU"},
      {"Dark", 8, "shortened, mixed case"},
      {"", 0, "empty is BLACK"},
      {"WHITEX", 0, "longer than every name"},
      {"PURPLE", 0, "no such colour"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ui::ColourByName(r.text), r.expected) << r.text << ": " << r.why;
}

// The content is a std::string because one row builds its text at run time.
struct IniRow {
  const char* file;
  std::string content;
  const char* key;
  std::uint16_t expected;
  const char* why;
};

TEST(ReadColourKey, SettingsLines) {
  // Two rows need working out. 70000 keeps only its low 16 bits, 70000 - 65536 = 4464. After 124
  // A's the first piece is full, so the next one starts at SWINFG=5 and matches as if it were a
  // line of its own.
  const IniRow rows[] = {
      {"KORVEX.INI", "SWINFG=LightCyan\r\n", "SWINFG", 11, "name in mixed case"},
      {"KORVEX.INI", "SWINFG=LIGHT\r\n", "SWINFG", 7, "shortened name"},
      {"KORVEX.INI", "SWINFG= 14\r\n", "SWINFG", 14, "blank after the equals sign"},
      {"KORVEX.INI", "SWINFG=PURPLE\r\n", "SWINFG", 0, "unknown name is black"},
      {"KORVEX.INI", "SWINFG=BLUE \r\n", "SWINFG", 1, "blanks after a name are ignored"},
      {"KORVEX.INI", "SWINFG=BLUE\t \r\n", "SWINFG", 1, "a tab and a blank after a name"},
      {"KORVEX.INI", "SWINFG=BLUE\n", "SWINFG", 1, "a bare LF line end"},
      {"KORVEX.INI", "X=1\r\nSWINFG=15", "SWINFG", 15,
       "last line without a line end keeps "
       "its last character"},
      {"KORVEX.INI", "SWINFG=WHITE", "SWINFG", 15, "last line name without a line end"},
      {"KORVEX.INI", "SWINFGX=4\r\nSWINFG=2\r\n", "SWINFG", 4,
       "a line only has to begin "
       "with the key"},
      {"KORVEX.INI", "SWINFG\r\nSWINFG=3\r\n", "SWINFG", 0,
       "first matching line counts even "
       "without a value"},
      {"KORVEX.INI", "SWINFG=\r\nSWINFG=3\r\n", "SWINFG", 0, "empty value is black"},
      {"KORVEX.INI", "swinfg=yellow\r\n", "SWINFG", 14, "key without regard to case"},
      {"KORVEX.INI", "; SWINFG=2\r\n[KORVEX]\r\nSWINFG=9\r\n", "SWINFG", 9,
       "comments and section headers are passed over"},
      {"KORVEX.INI", "SWINFG==12==7\r\n", "SWINFG", 12, "a run of '=' is one separator"},
      {"KORVEX.INI", "SWINFG=200\r\n", "SWINFG", 200, "numbers are taken as they stand"},
      {"KORVEX.INI", "SWINFG=70000\r\n", "SWINFG", 70000 - 65536, "a 16-bit value"},
      {"KORVEX.INI", "SWINFG=12abc\r\n", "SWINFG", 12, "the leading number"},
      {"KORVEX.INI", "SWINBG=4\r\n", "SWINFG", 0, "a missing key is black"},
      {"KORVEX.INI", std::string(124, 'A') + "SWINFG=5\r\n", "SWINFG", 5,
       "a line longer than one read arrives in pieces of 124 characters"},
      {"WWIV.INI", "[WWIV]\r\nSWINFG=2\r\n", "SWINFG", 2, "WWIV.INI stands in for KORVEX.INI"},
      {"wwiv.ini", "SWINFG=3\r\n", "SWINFG", 3, "file names without regard to case"},
      {"WWIV.INI", "NODE=1\r\n", "SWINFG", 0, "a WWIV.INI without our keys gives black"},
  };
  for (const IniRow& r : rows) {
    SCOPED_TRACE(std::string(r.file) + " [" + r.content + "] " + r.key + ": " + r.why);
    // Each row gets its own tree: a KORVEX.INI kept from an earlier row would be read before the
    // WWIV.INI of a later one.
    fixtures::BbsTree tree;
    tree.WriteFile(r.file, r.content);
    const std::optional<std::uint16_t> value = ui::ReadColourKey(r.key);
    // An empty optional must not be dereferenced, so this stops the whole test, including the rows
    // still to come.
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, r.expected);
  }
}

TEST(ReadColourKey, OwnFileComesBeforeTheBbsFile) {
  fixtures::BbsTree tree;
  tree.WriteFile("WWIV.INI", "SWINFG=2\r\nSWINBG=6\r\n");
  // The two files disagree on SWINFG to show which was read: 1 comes from here, 2 would come from
  // WWIV.INI.
  tree.WriteFile("KORVEX.INI", "SWINFG=1\r\n");
  EXPECT_EQ(ui::ReadColourKey("SWINFG"), 1);
  // WWIV.INI is not consulted for a key our own file lacks.
  EXPECT_EQ(ui::ReadColourKey("SWINBG"), 0);
}

// No file at all gives an empty optional, unlike a missing key in a file that exists, which gives
// 0.
TEST(ReadColourKey, NeitherFileIsAFailureForTheCaller) {
  fixtures::BbsTree tree;
  EXPECT_FALSE(ui::ReadColourKey("SWINFG").has_value());
  // A directory of that name is no settings file either.
  tree.MakeDir("KORVEX.INI");
  EXPECT_FALSE(ui::ReadColourKey("SWINFG").has_value());
}

TEST(ReadColourKey, ShippedSchemeGivesEveryKeyItsOwnColour) {
  // The blanks at both ends let the search for a name between blanks match BLACK and WHITE too,
  // while a shortened LIGHT is not found.
  const char* kNames =
      " BLACK BLUE GREEN CYAN RED MAGENTA BROWN LIGHTGRAY DARKGRAY LIGHTBLUE LIGHTGREEN "
      "LIGHTCYAN LIGHTRED LIGHTMAGENTA YELLOW WHITE ";
  fixtures::BbsTree tree;
  std::ifstream in(std::string(KORVEX_SOURCE_DIR) + "/data/KORVEX.INI", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  tree.WriteFile("KORVEX.INI", text);
  const char* keys[] = {"FILLCHARFG", "FILLCHARBG", "PLINEFG", "PLINEBG",     "STITLEFG",
                        "STITLEBG",   "SWINFG",     "SWINBG",  "SBORDERFG",   "SBORDERBG",
                        "ITITLEFG",   "ITITLEBG",   "IWINFG",  "IWINBG",      "IBORDERFG",
                        "IBORDERBG",  "PDOWNFG",    "PDOWNBG", "PDOWNTEXTFG", "PDOWNTEXTBG",
                        "PDOWNKEYFG", "PDOWNKEYBG"};
  for (const char* key : keys) {
    // Each key has a line of its own, and no earlier line answers for it.
    const std::string line = std::string("\n") + key + "=";
    // The leading line feed skips commented-out keys and the equals sign rules out longer keys.
    // Unlike ReadColourKey, this search minds letter case.
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << key;
    const std::size_t start = at + line.size();
    // From SWINFG=WHITE and a CR LF this takes WHITE. A blank before the line end would stay in
    // the name and fail the full-name check.
    const std::string name = text.substr(start, text.find_first_of("\r\n", start) - start);
    // An earlier line that begins with the same key but has another colour would make the two
    // sides differ.
    EXPECT_EQ(ui::ReadColourKey(key), ui::ColourByName(name)) << key << "=" << name;
    EXPECT_NE(std::string(kNames).find(" " + name + " "), std::string::npos)
        << "a full colour name: " << key << "=" << name;
  }
  // Readable: text and background of each window differ.
  EXPECT_NE(ui::ReadColourKey("SWINFG"), ui::ReadColourKey("SWINBG"));
  // Numbers are compared, not spellings, so LIGHT and LIGHTGRAY would count as the same colour.
  EXPECT_NE(ui::ReadColourKey("IWINFG"), ui::ReadColourKey("IWINBG"));
  EXPECT_NE(ui::ReadColourKey("PLINEFG"), ui::ReadColourKey("PLINEBG"));
  EXPECT_NE(ui::ReadColourKey("PDOWNFG"), ui::ReadColourKey("PDOWNBG"));
}

}  // namespace
