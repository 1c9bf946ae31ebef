// Both programs against hostile trees, end to end: links where files are written, pipes and
// devices where files are read, names that must never be sent, control codes in files, and
// settings and lists in states the programs must refuse or put right. Each run is held to a
// time limit, so a program that waits on a pipe fails the case instead of hanging the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "settings/records.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/run_program.h"
#include "tests/fixtures/spool_packets.h"

namespace {

namespace fs = std::filesystem;

// A 100-byte mail record: the title and its terminator, the verification word 511 at 79.
std::string MailRec(std::string_view title) {
  // Starts from 100 bytes of 0x80, so a field the record does not set is not zero by luck. The
  // replace swaps equal lengths and keeps the record at 100 bytes; the title must be under 79
  // characters or its terminator runs into the verification word.
  std::string r(100, '\x80');
  r.replace(0, title.size(), title);
  r[title.size()] = '\0';
  // The word is stored low byte first: 511 is 0x1FF, so 0xFF goes to 79 and 0x01 to 80.
  r[79] = static_cast<char>(511 & 0xFF);
  r[80] = static_cast<char>(511 >> 8);
  r[82] = 0;
  return r;
}

const fs::path kKorvex = fs::path(KORVEX_BINARY_DIR) / "korvex";
const fs::path kMailVerify = fs::path(KORVEX_BINARY_DIR) / "mailverify";
// Cases that aim a link at this file compare it whole afterwards, so both an overwrite and an
// append through the link show.
constexpr const char* kVictim = "The victim's own text\r\n";
// The leading number must equal the text MakeTree puts in STAMP.NET. The console is expected to
// show the title without it.
const std::string kMailTitle = "757605909 Mail To All TestNet SysOps";
const std::string kGroupLog = "Net log\r\n+Got mail-to-all-group-sysops\r\n";

// A network of three nodes with the files the sends below use, and the mail verifier's files:
// one mail awaiting verification, its stamp file and the network log.
void MakeTree(const fixtures::BbsTree& tree) {
  fixtures::NetworkSpec spec;
  spec.nodes = fixtures::Nodes({{1, 1}, {7, 2}, {12, 1}});
  spec.passwords = fixtures::Passwords({{10, "FilePass"}});
  fixtures::MakeNetwork(tree, spec);
  for (const char* f :
       {"WWIVNEWS.NET", "BBSLIST.NET", "CONNECT.NET", "CONNECT.0", "BBSLIST.1", "CONNECT.1"}) {
    tree.WriteFile(std::string("NET/") + f, std::string("The file ") + f + "\r\n");
  }
  // Written apart from the loop because its content matters: the line "1 One" is what makes an
  // update send BBSLIST.1 and CONNECT.1 as well as the group 0 files.
  tree.WriteDosLines("NET/BBSLIST.0", {"Group list", ":A", "1 One"});
  tree.WriteFile("VICTIM.TXT", kVictim);
  tree.WriteFile("DATA/EMAIL.DAT", MailRec(kMailTitle));
  tree.WriteFile("GFILES/NETDAT0.LOG", kGroupLog);
  tree.WriteFile("STAMP.NET", "757605909");
}

void Link(const fixtures::BbsTree& tree, const std::string& rel, const std::string& target) {
  // A relative target is resolved from the link's own directory, so "../VICTIM.TXT" under NET or
  // GFILES leads to the tree's root. The call throws if the name is already taken, so a file
  // MakeTree wrote must be removed first.
  fs::create_symlink(target, tree.Host(rel));
}

void Fifo(const fixtures::BbsTree& tree, const std::string& rel) {
  // mkfifo fails on an existing name, so the ordinary file goes first; removing a missing one is
  // harmless.
  fs::remove(tree.Host(rel));
  ASSERT_EQ(::mkfifo(tree.Host(rel).c_str(), 0644), 0);
}

std::size_t PacketCount(const fixtures::BbsTree& tree) {
  // No spool counts as no packets, so a refused send passes whether or not a spool was made. A
  // spool that does not split fails the case through the EXPECT below.
  if (!tree.Exists("NET/P99.NET")) return 0;
  std::vector<fixtures::Packet> packets;
  std::string error;
  EXPECT_TRUE(fixtures::SplitSpool(tree.ReadBytes("NET/P99.NET"), packets, error)) << error;
  return packets.size();
}

// The names of the files the spool's updates carry, in order.
std::vector<std::string> SentNames(const fixtures::BbsTree& tree) {
  std::vector<std::string> names;
  if (!tree.Exists("NET/P99.NET")) return names;
  std::vector<fixtures::Packet> packets;
  std::string error;
  EXPECT_TRUE(fixtures::SplitSpool(tree.ReadBytes("NET/P99.NET"), packets, error)) << error;
  for (const auto& p : packets) {
    // The field is read from byte 25 to 37, 13 bytes at most, stopping at a zero or the payload's
    // end. A payload of 25 bytes or fewer gives an empty name, which is still pushed, so names
    // stay in step with packets.
    std::string name;
    // The envelope's name field; the short password's zero stops the chain before it.
    for (std::size_t i = 25; i < 38 && i < p.payload.size() && p.payload[i] != 0; ++i) {
      name += static_cast<char>(p.payload[i]);
    }
    names.push_back(name);
  }
  return names;
}

bool HasRawControl(const std::string& text) {
  for (char c : text) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and count
    // as below 0x20. CR and LF are allowed, but a tab is not.
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && c != '\r' && c != '\n') || b == 0x7F) return true;
  }
  return false;
}

