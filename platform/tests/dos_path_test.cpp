#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/tests/temp_dir.h"
#include "tests/fixtures/coarse_mount.h"

namespace platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

TEST(DosPath, FindsExistingNamesWithoutRegardToCase) {
  TempDir t;
  t.Write("Net/connect.2", "x");
  struct Row {
    const char* dos;
    const char* host;
  } rows[] = {
      {"NET\\CONNECT.2", "Net/connect.2"},
      {"net\\\\connect.2", "Net/connect.2"},  // the doubled separator of "%s\\%s"
      {"NET/Connect.2", "Net/connect.2"},
      {"NET\\NEW.TMP", "Net/NEW.TMP"},  // a new file keeps the program's spelling
      {"NONE\\P99.NET", "NONE/P99.NET"},
      {"NET\\", "Net"},
  };
  for (const auto& r : rows) {
    HostPath p = ResolveDosPath(r.dos);
    ASSERT_TRUE(p.ok) << r.dos << ": " << p.error;
    EXPECT_EQ(p.path, r.host) << r.dos;
  }
}

// Directory strings as DOS programs left them in the BBS's files: blanks at the end of a name
// are DOS's padding and name nothing, unless a Linux name is spelt with them.
TEST(DosPath, BlanksEndingANameAreDosPadding) {
  TempDir t;
  t.Write("Net/connect.2", "x");
  t.Write("Net/notes ", "a Linux name");
  const std::string root = t.path().string();
  ScopedEnv drive("KORVEX_DRIVE_C", root.c_str());
  struct Row {
    std::string dos;
    std::string host;
  } rows[] = {
      {"NET  \\CONNECT.2", "Net/connect.2"},
      {"NET  \\\\CONNECT.2", "Net/connect.2"},
      {"NET\\ \\CONNECT.2", "Net/connect.2"},
      {"NET\\CONNECT.2   ", "Net/connect.2"},
      {"C:\\NET \\connect.2", root + "/Net/connect.2"},
      {"NET \\NEW.TMP ", "Net/NEW.TMP"},
      {"NEW \\DIR  \\P99.NET", "NEW/DIR/P99.NET"},
      {"NET\\NOTES ", "Net/notes "},
      {root + "/Net /connect.2", root + "/Net /connect.2"},  // a host path is taken as it is
  };
  for (const auto& r : rows) {
    HostPath p = ResolveDosPath(r.dos);
    ASSERT_TRUE(p.ok) << r.dos << ": " << p.error;
    EXPECT_EQ(p.path, r.host) << "[" << r.dos << "]";
  }
}

// Another program's change, made once what the lookups knew is no longer fresh.
void LetListingsAge() {
  std::this_thread::sleep_for(std::chrono::milliseconds(kListingFreshForMs + 25));
}

TEST(DosPath, KeptListingsFollowWhatChangesInTheDirectory) {
  // Lookups in a lower-case tree keep the directory's listing; each step below changes the
  // directory and the next lookup must see the change as a fresh read would.
  TempDir t;
  t.Write("net/bbslist.1", "x");
  EXPECT_EQ(ResolveDosPath("NET\\BBSLIST.1").path, "net/bbslist.1");
  EXPECT_EQ(ResolveDosPath("NET\\P99.NET").path, "net/P99.NET");  // missing: handed out
  std::string error;
  // Created by the program under the spelling handed out, found under another.
  ASSERT_TRUE(WriteWholeFile("NET\\P99.NET", {}, error)) << error;
  EXPECT_EQ(ResolveDosPath("net\\p99.net").path, "net/P99.NET");
  EXPECT_EQ(ResolveDosPath("NET\\P99.NET").path, "net/P99.NET");
  // Renamed by another program.
  LetListingsAge();
  std::filesystem::rename(t.path() / "net" / "bbslist.1", t.path() / "net" / "BbsList.1");
  EXPECT_EQ(ResolveDosPath("NET\\BBSLIST.1").path, "net/BbsList.1");
  // Deleted, then created again by the program in another spelling.
  ASSERT_TRUE(DeleteFile("NET\\BBSLIST.1", error)) << error;
  EXPECT_EQ(ResolveDosPath("NET\\BBSLIST.1").path, "net/BBSLIST.1");
  ASSERT_TRUE(WriteWholeFile("NET\\BBSLIST.1", {}, error)) << error;
  EXPECT_EQ(ResolveDosPath("net\\bbslist.1").path, "net/BBSLIST.1");
  // An exact spelling beside a kept listing still wins.
  LetListingsAge();
  t.Write("net/bbslist.1", "lower");
  EXPECT_EQ(ResolveDosPath("net\\bbslist.1").path, "net/bbslist.1");
  EXPECT_EQ(ResolveDosPath("NET\\BBSLIST.1").path, "net/BBSLIST.1");
}

