// The real mailverify program in a throw-away BBS tree: main directory with CONFIG.DAT, the
// data directory with the mail base, the text-files directory with the network log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

#include "mailverify/run.h"
#include "mailverify/tests/bbs_tree.h"
#include "platform/ascii.h"
#include "tests/fixtures/tmux_session.h"

namespace mailverify::testing {
namespace {

const std::string kTitle = "757605909 Mail To All TestNet SysOps";
const std::string kGroupLine = "+Got mail-to-all-group-sysops";
const std::string kAllLine = "+Got mail-to-all-sysops";
const std::string kLogHead = "Net log\r\n" + kGroupLine + "\r\nReceived 3 files\r\n";
const std::string kGroupLog = kLogHead + kGroupLine + "\r\n";
const std::string kEmail = "BBS/DATA/EMAIL.DAT";
const std::string kLog = "BBS/GFILES/NETDAT0.LOG";
const std::string kStamp = "BBS/STAMP.NET";

std::string Join(const std::vector<std::string>& records) {
  std::string all;
  for (const auto& r : records) all += r;
  return all;
}

// The usual tree; the mail base is stored in capitals and found under its lower-case name.
void MakeTree(const TempTree& t, const std::string& stamp, const std::string& email,
              const std::string& log) {
  t.Write("BBS/CONFIG.DAT", ConfigDat("GFILES\\", "DATA\\"));
  t.Write(kEmail, email);
  t.Write(kLog, log);
  t.Write(kStamp, stamp);
}

// Word 511 written high byte first, and words that share one of its bytes, must not match.
const std::vector<std::string> kMixedBase = {
    MailRec("757605908 Mail To All TestNet SysOps", 511, 0, 1),  // another stamp
    MailRec(kTitle, 1, 2, 2),                                    // verified before
    MailRec(kTitle, 0xFF01, 0, 3),
    MailRec(kTitle, 0x03FF, 0, 4),
    MailRec(kTitle, 511, 0x41, 5),  // the one to verify; other flag bits stay
    MailRec(kTitle, 511, 0, 6),     // a later copy is never looked at
    MailRec("Re: " + kTitle, 511, 0, 7),
};

// A title that fills the whole record: no terminator anywhere, the word inside its bytes.
std::string UnterminatedRecord() {
  std::string r = "757605909 " + std::string(69, 'A');
  r += "\xff\x01"
       "B"
       "D" +
       std::string(17, 'E');
  return r;
}

struct ScanCase {
  const char* note;
  std::string stamp;                 // the argument file
  std::vector<std::string> records;  // whole records of email.dat
  std::string tail;                  // bytes after the last whole record
  int verified;                      // index of the record to verify, -1 for none
};

const ScanCase kScanCases[] = {
    {"nine-digit stamp: first awaiting mail verified, the rest untouched", "757605909", kMixedBase,
     "", 4},
    {"notice overwrites the start of a longer argument file and keeps its rest",
     "757605909\r\nthe remainder of a packet file that runs well past the notice text\r\n",
     {MailRec(kTitle, 511, 0, 1)},
     "",
     0},
    {"title without terminator is taken up to the record's end",
     "757605909",
     {MailRec(kTitle, 1, 0, 1), UnterminatedRecord()},
     "",
     1},
    {"ten-digit stamp: verified, not the nine-digit mail that shares its first digits",
     "1797960000\r\n",
     {MailRec("179796000 Mail To All TestNet SysOps", 511, 0, 1),
      MailRec("1797960000 Mail To All TestNet SysOps", 511, 0, 2)},
     "",
     1},
    {"nine-digit stamp: not the ten-digit mail that begins with it",
     "179796000",
     {MailRec("1797960000 Mail To All TestNet SysOps", 511, 0, 1)},
     "",
     -1},
    {"no digits: a title that begins with the same text is not touched",
     "Mail",
     {MailRec("Mail To All TestNet SysOps", 511, 0, 1)},
     "",
     -1},
    {"short first line: its line break belongs to the prefix",
     "7576059\r\nrest",
     {MailRec("7576059 Mail To All TestNet SysOps", 511, 0, 1)},
     "",
     -1},
    {"empty argument file matches nothing, not even a title opening with a blank",
     "",
     {MailRec(" Mail To All TestNet SysOps", 511, 0, 1)},
     "",
     -1},
    {"title shorter than the prefix does not match",
     "757605909",
     {MailRec("757605909", 511, 0, 1)},
     "",
     -1},
    {"a matching last record cut short is left alone",
     "757605909",
     {MailRec("757605908 Mail To All TestNet SysOps", 511, 0, 1)},
     MailRec(kTitle, 511, 0, 2).substr(0, 90),
     -1},
};

TEST(MailVerifyRun, ScansTheMailBase) {
  for (const ScanCase& c : kScanCases) {
    SCOPED_TRACE(c.note);
    TempTree t;
    ASSERT_TRUE(t.ok());
    const std::string email = Join(c.records) + c.tail;
    MakeTree(t, c.stamp, email, kGroupLog);

    RunResult r = RunMailVerify(t / "BBS", {"STAMP.NET"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(t.Exists("BBS/GFILES/net_log.tmp"));
    if (c.verified < 0) {
      EXPECT_EQ(Visible(r.out), Visible("Done\r"));
      EXPECT_EQ(t.Read(kEmail), email);
      EXPECT_FALSE(t.Exists(kStamp));
      EXPECT_EQ(t.Read(kLog), kGroupLog);
      continue;
    }
    const auto index = static_cast<std::size_t>(c.verified);
    const std::string& target = c.records[index];
    // The stamp's digits and a blank.
    const std::size_t prefix_len =
        std::min(c.stamp.find_first_not_of("0123456789"), c.stamp.size()) + 1;
    std::vector<std::string> expected = c.records;
    expected[index] = AsVerified(target, prefix_len);
    EXPECT_EQ(Visible(t.Read(kEmail)), Visible(Join(expected) + c.tail));

    const std::string title = ShortenedTitle(target, prefix_len);
    // Control codes of the title reach the terminal as blanks.
    EXPECT_EQ(Visible(r.out), Visible("Verifying " + platform::BlankControls(title) + "...Done\r"));
    std::string notice = Notice(title);
    if (c.stamp.size() > notice.size()) notice += c.stamp.substr(notice.size());
    EXPECT_EQ(Visible(t.Read(kStamp)), Visible(notice));
    EXPECT_EQ(Visible(t.Read(kLog)), Visible(kLogHead + kAllLine + "\r\n"));
  }
}

TEST(MailVerifyRun, VerifiedTitleLosesExactlyTheStamp) {
  TempTree t;
  ASSERT_TRUE(t.ok());
  MakeTree(t, "757605909", MailRec(kTitle, 511, 0, 1), kGroupLog);
  RunResult r = RunMailVerify(t / "BBS", {"STAMP.NET"});
  EXPECT_EQ(r.status, 0);
  const std::string record = t.Read(kEmail);
  EXPECT_EQ(record.substr(0, 27), std::string("Mail To All TestNet SysOps") + '\0');
  EXPECT_EQ(t.Read(kStamp),
            "\x03"
            "9-=[\x03"
            "1+Got \x03"
            "4Mail To All TestNet SysOps\x03"
            "9]=-\x03"
            "0");
}

struct LogCase {
  const char* note;
  std::string log;
  std::string expected;
};

const std::string kLongLine(149, 'x');

const LogCase kLogCases[] = {
    {"group line last, CR LF: replaced, the same line earlier copied", kGroupLog,
     kLogHead + kAllLine + "\r\n"},
    {"log of the group line alone", kGroupLine + "\r\n", kAllLine + "\r\n"},
    {"group line elsewhere, another line last: unchanged", kGroupLog + "Done\r\n",
     kGroupLog + "Done\r\n"},
    {"group line last without a line break: unchanged", kLogHead + kGroupLine,
     kLogHead + kGroupLine},
    {"group line with a trailing blank: unchanged", kLogHead + kGroupLine + " \r\n",
     kLogHead + kGroupLine + " \r\n"},
    {"bare LF line break is kept as it was", "a\n" + kGroupLine + "\n", "a\n" + kAllLine + "\n"},
    {"mixed line ends: CR LF lines stay CR LF, the LF-ended last line keeps its LF",
     kLogHead + kGroupLine + "\n", kLogHead + kAllLine + "\n"},
    {"mixed line ends: LF lines stay LF, the CR LF-ended last line keeps its CR LF",
     "a\nb\n" + kGroupLine + "\r\n", "a\nb\n" + kAllLine + "\r\n"},
    {"text ends at ^Z; what follows it is kept", kGroupLog + "\x1a",
     kLogHead + kAllLine + "\r\n\x1a"},
    {"LF-ended last line before ^Z and bytes after it", "a\n" + kGroupLine + "\n\x1a\x1a junk",
     "a\n" + kAllLine + "\n\x1a\x1a junk"},
    {"other bytes copied as they are: lone CR, zero, code page 437",
     std::string("x\ry\0z\xC4\xCD\r\n", 9) + kGroupLine + "\r\n",
     std::string("x\ry\0z\xC4\xCD\r\n", 9) + kAllLine + "\r\n"},
    {"no rewrite: an LF-only log with ^Z is left byte for byte", "a\nb\n\x1a", "a\nb\n\x1a"},
    {"a long line is read in 149-character pieces: a whole last piece counts",
     kLongLine + kGroupLine + "\r\n", kLongLine + kAllLine + "\r\n"},
    {"a long line whose last piece is not the group line: unchanged",
     kLongLine.substr(1) + kGroupLine + "\r\n", kLongLine.substr(1) + kGroupLine + "\r\n"},
    {"empty log: unchanged", "", ""},
};

TEST(MailVerifyRun, RewritesTheLastLogLine) {
  for (const LogCase& c : kLogCases) {
    SCOPED_TRACE(c.note);
    TempTree t;
    ASSERT_TRUE(t.ok());
    MakeTree(t, "757605909", MailRec(kTitle, 511, 0, 1), c.log);
    ::chmod((t / kLog).c_str(), 0640);
    RunResult r = RunMailVerify(t / "BBS", {"STAMP.NET"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Visible(t.Read(kLog)), Visible(c.expected));
    EXPECT_FALSE(t.Exists("BBS/GFILES/net_log.tmp"));
    struct stat st {};
    ASSERT_EQ(::stat((t / kLog).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
}

TEST(MailVerifyRun, LogThatCannotBeRewrittenStaysAsItWas) {
  {
    SCOPED_TRACE("no log: none is made");
    TempTree t;
    ASSERT_TRUE(t.ok());
    MakeTree(t, "757605909", MailRec(kTitle, 511, 0, 1), "");
    std::filesystem::remove(t / kLog);
    RunResult r = RunMailVerify(t / "BBS", {"STAMP.NET"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(t.Read(kEmail), AsVerified(MailRec(kTitle, 511, 0, 1), 10));
    EXPECT_FALSE(t.Exists(kLog));
    EXPECT_FALSE(t.Exists("BBS/GFILES/net_log.tmp"));
  }
  {
    SCOPED_TRACE("work file cannot be created: said, status 2, the log is left");
    TempTree t;
    ASSERT_TRUE(t.ok());
    MakeTree(t, "757605909", MailRec(kTitle, 511, 0, 1), kGroupLog);
    t.MakeDir("BBS/GFILES/net_log.tmp");
    RunResult r = RunMailVerify(t / "BBS", {"STAMP.NET"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Visible(r.out),
              Visible("Verifying Mail To All TestNet SysOps...\n\n!! ERROR:  Couldn't create "
                      "GFILES\\net_log.tmp (File exists) !!\r\n"));
    EXPECT_EQ(t.Read(kLog), kGroupLog);
    EXPECT_EQ(t.Read(kStamp), Notice("Mail To All TestNet SysOps"));
  }
  {
    SCOPED_TRACE("log there but not readable: said, status 2, the log is left");
    TempTree t;
    ASSERT_TRUE(t.ok());
    MakeTree(t, "757605909", MailRec(kTitle, 511, 0, 1), kGroupLog);
    ::chmod((t / kLog).c_str(), 0);
    RunResult r = RunMailVerify(t / "BBS", {"STAMP.NET"}, {}, 0, true);
    ::chmod((t / kLog).c_str(), 0644);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Visible(r.out),
              Visible("Verifying Mail To All TestNet SysOps...\n\n!! ERROR:  Couldn't open "
                      "GFILES\\NETDAT0.LOG: Permission denied !!\r\n"));
    EXPECT_EQ(t.Read(kLog), kGroupLog);
    EXPECT_EQ(t.Read(kEmail), AsVerified(MailRec(kTitle, 511, 0, 1), 10));
    EXPECT_EQ(t.Read(kStamp), Notice("Mail To All TestNet SysOps"));
    EXPECT_FALSE(t.Exists("BBS/GFILES/net_log.tmp"));
  }
  {
    SCOPED_TRACE("text-files directory on an unmapped drive: said with its variable, status 2");
    TempTree t;
    ASSERT_TRUE(t.ok());
    MakeTree(t, "757605909", MailRec(kTitle, 511, 0, 1), kGroupLog);
    t.Write("BBS/CONFIG.DAT", ConfigDat("Q:\\GFILES\\", "DATA\\"));
    RunResult r = RunMailVerify(t / "BBS", {"STAMP.NET"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("!! ERROR:  Couldn't open Q:\\GFILES\\NETDAT0.LOG: drive Q: is not "
                         "mapped; set KORVEX_DRIVE_Q"),
              std::string::npos)
        << Visible(r.out);
    EXPECT_EQ(t.Read(kEmail), AsVerified(MailRec(kTitle, 511, 0, 1), 10));
  }
  {
    SCOPED_TRACE("writing the new log fails: said, and the old log is kept");
    // The disk takes the record and the notice but not a log this long.
    const std::string long_log = std::string(300, 'x') + "\r\n" + kGroupLog;
    TempTree t;
    ASSERT_TRUE(t.ok());
    MakeTree(t, "757605909", MailRec(kTitle, 511, 0, 1), long_log);
    RunResult r = RunMailVerify(t / "BBS", {"STAMP.NET"}, {}, 200);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("\n\n!! ERROR:  Couldn't write GFILES\\net_log.tmp ("), std::string::npos)
        << Visible(r.out);
    EXPECT_EQ(r.out.find("Done"), std::string::npos) << Visible(r.out);
    EXPECT_EQ(t.Read(kLog), long_log);
    EXPECT_FALSE(t.Exists("BBS/GFILES/net_log.tmp"));
    EXPECT_EQ(t.Read(kEmail), AsVerified(MailRec(kTitle, 511, 0, 1), 10));
  }
}

TEST(MailVerifyRun, MailRecordThatCannotBeWrittenChangesNothingElse) {
  // The record to verify is the fifth, bytes 400 to 499. A disk that takes no byte from the
  // limit on refuses its rewrite, wholly or from its middle; the record must then be as it was,
  // and neither the argument file nor the log may claim it was verified.
  const struct {
    const char* note;
    std::uint64_t limit;
  } kLimits[] = {
      {"limit before the record", 300},
      {"limit inside the record", 450},
  };
  for (const auto& c : kLimits) {
    SCOPED_TRACE(c.note);
    TempTree t;
    ASSERT_TRUE(t.ok());
    const std::string email = Join(kMixedBase);
    MakeTree(t, "757605909", email, kGroupLog);
    RunResult r = RunMailVerify(t / "BBS", {"STAMP.NET"}, {}, c.limit);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("!! ERROR:  Couldn't write"), std::string::npos) << Visible(r.out);
    EXPECT_NE(r.out.find("email.dat"), std::string::npos) << Visible(r.out);
    EXPECT_EQ(r.out.find("Done"), std::string::npos) << Visible(r.out);
    EXPECT_EQ(Visible(t.Read(kEmail)), Visible(email));
    EXPECT_EQ(t.Read(kStamp), "757605909");
    EXPECT_EQ(t.Read(kLog), kGroupLog);
  }
}

TEST(MailVerifyRun, NoticeThatCannotBeWrittenWholeLeavesTheArgumentFileAsItWas) {
  // The record fills the whole mail base, bytes 0 to 99, so any limit from 100 on lets it be
  // rewritten; its title of nearly a whole record makes a notice longer than that.
  const std::string record = UnterminatedRecord();
  const std::string title = ShortenedTitle(record, 10);
  const std::string notice = Notice(title);
  ASSERT_GT(notice.size(), 100u);
  const std::string long_stamp = "757605909\r\n" + std::string(140, 'p') + "\r\n";
  const struct {
    const char* note;
    std::string stamp;
    std::uint64_t limit;
    bool written;
  } kCases[] = {
      {"a shorter file is not left grown by part of the notice", "757605909", 100, false},
      {"a longer file gets back what the part of the notice covered", long_stamp, 100, false},
      {"the limit at the notice's end: written whole", "757605909", notice.size(), true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.note);
    TempTree t;
    ASSERT_TRUE(t.ok());
    MakeTree(t, c.stamp, record, kGroupLog);
    RunResult r = RunMailVerify(t / "BBS", {"STAMP.NET"}, {}, c.limit);
    const std::string verifying = "Verifying " + platform::BlankControls(title) + "...";
    if (c.written) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(Visible(r.out), Visible(verifying + "Done\r"));
      EXPECT_EQ(Visible(t.Read(kStamp)), Visible(notice));
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(
          Visible(r.out),
          Visible(verifying + "\n\n!! ERROR:  Couldn't write STAMP.NET (File too large) !!\r\n"));
      EXPECT_EQ(Visible(t.Read(kStamp)), Visible(c.stamp));
    }
    // The mail and its log line are done either way, as they were before the notice.
    EXPECT_EQ(Visible(t.Read(kEmail)), Visible(AsVerified(record, 10)));
    EXPECT_EQ(t.Read(kLog), kLogHead + kAllLine + "\r\n");
  }
}

struct ErrorCase {
  const char* note;
  std::vector<std::string> args;
  void (*spoil)(const TempTree&);  // what is wrong with the tree
  int status;
  std::string out;
};

const ErrorCase kErrorCases[] = {
    {"no argument", {}, [](const TempTree&) {}, 1, ""},
    {"argument file missing", {"NOSUCH.NET"}, [](const TempTree&) {}, 255, ""},
    {"argument file is a directory", {"DATA"}, [](const TempTree&) {}, 255, ""},
    {"argument file on a drive that is not mapped: said with its variable",
     {"C:\\WWIV\\STAMP.NET"},
     [](const TempTree&) {},
     255,
     "\n\n!! ERROR:  Couldn't open C:\\WWIV\\STAMP.NET: drive C: is not mapped; set "
     "KORVEX_DRIVE_C to the directory that stands for C:\\ !!\r\n"},
    {"no CONFIG.DAT",
     {"STAMP.NET"},
     [](const TempTree& t) { std::filesystem::remove(t / "BBS/CONFIG.DAT"); },
     255,
     "\n\n!! ERROR:  Couldn't open CONFIG.DAT !!\r\n"},
    {"no email.dat",
     {"STAMP.NET"},
     [](const TempTree& t) { std::filesystem::rename(t / kEmail, t / "BBS/DATA/EMAIL.OLD"); },
     255,
     "\n\n!! ERROR:  Couldn't open DATA\\email.dat !!\r\n"},
    {"data directory on a drive that is not mapped",
     {"STAMP.NET"},
     [](const TempTree& t) {
       t.Write("BBS/CONFIG.DAT", ConfigDat("GFILES\\", "C:\\WWIV\\DATA\\"));
     },
     255,
     "\n\n!! ERROR:  Couldn't open C:\\WWIV\\DATA\\email.dat !!\r\n"},
};

// The BBS may change the mail base between the read and the write (another node's mail, a
// pack): a mail that has taken the awaited one's place is never written over.
TEST(MailVerifyRun, AMailBaseChangedSinceItWasReadIsNotWrittenOver) {
  struct ChangingPort : platform::OutputPort {
    std::function<void()> on_verifying;
    std::string text;
    void Write(std::string_view s) override {
      text += s;
      if (s.starts_with("Verifying") && on_verifying) std::exchange(on_verifying, nullptr)();
    }
  };
  TempTree t;
  MakeTree(t, "757605909", MailRec(kTitle, 511, 0, 1), kGroupLog);
  const std::string other = MailRec("Another mail", 0, 0, 2);
  ChangingPort port;
  port.on_verifying = [&] { t.Write(kEmail, other); };
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(t / "BBS");
  const std::vector<std::string> args = {"mailverify", "STAMP.NET"};
  const int status = ::mailverify::RunMailVerify(args, port);
  std::filesystem::current_path(was);
  EXPECT_EQ(status, kExitWriteFailed);
  EXPECT_NE(port.text.find("changed since it was read; nothing was written"), std::string::npos)
      << port.text;
  EXPECT_EQ(t.Read(kEmail), other);
  EXPECT_EQ(t.Read(kStamp), "757605909") << "no notice for a mail not verified";
  EXPECT_EQ(t.Read(kLog), kGroupLog);
}

TEST(MailVerifyRun, ErrorsLeaveTheFilesAlone) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.note);
    TempTree t;
    ASSERT_TRUE(t.ok());
    const std::string email = Join(kMixedBase);
    MakeTree(t, "757605909", email, kGroupLog);
    c.spoil(t);
    RunResult r = RunMailVerify(t / "BBS", c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(Visible(r.out), Visible(c.out));
    EXPECT_EQ(t.Read(kStamp), "757605909");
    if (t.Exists(kEmail)) {
      EXPECT_EQ(t.Read(kEmail), email);
    }
    EXPECT_EQ(t.Read(kLog), kGroupLog);
  }
}

TEST(MailVerifyRun, SecondRunWithTheSameStampFindsNothing) {
  TempTree t;
  ASSERT_TRUE(t.ok());
  MakeTree(t, "757605909", MailRec(kTitle, 511, 0, 1), kGroupLog);
  ASSERT_EQ(RunMailVerify(t / "BBS", {"STAMP.NET"}).status, 0);
  const std::string email = t.Read(kEmail);
  const std::string log = t.Read(kLog);
  ASSERT_EQ(log, kLogHead + kAllLine + "\r\n");

  t.Write(kStamp, "757605909");
  RunResult r = RunMailVerify(t / "BBS", {"STAMP.NET"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Visible(r.out), Visible("Done\r"));
  EXPECT_EQ(t.Read(kEmail), email);
  EXPECT_EQ(t.Read(kLog), log);
  EXPECT_FALSE(t.Exists(kStamp));
}

TEST(MailVerifyRun, DriveLetterDirectoriesAndNamesInAnyCase) {
  TempTree t;
  ASSERT_TRUE(t.ok());
  t.Write("BBS/config.dat", ConfigDat("C:\\WWIV\\GFILES\\", "C:\\WWIV\\DATA\\"));
  t.Write("drive_c/wwiv/data/email.dat", MailRec(kTitle, 511, 0, 1));
  t.Write("drive_c/wwiv/gfiles/netdat0.log", kGroupLog);
  t.Write("in/stamp.net", "757605909");
  RunResult r = RunMailVerify(t / "BBS", {(t / "in/stamp.net").string()},
                              {{"KORVEX_DRIVE_C", (t / "drive_c").string()}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(t.Read("drive_c/wwiv/data/email.dat"), AsVerified(MailRec(kTitle, 511, 0, 1), 10));
  EXPECT_EQ(t.Read("drive_c/wwiv/gfiles/netdat0.log"), kLogHead + kAllLine + "\r\n");
  EXPECT_FALSE(t.Exists("drive_c/wwiv/gfiles/NETDAT0.LOG"));
  EXPECT_FALSE(t.Exists("drive_c/wwiv/gfiles/net_log.tmp"));
  EXPECT_EQ(t.Read("in/stamp.net"), Notice("Mail To All TestNet SysOps"));
}

TEST(MailVerifyRun, DirectoryStringsAsDosProgramsWroteThem) {
  const struct {
    const char* gfiles;
    const char* data;
  } cases[] = {
      {"GFILES", "DATA"},         // no final backslash
      {"gfiles/", ".\\data\\"},   // other separators and case
      {"GFILES  ", "DATA\\ "},    // blanks after the name
      {"C:\\GFILES", "c:/DATA"},  // on a mapped drive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("[") + c.gfiles + "] [" + c.data + "]");
    TempTree t;
    ASSERT_TRUE(t.ok());
    MakeTree(t, "757605909", MailRec(kTitle, 511, 0, 1), kGroupLog);
    t.Write("BBS/CONFIG.DAT", ConfigDat(c.gfiles, c.data));
    RunResult r =
        RunMailVerify(t / "BBS", {"STAMP.NET"}, {{"KORVEX_DRIVE_C", (t / "BBS").string()}});
    EXPECT_EQ(r.status, 0) << Visible(r.out);
    EXPECT_EQ(t.Read(kEmail), AsVerified(MailRec(kTitle, 511, 0, 1), 10));
    EXPECT_EQ(t.Read(kLog), kLogHead + kAllLine + "\r\n");
  }
}

TEST(MailVerifyRun, DirectoryStringsThatFillTheirFieldsEndThere) {
  // 80 characters and the backslash fill each field; CONFIG.DAT has no zero after either.
  const std::string gfiles(80, 'G'), data(80, 'D');
  TempTree t;
  ASSERT_TRUE(t.ok());
  std::string config = ConfigDat(gfiles + "\\", data + "\\");
  ASSERT_NE(config[kDataAt + kDirField], '\0');
  t.Write("BBS/CONFIG.DAT", config);
  t.Write("BBS/" + data + "/email.dat", MailRec(kTitle, 511, 0, 1));
  t.Write("BBS/" + gfiles + "/NETDAT0.LOG", kGroupLog);
  t.Write(kStamp, "757605909");
  RunResult r = RunMailVerify(t / "BBS", {"STAMP.NET"});
  EXPECT_EQ(r.status, 0) << Visible(r.out);
  EXPECT_EQ(t.Read("BBS/" + data + "/email.dat"), AsVerified(MailRec(kTitle, 511, 0, 1), 10));
  EXPECT_EQ(t.Read("BBS/" + gfiles + "/NETDAT0.LOG"), kLogHead + kAllLine + "\r\n");
}

// SIGTERM at random moments of real runs, as a shell's kill sends it: whatever moment it meets,
// the mail is verified with its notice and its log line, or nothing was changed.
// The real program started in the tree's main directory with `argument`, as from a shell (its
// signal dispositions), its input and output on /dev/null; not waited for. -1 when no process.
pid_t StartMailVerify(const TempTree& t, const std::string& argument) {
  const fixtures::ArgumentVector argv =
      fixtures::MakeArgumentVector(MAILVERIFY_PROGRAM, {argument});
  const pid_t pid = ::fork();
  if (pid == 0) {
    fixtures::GiveShellSignalDispositions();
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    if (::chdir((t / "BBS").c_str()) != 0) ::_exit(127);
    ::execv(argv.pointers[0], argv.pointers.data());
    ::_exit(127);
  }
  return pid;
}

TEST(MailVerifyRun, ATerminationSignalNeverLeavesTheMailVerifiedWithoutItsLogLine) {
  const std::string mail = MailRec(kTitle, 511, 0, 1);
  struct State {
    std::string email, stamp, log;
    bool operator==(const State&) const = default;
  };
  const auto state = [](const TempTree& t) {
    return State{t.Read(kEmail), t.Read(kStamp), t.Read(kLog)};
  };
  // One undisturbed run: what a run leaves, and how long it takes.
  State before, after;
  std::chrono::nanoseconds took{};
  {
    TempTree t;
    ASSERT_TRUE(t.ok());
    MakeTree(t, "757605909", mail, kGroupLog);
    before = state(t);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunMailVerify(t / "BBS", {"STAMP.NET"}).status, 0);
    took = std::chrono::steady_clock::now() - start;
    after = state(t);
    ASSERT_NE(after.log, before.log);
  }
  std::mt19937 random(20261223);
  std::uniform_int_distribution<std::int64_t> moment(0, took.count() * 3 / 2);
  int interrupted = 0;
  for (int round = 0; round < 300; ++round) {
    TempTree t;
    ASSERT_TRUE(t.ok());
    MakeTree(t, "757605909", mail, kGroupLog);
    const pid_t pid = StartMailVerify(t, "STAMP.NET");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::nanoseconds(moment(random)));
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) ++interrupted;
    const State now = state(t);
    EXPECT_TRUE(now == before || now == after)
        << "round " << round << ": email " << (now.email == after.email ? "verified" : "as it was")
        << ", log " << (now.log == after.log ? "rewritten" : "as it was") << ", notice "
        << (now.stamp == after.stamp ? "written" : "not written");
    EXPECT_FALSE(t.Exists("BBS/GFILES/net_log.tmp")) << "round " << round;
  }
  EXPECT_GT(interrupted, 0) << "no signal met a run";
}

// Two mails of the network verified at once each rewrite the network log through one work
// file: taken one after the other, the log stays whole and is changed once.
TEST(MailVerifyRun, RunsAtOnceRewriteTheLogOneAfterTheOther) {
  constexpr int kRuns = 4;
  // A long log keeps each rewrite going long enough for the runs to meet.
  std::string head = kLogHead;
  while (head.size() < (std::size_t{4} << 20)) head += "Received 3 files from @1234\r\n";
  const std::string log = head + kGroupLine + "\r\n";
  const std::string rewritten = head + kAllLine + "\r\n";
  for (int round = 0; round < 8; ++round) {
    TempTree t;
    ASSERT_TRUE(t.ok());
    std::vector<std::string> records;
    for (int i = 0; i < kRuns; ++i) {
      records.push_back(
          MailRec(std::to_string(757605900 + i) + " Mail To All TestNet SysOps", 511, 0, i + 1));
    }
    MakeTree(t, "", Join(records), log);
    std::vector<pid_t> runs;
    for (int i = 0; i < kRuns; ++i) {
      const std::string stamp = "STAMP" + std::to_string(i) + ".NET";
      t.Write("BBS/" + stamp, std::to_string(757605900 + i));
      const pid_t pid = StartMailVerify(t, stamp);
      ASSERT_GT(pid, 0);
      runs.push_back(pid);
    }
    for (pid_t pid : runs) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    const std::string now = t.Read(kLog);
    EXPECT_EQ(now.size(), rewritten.size()) << "round " << round;
    EXPECT_TRUE(now == rewritten) << "round " << round;
    EXPECT_FALSE(t.Exists("BBS/GFILES/net_log.tmp")) << "round " << round;
  }
}

// Whether `pid` waits for an flock some other process holds (a "->" line of /proc/locks).
bool WaitsForALock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string place, arrow, kind, advisory, mode;
    pid_t who = 0;
    if (fields >> place >> arrow >> kind >> advisory >> mode >> who && arrow == "->" &&
        who == pid) {
      return true;
    }
  }
  return false;
}

// Two runs of one stamp at once (a packet handed on twice) end as two runs one after the
// other: the first verifies the mail, the second finds it verified and has nothing to do. Both
// are held at the log until they have met, so each has started before either writes.
TEST(MailVerifyRun, RunsAtOnceWithOneStampVerifyTheMailOnce) {
  // The stamp handed on twice, in two files, or one file given to two runs: the second run
  // finds nothing to do, and a notice the first wrote in its file stays.
  for (const char* second : {"AGAIN.NET", "STAMP.NET"}) {
    SCOPED_TRACE(second);
    TempTree t;
    ASSERT_TRUE(t.ok());
    const std::string mail = MailRec(kTitle, 511, 0, 1);
    MakeTree(t, "757605909", mail, kGroupLog);
    t.Write("BBS/AGAIN.NET", "757605909");
    const int holder = ::open((t / kLog).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const pid_t runs[] = {StartMailVerify(t, "STAMP.NET"), StartMailVerify(t, second)};
    ASSERT_GT(runs[0], 0);
    ASSERT_GT(runs[1], 0);
    const bool met =
        fixtures::WaitUntil([&runs] { return WaitsForALock(runs[0]) && WaitsForALock(runs[1]); });
    ::close(holder);
    EXPECT_TRUE(met) << "the runs never waited for the log";
    for (pid_t pid : runs) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_EQ(Visible(t.Read(kEmail)), Visible(AsVerified(mail, 10)));
    EXPECT_EQ(t.Read(kLog), kLogHead + kAllLine + "\r\n");
    const std::string notice = Visible(Notice("Mail To All TestNet SysOps"));
    if (std::string(second) == "AGAIN.NET") {
      // One argument file holds the notice, the other is gone.
      EXPECT_NE(t.Exists(kStamp), t.Exists("BBS/AGAIN.NET"));
      const std::string kept = t.Exists(kStamp) ? kStamp : "BBS/AGAIN.NET";
      EXPECT_EQ(Visible(t.Read(kept)), notice);
    } else {
      ASSERT_TRUE(t.Exists(kStamp)) << "the notice was deleted";
      EXPECT_EQ(Visible(t.Read(kStamp)), notice);
    }
  }
}

// A run whose turn at the log does not come (the lock held by a stuck program) still ends at a
// termination signal, as a shell's kill or Ctrl-C sends it, and has changed nothing.
TEST(MailVerifyRun, ARunWaitingForItsTurnAtTheLogEndsAtATerminationSignal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TempTree t;
    ASSERT_TRUE(t.ok());
    const std::string mail = MailRec(kTitle, 511, 0, 1);
    MakeTree(t, "757605909", mail, kGroupLog);
    const int holder = ::open((t / kLog).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const pid_t pid = StartMailVerify(t, "STAMP.NET");
    ASSERT_GT(pid, 0);
    const bool waited = fixtures::WaitUntil([pid] { return WaitsForALock(pid); });
    if (waited) ::kill(pid, sig);
    int status = 0;
    const bool ended = waited && fixtures::WaitUntil(
                                     [&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 3000);
    ::close(holder);
    if (!ended) {
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    EXPECT_TRUE(waited) << "the run never waited for the log";
    EXPECT_TRUE(ended) << "the signal did not end the wait";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    EXPECT_EQ(t.Read(kEmail), mail);
    EXPECT_EQ(t.Read(kStamp), "757605909");
    EXPECT_EQ(t.Read(kLog), kGroupLog);
  }
}

// Started with standard output closed, the run must not let a file it opens take that number:
// its console texts would be written over the start of the network log it holds open.
TEST(MailVerifyRun, AClosedStandardOutputTakesNoFileOfTheRun) {
  for (const char* closed : {">&-", ">&- 2>&-", "<&- >&-"}) {
    for (const bool obstructed : {false, true}) {
      SCOPED_TRACE(std::string(closed) + (obstructed ? ", the log cannot be rewritten" : ""));
      TempTree t;
      ASSERT_TRUE(t.ok());
      MakeTree(t, "757605909", MailRec(kTitle, 511, 0, 1), kGroupLog);
      if (obstructed) t.MakeDir("BBS/GFILES/net_log.tmp");
      const fixtures::ProgramRun run = fixtures::RunProgram(
          "/bin/sh",
          {"-c", std::string("exec \"$0\" \"$@\" ") + closed, MAILVERIFY_PROGRAM, "STAMP.NET"},
          t / "BBS");
      EXPECT_EQ(run.exit_status, obstructed ? 2 : 0);
      EXPECT_EQ(Visible(t.Read(kLog)),
                Visible(obstructed ? kGroupLog : kLogHead + kAllLine + "\r\n"));
      EXPECT_EQ(t.Read(kEmail), AsVerified(MailRec(kTitle, 511, 0, 1), 10));
      EXPECT_EQ(t.Read(kStamp), Notice("Mail To All TestNet SysOps"));
    }
  }
}

TEST(MailVerifyRun, VersionIsPrintedAnywhere) {
  TempTree t;
  ASSERT_TRUE(t.ok());
  std::filesystem::create_directories(t / "EMPTY");
  RunResult r = RunMailVerify(t / "EMPTY", {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("mailverify ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.back(), '\n');
}

// The version is all --version is asked for: one that standard output does not take (a full
// disk) is said and fails the run, as korvex's does.
TEST(MailVerifyRun, VersionThatCannotBeWrittenIsAFailure) {
  TempTree t;
  ASSERT_TRUE(t.ok());
  // The shell only points standard output at the full device; mailverify keeps its signals.
  const fixtures::ProgramRun run = fixtures::RunProgram(
      "/bin/sh", {"-c", "exec \"$0\" \"$@\" >/dev/full", MAILVERIFY_PROGRAM, "--version"},
      t.root());
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.errors, "mailverify: the output could not be written: No space left on device\n");
}

}  // namespace
}  // namespace mailverify::testing