// One run of one program. The test builds the standard tree, lets prepare spoil it, runs the
// program, then compares status and console text before check looks at what is left on disk.
struct Case {
  const char* what;
  std::function<void(const fixtures::BbsTree&)> prepare;
  bool mailverify;  // which program runs
  std::vector<std::string> args;
  // For korvex the cases expect 1 when everything asked for was sent and 2 when something was
  // refused or could not be read. For mailverify they expect 0 when the mail was verified, 2 for
  // an unreadable log and 255 for an unreadable mail file.
  int status;                     // the exit status expected
  std::vector<std::string> said;  // texts the console must show
  std::function<void(const fixtures::BbsTree&, const fixtures::ProgramRun&)> check;
};

const std::vector<Case>& Cases() {
  // Built once, on the first call. The lambdas capture nothing and get the tree as a parameter, so
  // no case carries state into the next.
  static const std::vector<Case> cases = {
      {"work files that are links are not written through",
       [](const fixtures::BbsTree& t) {
         Link(t, "NET/NET.TMP", "../VICTIM.TXT");
         Link(t, "NET/NET2.TMP", "../VICTIM2.TXT");
       },
       false,
       {"/W"},
       2,
       {"Couldn't create NET\\NET.TMP: a symbolic link is in the way"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         EXPECT_EQ(t.ReadFile("VICTIM.TXT"), kVictim);
         // VICTIM2.TXT never existed, so its link dangles. Opening such a link for writing could
         // create the target, which a check of an existing victim would miss.
         EXPECT_FALSE(t.Exists("VICTIM2.TXT"));
         EXPECT_EQ(PacketCount(t), 0u);
       }},
      {"a link as the payload work file alone",
       [](const fixtures::BbsTree& t) { Link(t, "NET/NET2.TMP", "../VICTIM.TXT"); },
       false,
       {"/W"},
       2,
       {"Couldn't create NET\\NET2.TMP: a symbolic link is in the way"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         EXPECT_EQ(t.ReadFile("VICTIM.TXT"), kVictim);
         EXPECT_EQ(PacketCount(t), 0u);
         // Only NET2.TMP is blocked here, so this asks that NET.TMP is gone even after a failed
         // run.
         EXPECT_FALSE(t.Exists("NET/NET.TMP")) << "the work files go at the end";
       }},
      {"a link to the spool is not appended through",
       [](const fixtures::BbsTree& t) { Link(t, "NET/P99.NET", "../VICTIM.TXT"); },
       false,
       {"/W"},
       2,
       {"a symbolic link is in the way", "nothing was sent"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         // The spool's name leads to the victim's text here, not to packets, so the text is
         // compared and PacketCount is not used.
         EXPECT_EQ(t.ReadFile("VICTIM.TXT"), kVictim);
       }},
      {"the node directory as a pipe",
       [](const fixtures::BbsTree& t) { Fifo(t, "NET/BBSDATA.NET"); },
       false,
       {"/W"},
       2,
       {"Couldn't read NET\\BBSDATA.NET: not an ordinary file"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         EXPECT_EQ(PacketCount(t), 0u);
       }},
      {"the node directory as an endless device",
       [](const fixtures::BbsTree& t) {
         fs::remove(t.Host("NET/BBSDATA.NET"));
         // Reads from this device never reach an end, so a program that reads until end of file
         // would run on until the time limit.
         Link(t, "NET/BBSDATA.NET", "/dev/zero");
       },
       false,
       {"/W"},
       2,
       {"Couldn't read NET\\BBSDATA.NET: not an ordinary file"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         EXPECT_EQ(PacketCount(t), 0u);
       }},
      {"a node directory larger than 65535 records",
       [](const fixtures::BbsTree& t) { fs::resize_file(t.Host("NET/BBSDATA.NET"), 65536u * 68u); },
       false,
       {"/W"},
       2,
       {"Couldn't read NET\\BBSDATA.NET: larger than the 4456447 bytes such a file can have"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         // The file is 65536 * 68 = 4456448 bytes, one over the limit. The limit itself is 65535
         // whole records, 4456380 bytes, plus 67 bytes of an unfinished one.
         EXPECT_EQ(PacketCount(t), 0u);
       }},
      {"the group list as a pipe: the update goes on without it",
       [](const fixtures::BbsTree& t) { Fifo(t, "NET/BBSLIST.0"); },
       false,
       {"/U"},
       2,
       {"File BBSLIST.0 Not found"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         // BBSLIST.1 and CONNECT.1 are in the tree, but without the list nothing names group 1, so
         // they stay unsent. The missing list still makes the status 2.
         EXPECT_EQ(SentNames(t),
                   (std::vector<std::string>{"CONNECT.0", "BBSLIST.NET", "CONNECT.NET"}));
       }},
      {"blank and text-only group lines do not send group 0 again",
       [](const fixtures::BbsTree& t) {
         // The last three lines have no leading number. Read as numbers they would give 0, and
         // BBSLIST.0 and CONNECT.0 would go out again; comparing the whole list of names catches
         // that.
         t.WriteDosLines("NET/BBSLIST.0", {"Group list", ":A", "1 One", "", "North", "   "});
       },
       false,
       {"/U"},
       1,
       {},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         EXPECT_EQ(SentNames(t),
                   (std::vector<std::string>{"BBSLIST.0", "CONNECT.0", "BBSLIST.1", "CONNECT.1",
                                             "BBSLIST.NET", "CONNECT.NET"}));
       }},
      {"the spool is never sent",
       [](const fixtures::BbsTree& t) { t.WriteFile("NET/p99.net", "waiting packets"); },
       false,
       {"/@p99.net"},
       2,
       {"'P99.NET' is the outgoing spool or a work file; it is never sent"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         EXPECT_EQ(t.ReadFile("NET/p99.net"), "waiting packets");
       }},
      {"nor are the work files, in any letter case",
       [](const fixtures::BbsTree& t) {
         // The names on disk and in the arguments differ in case, and both refusals must appear,
         // so the first must not end the run before the second name is looked at.
         t.WriteFile("NET/NET.TMP", "old work copy");
         t.WriteFile("NET/Net2.Tmp", "old payload");
       },
       false,
       {"/@net.tmp", "/@NET2.tmp"},
       2,
       {"'NET.TMP' is the outgoing spool or a work file; it is never sent",
        "'NET2.TMP' is the outgoing spool or a work file; it is never sent"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         EXPECT_EQ(PacketCount(t), 0u);
       }},
      {"an empty node directory: no packet to nobody",
       [](const fixtures::BbsTree& t) { t.WriteFile("NET/BBSDATA.NET", ""); },
       false,
       {"/W"},
       2,
       {"No systems in BBSDATA.NET - nothing was sent"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun& r) {
         EXPECT_EQ(PacketCount(t), 0u);
         EXPECT_EQ(r.output.find("to 0 Systems"), std::string::npos);
       }},
      {"a network directory without its final backslash",
       [](const fixtures::BbsTree& t) {
         settings::NetSettings net;
         net.node_number = 1;
         net.sysop_name = "Test Sysop";
         net.network_name = "TESTNET";
         // Simply joined to a file name, this would give NETWWIVNEWS.NET; the send succeeds only
         // if the separator is supplied.
         net.network_dir = "NET";
         t.WriteSettings(net);
       },
       false,
       {"/W"},
       1,
       {"Sent 'WWIVNEWS.NET' to 3 Systems"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         EXPECT_EQ(SentNames(t), (std::vector<std::string>{"WWIVNEWS.NET"}));
         EXPECT_FALSE(t.Exists("NET/NET.TMP"));
         EXPECT_FALSE(t.Exists("NET/NET2.TMP"));
       }},
      {"the verifier's work file as a link: removed, a new log made",
       [](const fixtures::BbsTree& t) { Link(t, "GFILES/net_log.tmp", "../VICTIM.TXT"); },
       true,
       {"STAMP.NET"},
       0,
       {"Verifying Mail To All TestNet SysOps...Done"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         EXPECT_EQ(t.ReadFile("VICTIM.TXT"), kVictim);
         // Renaming the link itself over the log would leave the victim untouched too, so the log
         // must also be an ordinary file.
         EXPECT_FALSE(fs::is_symlink(t.Host("GFILES/NETDAT0.LOG")));
         EXPECT_EQ(t.ReadFile("GFILES/NETDAT0.LOG"), "Net log\r\n+Got mail-to-all-sysops\r\n");
         EXPECT_FALSE(t.Exists("GFILES/net_log.tmp"));
       }},
      {"the network log as a pipe",
       [](const fixtures::BbsTree& t) { Fifo(t, "GFILES/NETDAT0.LOG"); },
       true,
       {"STAMP.NET"},
       2,
       {"Couldn't read GFILES\\NETDAT0.LOG: not an ordinary file"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         EXPECT_FALSE(t.Exists("GFILES/net_log.tmp"));
       }},
      {"the mail file as a pipe",
       [](const fixtures::BbsTree& t) { Fifo(t, "DATA/EMAIL.DAT"); },
       true,
       {"STAMP.NET"},
       255,
       {"Couldn't read DATA\\email.dat: not an ordinary file"},
       [](const fixtures::BbsTree& t, const fixtures::ProgramRun&) {
         // Nothing was verified, so the stamp must still be there for a later run.
         EXPECT_EQ(t.ReadFile("STAMP.NET"), "757605909");
       }},
      {"terminal escapes in the mail title reach the console as blanks",
       [](const fixtures::BbsTree& t) {
         // Each control byte becomes one blank. The number is dropped, "Verifying " keeps its own
         // space and the first escape adds another, hence two blanks before "]2;owned"; the bell
         // and the second escape give the two before "[2JHi".
         t.WriteFile("DATA/EMAIL.DAT", MailRec("757605909 \x1b]2;owned\x07\x1b[2JHi"));
       },
       true,
       {"STAMP.NET"},
       0,
       {"Verifying  ]2;owned  [2JHi...Done"},
       [](const fixtures::BbsTree&, const fixtures::ProgramRun& r) {
         EXPECT_FALSE(HasRawControl(r.output));
       }},
  };
  return cases;
}

TEST(UnsafeFiles, EachIsRefusedOrContainedAndSaid) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    // A new tree for each case, so links and pipes left by one cannot reach the next.
    fixtures::BbsTree tree{false};
    MakeTree(tree);
    c.prepare(tree);
    // timeout takes the limit in seconds first, then the program, then that program's own
    // arguments.
    std::vector<std::string> args = {"10", (c.mailverify ? kMailVerify : kKorvex).string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const fixtures::ProgramRun run = fixtures::RunProgram("/usr/bin/timeout", args, tree.root());
    // 124 is the status timeout itself returns when the limit runs out. ASSERT ends the whole test
    // here, so the remaining cases do not run; the checks below only record a failure and go on.
    ASSERT_NE(run.exit_status, 124) << "the program waited, and was stopped";
    EXPECT_EQ(run.exit_status, c.status) << run.output << run.errors;
    for (const std::string& text : c.said) {
      EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n--\n" << run.output;
    }
    // Held for every case, not just the one with escapes in the title.
    EXPECT_FALSE(HasRawControl(run.output)) << run.output;
    c.check(tree, run);
  }
}

}  // namespace