TEST(DosPath, ResolvedDirectoriesGiveWayWhenTheyAreGone) {
  TempDir t;
  t.Write("Data/a.txt", "x");
  EXPECT_EQ(ResolveDosPath("DATA\\A.TXT").path, "Data/a.txt");
  EXPECT_EQ(ResolveDosPath("DATA\\NEW.TXT").path, "Data/NEW.TXT");
  // Another program moves the directory away and puts another in its place.
  LetListingsAge();
  std::filesystem::rename(t.path() / "Data", t.path() / "old");
  t.Write("data/a.txt", "y");
  EXPECT_EQ(ResolveDosPath("DATA\\A.TXT").path, "data/a.txt");
  EXPECT_EQ(ResolveDosPath("Data\\b.txt").path, "data/b.txt");
}

TEST(DosPath, AFreshListingStillLooksForWhatItLacks) {
  // Back to back, the kept listing answers for what it holds; a name it lacks that another
  // program has just made is found all the same, in its own spelling.
  TempDir t;
  t.Write("net/bbslist.1", "x");
  EXPECT_EQ(ResolveDosPath("NET\\BBSLIST.1").path, "net/bbslist.1");
  EXPECT_EQ(ResolveDosPath("NET\\BBSLIST.2").path, "net/BBSLIST.2");
  // Past a tick of the directory's timestamps (10 ms where they are coarsest), within the
  // freshness.
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  t.Write("net/bbslist.2", "new");
  EXPECT_EQ(ResolveDosPath("NET\\BBSLIST.2").path, "net/bbslist.2");
  EXPECT_EQ(ResolveDosPath("NET\\BBSLIST.1").path, "net/bbslist.1");
}

TEST(DosPath, AChangeWithinTheTimestampsTickIsSeenOnceTheListingAges) {
  // Where a directory keeps whole seconds, another program's change in the second of a look
  // leaves its stat as it was; the listing read then must not stand for it for good.
  fixtures::CoarseTimestampMount coarse;
  if (!coarse.ok()) GTEST_SKIP() << "no ext2 image can be mounted here (root and a loop device)";
  const std::string mount = coarse.path().string();
  const ScopedEnv on_mount("TMPDIR", mount.c_str());
  TempDir t;
  namespace fs = std::filesystem;
  const struct {
    const char* why;
    const char* dir;
    const char* before;  // the file there at the first look, or none
    const char* after;   // the file there once another program is done, or none
    const char* dos;
  } rows[] = {
      {"a received update arrives", "new", nullptr, "new/bbslist.257", "NEW\\BBSLIST.257"},
      {"its case is changed", "case", "case/bbslist.1", "case/BBSLIST.1", "CASE\\BBSLIST.1"},
      {"it is deleted", "gone", "gone/bbslist.2", nullptr, "GONE\\BBSLIST.2"},
  };
  fixtures::CoarseTimestampMount::StartOfSecond();
  for (const auto& r : rows) {
    fs::create_directory(t.path() / r.dir);
    t.Write(std::string(r.dir) + "/other", "keeps the directory listed");
    if (r.before != nullptr) t.Write(r.before, "x");
  }
  for (const auto& r : rows) {
    EXPECT_EQ(OrdinaryFileExists(r.dos), r.before != nullptr) << r.why;
  }
  for (const auto& r : rows) {
    if (r.before != nullptr && r.after != nullptr) {
      fs::rename(t.path() / r.before, t.path() / r.after);
    } else if (r.before != nullptr) {
      fs::remove(t.path() / r.before);
    } else {
      t.Write(r.after, "y");
    }
  }
  LetListingsAge();
  for (const auto& r : rows) {
    EXPECT_EQ(OrdinaryFileExists(r.dos), r.after != nullptr) << r.why;
    if (r.after != nullptr) {
      EXPECT_EQ(ResolveDosPath(r.dos).path, r.after) << r.why;
    }
  }
}

