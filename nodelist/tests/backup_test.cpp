#include "nodelist/backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "nodelist/tests/test_tree.h"

namespace nodelist {
namespace {

using testing::TestTree;
namespace fs = std::filesystem;

std::string Stamp(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::time_t kNoon = 1798000000;  // some day in 2026

TEST(BackupTest, CopiesUnderItsTimeAndMakesTheDirectory) {
  TestTree t;
  t.Write("CONNECT.3", "@1 2=1.00\r\n");
  BackupResult r;
  ASSERT_TRUE(BackupFileAt(t.dir(), "CONNECT.3", kNoon, r)) << r.message;
  EXPECT_TRUE(r.copied);
  EXPECT_EQ(r.backup, "CONNECT.3." + Stamp(kNoon));
  EXPECT_EQ(t.Read("BACKUP/" + r.backup), "@1 2=1.00\r\n");
  EXPECT_EQ(t.Read("CONNECT.3"), "@1 2=1.00\r\n");

  // Nothing to keep is no failure, and writes nothing.
  ASSERT_TRUE(BackupFileAt(t.dir(), "BBSLIST.515", kNoon, r)) << r.message;
  EXPECT_FALSE(r.copied);
  EXPECT_EQ(Names(t.path("BACKUP")).size(), 1u);
}

TEST(BackupTest, SameSecondNeverOverwritesAndTheLastTwentyStay) {
  TestTree t;
  for (int i = 0; i < 3; ++i) {
    t.Write("BBSLIST.515", "copy " + std::to_string(i));
    BackupResult r;
    ASSERT_TRUE(BackupFileAt(t.dir(), "BBSLIST.515", kNoon, r)) << r.message;
  }
  std::string s = Stamp(kNoon);
  EXPECT_EQ(t.Read("BACKUP/BBSLIST.515." + s), "copy 0");
  EXPECT_EQ(t.Read("BACKUP/BBSLIST.515." + s + "-1"), "copy 1");
  EXPECT_EQ(t.Read("BACKUP/BBSLIST.515." + s + "-2"), "copy 2");

  // 25 more, a minute apart: only the newest 20 of this name remain, other names untouched.
  t.Write("CONNECT.3", "other");
  BackupResult r;
  ASSERT_TRUE(BackupFileAt(t.dir(), "CONNECT.3", kNoon, r));
  for (int i = 1; i <= 25; ++i) {
    t.Write("BBSLIST.515", "later " + std::to_string(i));
    ASSERT_TRUE(BackupFileAt(t.dir(), "BBSLIST.515", kNoon + 60 * i, r)) << r.message;
  }
  std::vector<std::string> names = Names(t.path("BACKUP"));
  ASSERT_EQ(names.size(), 21u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "CONNECT.3." + s), 1);
  for (int i = 6; i <= 25; ++i) {
    EXPECT_EQ(t.Read("BACKUP/BBSLIST.515." + Stamp(kNoon + 60 * i)), "later " + std::to_string(i));
  }
  EXPECT_FALSE(t.Exists("BACKUP/BBSLIST.515." + s + "-2"));
}

// Stamps are local clock readings, and a clock can go back (set right after running ahead,
// another time zone, the hour a fall-back repeats): a copy then carries an older stamp than
// copies made before it. It is still the copy of what is about to be replaced, and stays, and
// so do the copies made since: those stamped ahead of the clock are the older ones.
TEST(BackupTest, TheCopyJustMadeStaysWhenTheClockWentBack) {
  TestTree t;
  const std::time_t ahead = kNoon + 365 * 24 * 3600;
  for (int i = 0; i < kBackupsKept; ++i) {
    t.Write("BBSLIST.515", "ahead " + std::to_string(i));
    BackupResult r;
    ASSERT_TRUE(BackupFileAt(t.dir(), "BBSLIST.515", ahead + 60 * i, r)) << r.message;
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    t.Write("BBSLIST.515", "set right " + std::to_string(i));
    BackupResult r;
    ASSERT_TRUE(BackupFileAt(t.dir(), "BBSLIST.515", kNoon + 60 * i, r)) << r.message;
    ASSERT_TRUE(r.copied);
    EXPECT_EQ(t.Read("BACKUP/" + r.backup), "set right " + std::to_string(i));
    EXPECT_EQ(Names(t.path("BACKUP")).size(), static_cast<std::size_t>(kBackupsKept));
    for (int j = 0; j <= i; ++j) {
      EXPECT_EQ(t.Read("BACKUP/BBSLIST.515." + Stamp(kNoon + 60 * j)),
                "set right " + std::to_string(j))
          << "copy " << j;
    }
    EXPECT_FALSE(t.Exists("BACKUP/BBSLIST.515." + Stamp(ahead + 60 * i))) << "oldest ahead " << i;
  }
}

TEST(BackupTest, FailuresAreReportedAndNothingIsWrittenThroughALink) {
  struct Case {
    const char* why;
    void (*prepare)(const TestTree&);
    const char* says = nullptr;  // the whole message, where it does not carry a system text
  };
  const Case cases[] = {
      {"BACKUP is a file", [](const TestTree& t) { t.Write("BACKUP", "not a directory"); }},
      {"BACKUP is a link to a directory",
       [](const TestTree& t) {
         fs::create_directory(t.path("elsewhere"));
         fs::create_directory_symlink(t.path("elsewhere"), t.path("BACKUP"));
       },
       "Couldn't use BACKUP\\ for BBSLIST.513: a symbolic link is in the way (files are not "
       "written through links)"},
      {"the list is a directory",
       [](const TestTree& t) {
         fs::remove(t.path("BBSLIST.513"));
         fs::create_directory(t.path("BBSLIST.513"));
       },
       "Couldn't back up BBSLIST.513: not an ordinary file"},
      {"the list is larger than any backup",
       [](const TestTree& t) { fs::resize_file(t.path("BBSLIST.513"), kMaxBackupSize + 1); },
       "Couldn't back up BBSLIST.513: too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TestTree t;
    t.Write("BBSLIST.513", "pending");
    c.prepare(t);
    BackupResult r;
    EXPECT_FALSE(BackupFileAt(t.dir(), "BBSLIST.513", kNoon, r));
    EXPECT_FALSE(r.copied);
    EXPECT_NE(r.message.find("BBSLIST.513"), std::string::npos) << r.message;
    if (c.says != nullptr) {
      EXPECT_EQ(r.message, c.says);
    }
    if (fs::exists(t.path("elsewhere"))) {
      EXPECT_TRUE(fs::is_empty(t.path("elsewhere")));
    }
  }

  // A link planted at the copy's name is passed over, not written through.
  TestTree t;
  t.Write("BBSLIST.513", "pending");
  t.Write("target", "keep me");
  fs::create_directory(t.path("BACKUP"));
  fs::create_symlink(t.path("target"), t.path("BACKUP/BBSLIST.513." + Stamp(kNoon)));
  BackupResult r;
  ASSERT_TRUE(BackupFileAt(t.dir(), "BBSLIST.513", kNoon, r)) << r.message;
  EXPECT_EQ(r.backup, "BBSLIST.513." + Stamp(kNoon) + "-1");
  EXPECT_EQ(t.Read("target"), "keep me");
  EXPECT_EQ(t.Read("BACKUP/" + r.backup), "pending");
}

TEST(BackupTest, ALowerCaseBackupDirectoryIsUsed) {
  TestTree t;
  fs::create_directory(t.path("backup"));
  t.Write("CONNECT.1", "c");
  BackupResult r;
  ASSERT_TRUE(BackupFileAt(t.dir(), "CONNECT.1", kNoon, r)) << r.message;
  EXPECT_EQ(t.Read("backup/" + r.backup), "c");
  EXPECT_EQ(Names(t.path(".")), (std::vector<std::string>{"CONNECT.1", "backup"}));
}

}  // namespace
}  // namespace nodelist
