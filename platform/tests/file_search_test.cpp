/*
 * Checks the DOS wildcard rules on bare names, then the searches on a real directory tree. The
 * relative DOS paths reach the files written here because the temporary directory is the current
 * one. Lookups ignore case, follow links to files, and leave out directories and names that begin
 * with a dot.
 */
#include "platform/file_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

using testing::TempDir;

TEST(DosPattern, EightThreeRules) {
  struct Row {
    const char* name;
    const char* pattern;
    bool match;
  } rows[] = {
      {"BBSLIST.0", "BBSLIST.*", true}, {"bbslist.10", "BBSLIST.*", true},
      {"BBSLIST", "BBSLIST.*", true},   {"BBSLIST.0", "BBS*", false},
      {"BBSLIST", "BBS*", true},        {"ANY.TXT", "*.*", true},
      {"NOEXT", "*.*", true},           {"CONNECT.1", "CONNECT.?", true},
      {"CONNECT.", "CONNECT.?", true},  {"CONNECT.12", "CONNECT.?", false},
      {"FOO.BAK", "*.BAK", true},       {"FOO.BAKX", "*.BAK", false},
      {"DE257.EXE", "DE???.EXE", true}, {"DE1.EXE", "DE???.EXE", true},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(MatchesDosPattern(r.name, r.pattern), r.match) << r.name << " ~ " << r.pattern;
  }
}

TEST(FileSearch, OrdinaryFilesOnly) {
  TempDir t;
  t.Write("NET/BBSLIST.0", "a");
  t.Write("NET/bbslist.1", "b");
  t.Write("NET/.hidden.1", "c");
  std::filesystem::create_directories(t.path() / "NET" / "BBSLIST.DIR");
  auto names = FindFiles("NET\\BBSLIST.*");
  // A directory is read in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"BBSLIST.0", "bbslist.1"}));

  // Link targets are relative to the directory holding the link, so both point inside NET.
  std::filesystem::create_symlink("BBSLIST.0", t.path() / "NET" / "TO_FILE.1");
  std::filesystem::create_symlink("BBSLIST.DIR", t.path() / "NET" / "TO_DIR.1");
  // The second time round the answers come from the listing just read: the same answers.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(OrdinaryFileExists("net\\BBSLIST.1"));
    EXPECT_TRUE(OrdinaryFileExists("NET\\TO_FILE.1"));  // read through the link
    EXPECT_FALSE(OrdinaryFileExists("NET\\TO_DIR.1"));
    EXPECT_FALSE(OrdinaryFileExists("NET\\BBSLIST.DIR"));
    EXPECT_FALSE(OrdinaryFileExists("NET\\.hidden.1"));
    // A wildcard is not expanded here, although files matching it exist.
    EXPECT_FALSE(OrdinaryFileExists("NET\\BBSLIST.*"));
    EXPECT_FALSE(OrdinaryFileExists("NET\\MISSING"));
  }
  // A missing directory gives an empty result, just as a search without matches would.
  EXPECT_TRUE(FindFiles("NOWHERE\\*.*").empty());
}

}  // namespace
}  // namespace platform