TEST(DosPath, PrefersTheExactSpellingWhenTwoDiffer) {
  TempDir t;
  t.Write("a/BBSLIST.0", "upper");
  t.Write("a/bbslist.0", "lower");
  EXPECT_EQ(ResolveDosPath("a\\bbslist.0").path, "a/bbslist.0");
  EXPECT_EQ(ResolveDosPath("a\\BBSLIST.0").path, "a/BBSLIST.0");
}

// Typed names and names from the command line are code page 437; Linux names are UTF-8.
TEST(DosPath, FindsUtf8NamesByTheirCodePage437Spelling) {
  TempDir t;
  t.Write("net/f\xC3\xAFle.txt", "i diaeresis");
  t.Write("net/m\xC3\xBCller.txt", "u umlaut");
  t.Write("net/caf\xE9.txt", "not UTF-8");
  struct Row {
    const char* dos;
    const char* host;
  } rows[] = {
      {"NET\\F\x8BLE.TXT", "net/f\xC3\xAFle.txt"},
      {"NET\\M\x9ALLER.TXT", "net/m\xC3\xBCller.txt"},  // capital U umlaut finds the small one
      {"NET\\m\x81ller.txt", "net/m\xC3\xBCller.txt"},
      {"NET\\CAF\xE9.TXT", "net/caf\xE9.txt"},  // bytes as on disk still match
      {"NET\\CAF\x82.TXT", "net/caf\xE9.txt"},  // the Latin-1 spelling of the same letters
      {"NET\\CAF\x83.TXT", "net/CAF\x83.TXT"},  // spelt no way on disk: a new file
      {"NET\\FILE.TXT", "net/FILE.TXT"},
  };
  for (const auto& r : rows) {
    HostPath p = ResolveDosPath(r.dos);
    ASSERT_TRUE(p.ok) << r.dos << ": " << p.error;
    EXPECT_EQ(p.path, r.host) << r.dos;
  }
}

// Trees copied from FAT disks hold names above 127 as raw code page 437 bytes, in either case
// where a tool lowered the ASCII letters, or turned into Latin-1; a name typed in code page 437
// finds each, and UTF-8 wins where two spellings are there.
TEST(DosPath, FindsCopiedNamesWhateverTheirCharset) {
  TempDir t;
  struct Row {
    const char* on_disk;  // also the directory's name, one per row
    const char* typed;
  } rows[] = {
      {"raw/M\x9ALLER.TXT", "M\x9ALLER.TXT"},
      {"rawlower/m\x81ller.txt", "M\x9ALLER.TXT"},
      {"rawmixed/M\x81ller.TXT", "m\x9Aller.txt"},
      {"latin1/M\xDCLLER.TXT", "M\x9ALLER.TXT"},
      {"latin1lower/m\xFCller.txt", "m\x81ller.txt"},
      {"latin1accent/caf\xE9.txt", "CAF\x90.TXT"},  // E acute's capital
  };
  for (const auto& r : rows) t.Write(r.on_disk, "x");
  for (const auto& r : rows) {
    const std::string dir = std::string(r.on_disk).substr(0, std::string(r.on_disk).find('/'));
    HostPath p = ResolveDosPath(dir + "\\" + r.typed);
    ASSERT_TRUE(p.ok) << r.on_disk << ": " << p.error;
    EXPECT_EQ(p.path, r.on_disk);
  }
  t.Write("both/m\xFCller.txt", "Latin-1");
  t.Write("both/m\xC3\xBCller.txt", "UTF-8");
  EXPECT_EQ(ResolveDosPath("BOTH\\M\x9ALLER.TXT").path, "both/m\xC3\xBCller.txt");
  // A byte that Latin-1 gives no letter is read as code page 437 alone.
  t.Write("c1/\x9A.TXT", "x");
  EXPECT_EQ(ResolveDosPath("C1\\\x81.TXT").path, "c1/\x9A.TXT");
  EXPECT_EQ(ResolveDosPath("C1\\\xDC.TXT").path, "c1/\xDC.TXT");
}

TEST(DosPath, DriveLettersGoThroughTheEnvironment) {
  TempDir t;
  t.Write("bbs/NET/BBSDATA.NET", "x");
  std::string root = (t.path() / "bbs").string();
  ScopedEnv drive("KORVEX_DRIVE_C", root.c_str());
  HostPath p = ResolveDosPath("c:\\net\\bbsdata.net");
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.path, root + "/NET/BBSDATA.NET");

  ScopedEnv unmapped("KORVEX_DRIVE_D", nullptr);
  HostPath d = ResolveDosPath("D:\\WWIV\\NET\\");
  EXPECT_FALSE(d.ok);
  EXPECT_NE(d.error.find("KORVEX_DRIVE_D"), std::string::npos) << d.error;
}

// As on DOS, the parent of a drive's root is the root itself: no path on a mapped drive leads
// above the directory that stands for it.
TEST(DosPath, ParentOfADriveRootIsTheRoot) {
  TempDir t;
  t.Write("bbs/NET/BBSDATA.NET", "x");
  t.Write("OUTSIDE.TXT", "x");
  t.Write("NET/BBSDATA.NET", "x");
  const std::filesystem::path root = t.path() / "bbs";
  ScopedEnv drive("KORVEX_DRIVE_C", root.string().c_str());
  struct Row {
    const char* dos;
    std::filesystem::path host;
  } rows[] = {
      {"C:\\..\\NET\\BBSDATA.NET", root / "NET/BBSDATA.NET"},
      {"C:\\NET\\..\\..\\NET\\bbsdata.net", root / "NET/BBSDATA.NET"},
      {"C:..\\..\\OUTSIDE.TXT", root / "OUTSIDE.TXT"},
      {"c:/../..", root},
      {"C:\\NET\\..\\NET\\BBSDATA.NET", root / "NET/BBSDATA.NET"},
  };
  for (const auto& r : rows) {
    HostPath p = ResolveDosPath(r.dos);
    ASSERT_TRUE(p.ok) << r.dos << ": " << p.error;
    EXPECT_EQ(std::filesystem::weakly_canonical(p.path), std::filesystem::weakly_canonical(r.host))
        << r.dos << " gave " << p.path;
  }
}

TEST(DosPath, PlainFileNames) {
  for (const char* good : {"BBSLIST.NET", "DE257.EXE", "A", "CONNECT.123"}) {
    EXPECT_TRUE(IsPlainDosFileName(good)) << good;
  }
  for (const char* bad :
       {"", "..", "NET\\X", "../etc/passwd", "C:X", "*.NET", "A?", "THIRTEEN.CHAR", "A\nB"}) {
    EXPECT_FALSE(IsPlainDosFileName(bad)) << bad;
  }
  EXPECT_EQ(DosBaseName("C:\\WWIV\\NET\\BBSLIST.0"), "BBSLIST.0");
}

}  // namespace
}  // namespace platform

TEST(DosPath, PathsAreShownOnceInDosForm) {
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"NET\\P99.NET", "NET\\P99.NET"},
      {"NET\\\\P99.NET", "NET\\P99.NET"},
      {"NET/P99.NET", "NET\\P99.NET"},
      {"NET/\\P99.NET", "NET\\P99.NET"},
      {"C:\\WWIV\\DATA\\\\NETWORKS.DAT", "C:\\WWIV\\DATA\\NETWORKS.DAT"},
      {"/srv/bbs/NET//P99.NET", "/srv/bbs/NET/P99.NET"},
      {"P99.NET", "P99.NET"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ShownPath(c.path), c.shown) << c.path;
}
