// korvex in batch mode, end to end: the spool it leaves is compared with packets computed here
// from the tree's files, passwords and node directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <future>
#include <regex>
#include <set>

#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/run_program.h"
#include "tests/fixtures/spool_packets.h"
#include "tests/fixtures/update_reference.h"

namespace {

const std::filesystem::path kKorvex = std::filesystem::path(KORVEX_BINARY_DIR) / "korvex";
const std::string kPassword = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25: the chain runs into the name
// The destinations expected in each packet, in the order of the node directory that BuildTree
// writes. Node 7 is there twice, which is why the console and the log speak of 4 systems. A change
// to the nodes there needs the same change here.
const std::vector<std::uint16_t> kNodes{1, 7, 12, 7};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// The tree every run starts from: own node 7 of four entries, the node lists and news files.
void BuildTree(const fixtures::BbsTree& tree) {
  fixtures::NetworkSpec spec;
  spec.own_node = 7;
  spec.nodes = fixtures::Nodes({{1, 1}, {7, 2}, {12, 1}, {7, 2}});  // own node twice
  // The expected packets are computed with method 10 and kPassword. The different text for method
  // 511 makes a send that took the wrong password fail the comparison.
  spec.passwords = fixtures::Passwords({{10, kPassword}, {511, "other"}});
  fixtures::MakeNetwork(tree, spec);
  // The set matters to the tests: BBSLIST.12 and BBSLIST.123 both exist, so "/b12" and "/B1234"
  // must pick different files, while BBSLIST.7 and CONNECT.7 are absent and serve as the files not
  // found.
  for (const char* f :
       {"BBSLIST.NET", "CONNECT.NET", "CONNECT.0", "BBSLIST.1", "CONNECT.1", "BBSLIST.12",
        "BBSLIST.123", "WWIVNEWS.NET", "FBACKHDR.NET", "NETWORKS.LST"}) {
    // Each file holds its own name, so a packet with the right name but another file's content
    // does not match.
    tree.WriteFile(std::string("NET/") + f, std::string("The file ") + f + "\r\n");
  }
  tree.WriteFile("NET/news.txt", "lower-case on disk");
  tree.WriteDosLines("NET/BBSLIST.0", {"Group list", ":A", "1 One"});
}

// Googletest makes a new fixture object for each test, so every test starts with a freshly built
// tree. `before` and `after` describe the latest run, and ExpectSent depends on them: call Run
// first, or set both by hand when the program is started another way.
class BatchRun : public ::testing::Test {
 protected:
  // Members are initialized before this body runs, so `tree` is ready although it is declared
  // further down.
  BatchRun() { BuildTree(tree); }

  fixtures::ProgramRun Run(const std::vector<std::string>& args,
                           const std::vector<std::string>& env = {}) {
    // The program chooses the time in its packets itself, so the test can't know it exactly. The
    // clock is read on both sides of the run, and the pair is passed to SamePacket with each
    // packet.
    before = fixtures::NowNetTime();
    fixtures::ProgramRun run = fixtures::RunProgram(kKorvex, args, tree.root(), env);
    after = fixtures::NowNetTime();
    return run;
  }

  // The spool must be exactly one packet per name, each the update of that file.
  void ExpectSent(const std::vector<std::string>& names) {
    std::vector<fixtures::Packet> packets;
    std::string error;
    ASSERT_TRUE(fixtures::SplitSpool(tree.ReadBytes("NET/P99.NET"), packets, error)) << error;
    // An assertion, since the loop indexes `packets` by the names. It leaves this helper alone:
    // the calling test goes on after a failure here.
    ASSERT_EQ(packets.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The packet is expected from node 7 to all of kNodes, encrypted by method 10. names[i] goes
      // into the payload as written, so it must have the spelling the program puts in the
      // envelope, while NetFile finds the content whatever the case on disk.
      auto expected = fixtures::FileUpdateToAll(
          7, kNodes, fixtures::ReferenceUpdatePayload(kPassword, 10, names[i], NetFile(names[i])));
      EXPECT_TRUE(fixtures::SamePacket(packets[i], expected, before, after))
          << "packet " << i << ", " << names[i];
    }
  }

  // A file of NET by its name in any case, as the program finds it.
  std::vector<std::uint8_t> NetFile(const std::string& name) const {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which bytes above 127 can be where char is signed.
    auto upper = [](std::string t) {
      for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return t;
    };
    for (const auto& e : std::filesystem::directory_iterator(tree.Host("NET"))) {
      if (upper(e.path().filename().string()) == upper(name)) {
        return tree.ReadBytes("NET/" + e.path().filename().string());
      }
    }
    // Recorded as a failure with the name in it. The empty content returned lets the caller carry
    // on to its own comparison.
    ADD_FAILURE() << "no file " << name << " in NET";
    return {};
  }

  fixtures::BbsTree tree{false};
  std::uint32_t before = 0, after = 0;
};

// The files one /U sends, in sending order: ExpectSent compares packet by packet, so a different
// order fails. The log test also takes its number of lines from this list.
const std::vector<std::string> kUpdate{"BBSLIST.0", "CONNECT.0",   "BBSLIST.1",
                                       "CONNECT.1", "BBSLIST.NET", "CONNECT.NET"};

// `a` is a copy, so kUpdate itself stays as it is.
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(BatchRun, SwitchTable) {
  const std::string unknown =
      "\r\nUnknown command line argument type KORVEX /? for a list of valid commands!\r\n";
  // Each row is one run. A switch is known by its second character: "xU" updates, while "U" has no
  // second character and "/" has none either, so with "/Z" that row counts three unknown ones. For
  // the lists, N as the first letter of the group picks the .NET file, so "/Bnet" and "/bNothing"
  // send the same one.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> sent;
    std::size_t unknown_messages;
    bool help;
    int status;  // 1 all sent, 2 something refused, 0 help alone (printed before start-up)
    const char* why;
  } cases[] = {
      {{"/u", "/W", "/F", "/n"},
       Then(kUpdate, {"WWIVNEWS.NET", "FBACKHDR.NET", "NETWORKS.LST"}),
       0,
       false,
       1,
       "switches run in order"},
      {{"/b12"}, {"BBSLIST.12"}, 0, false, 1, "three characters of group"},
      {{"/B1234"}, {"BBSLIST.123"}, 0, false, 1, "cut after three"},
      {{"/Bnet", "/bNothing"},
       {"BBSLIST.NET", "BBSLIST.NET"},
       0,
       false,
       1,
       "N picks the .NET file"},
      {{"-c0", "/Cn"}, {"CONNECT.0", "CONNECT.NET"}, 0, false, 1, "connect lists"},
      {{"/@news.txt"}, {"NEWS.TXT"}, 0, false, 1, "name upper-cased, found whatever its case"},
      {{"xU"}, kUpdate, 0, false, 1, "first character not examined"},
      {{"/", "U", "/Z", "/w"},
       {"WWIVNEWS.NET"},
       3,
       false,
       2,
       "unknown switches do not stop, status 2"},
      {{"/?", "/U"}, kUpdate, 0, true, 1, "help, then the update"},
      {{"-h"}, {}, 0, true, 0, "help alone: status 0"},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    SCOPED_TRACE(label + "(" + c.why + ")");
    // All rows share one tree and each compares the whole spool, so packets of the row before must
    // be gone.
    tree.Remove("NET/P99.NET");
    fixtures::ProgramRun run = Run(c.args);
    EXPECT_EQ(run.exit_status, c.status) << run.output << run.errors;
    ExpectSent(c.sent);
    EXPECT_EQ(Count(run.output, unknown), c.unknown_messages) << run.output;
    EXPECT_EQ(Count(run.output, "Valid Command Line Arguments:"), c.help ? 1u : 0u);
    // Each file sent prints one line ending this way. Counting them shows that the console reports
    // as many sends as the spool holds.
    EXPECT_EQ(Count(run.output, "Systems\n"), c.sent.size()) << run.output;
    EXPECT_FALSE(tree.Exists("NET/NET.TMP"));
    EXPECT_FALSE(tree.Exists("NET/NET2.TMP"));
  }
}

// Arguments come in the locale's character set; the name in the envelope is code page 437,
// upper-cased, and the file is found by its Linux name: UTF-8, or as a copy from DOS left it.
TEST_F(BatchRun, ArgumentsAreTakenFromTheLocaleIntoCodePage437) {
  // The four names on disk use different encodings: UTF-8 twice, then a Latin-1 byte, then a code
  // page 437 byte. Their contents differ as well, so the payload shows which file was really
  // found.
  tree.WriteFile("NET/f\xC3\xAFle.txt", "i diaeresis");
  tree.WriteFile("NET/m\xC3\xBCller.txt", "u umlaut");
  tree.WriteFile("NET/caf\xE9.txt", "Latin-1 e acute");
  tree.WriteFile("NET/s\x84ge.txt", "code page 437 a umlaut, lower case");
  const std::string lacks = "has a character that code page 437 lacks";
  const struct {
    std::vector<std::string> args;
    const char* locale;
    std::vector<std::pair<std::string, std::string>> sent;  // envelope name, file on disk
    std::string said;                                       // in the output
    const char* why;
  } cases[] = {
      {{"/@f\xC3\xAFle.txt"},
       "C.UTF-8",
       {{"F\x8BLE.TXT", "f\xC3\xAFle.txt"}},
       "Sending the file 'F\xC3\xAFLE.TXT'",
       "UTF-8 letter of code page 437"},
      {{"-@m\xC3\xBCller.txt"},
       "C.UTF-8",
       {{"M\x9ALLER.TXT", "m\xC3\xBCller.txt"}},
       "Sent 'M\xC3\x9CLLER.TXT' to 4 Systems",
       "letters above 127 upper-cased too"},
      {{"/@caf\xC3\xA9.txt"},
       "C.UTF-8",
       {{"CAF\x90.TXT", "caf\xE9.txt"}},
       "Sent 'CAF\xC3\x89.TXT' to 4 Systems",
       "a name an unzip turned into Latin-1"},
      {{"/@S\xC3\x84GE.TXT"},
       "C.UTF-8",
       {{"S\x8EGE.TXT", "s\x84ge.txt"}},
       "Sent 'S\xC3\x84GE.TXT' to 4 Systems",
       "code page 437 bytes kept raw, in the other case"},
      {{"/@f\xC3\x8Fle.txt", "/W"},
       "C.UTF-8",
       {{"WWIVNEWS.NET", "WWIVNEWS.NET"}},
       "\r\n!! ERROR:  The argument '/@f?le.txt' " + lacks + " (U+00CF); it is skipped !!\r\n",
       "a letter code page 437 lacks: refused, the next switch still runs"},
      {{"/@f\xEFle.txt"},
       "C.UTF-8",
       {},
       "The argument '/@f?le.txt' is not text in the locale's character set (UTF-8)",
       "bytes that are no UTF-8"},
      {{"/@f\xC3\xAFle.txt"},
       "xx_NOWHERE.UTF-8",
       {{"F\x8BLE.TXT", "f\xC3\xAFle.txt"}},
       "Sending the file 'F\xC3\xAFLE.TXT'",
       "a UTF-8 locale named but not installed, as an ssh client passes one on"},
      {{"/@f\xC3\xAFle.txt"},
       "xx_NOWHERE.ISO-8859-1",
       {},
       "The argument '/@f??le.txt' is not text in the locale's character set (ANSI_X3.4-1968)",
       "another locale that is not installed"},
      {{"/@f\xC3\xAFle.txt"},
       "C",
       {},
       "The argument '/@f??le.txt' is not text in the locale's character set (ANSI_X3.4-1968)",
       "the C locale has no letters above ASCII"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    tree.Remove("NET/P99.NET");
    // LC_ALL overrides LANG and the other LC_ variables, so the locale of whoever runs the tests
    // does not change the result.
    fixtures::ProgramRun run = Run(c.args, {std::string("LC_ALL=") + c.locale});
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    std::vector<fixtures::Packet> packets;
    // Rows where everything is refused may leave no spool, which counts as no packets. ExpectSent
    // would not do here, since it looks for the file on disk under the envelope name.
    if (tree.Exists("NET/P99.NET")) {
      std::string error;
      ASSERT_TRUE(fixtures::SplitSpool(tree.ReadBytes("NET/P99.NET"), packets, error)) << error;
    }
    ASSERT_EQ(packets.size(), c.sent.size()) << run.output;
    for (std::size_t i = 0; i < packets.size(); ++i) {
      // The payload is computed from the code page 437 name and the bytes of the file under its
      // Linux name.
      const auto& [name, on_disk] = c.sent[i];
      auto expected = fixtures::FileUpdateToAll(
          7, kNodes,
          fixtures::ReferenceUpdatePayload(kPassword, 10, name, tree.ReadBytes("NET/" + on_disk)));
      EXPECT_TRUE(fixtures::SamePacket(packets[i], expected, before, after)) << name;
    }
  }
}

TEST_F(BatchRun, ConsoleTextsOfOneSend) {
  fixtures::ProgramRun run = Run({"/W"});
  // The whole output is compared, so any extra console line in batch mode fails. Node 7 is named
  // twice, as the node directory has it twice.
  EXPECT_EQ(run.output,
            "\r\nSending the file 'WWIVNEWS.NET' to @1, @7, @12, @7.\nSent 'WWIVNEWS.NET' to 4 "
            "Systems\n");
  ExpectSent({"WWIVNEWS.NET"});
}

TEST_F(BatchRun, HelpLineShowsAsADoubleLineUnderUtf8) {
  std::string line;
  // The double line U+2550 is E2 95 90 in UTF-8 and the single byte CD in code page 437. The line
  // is 44 characters long, so 132 bytes in the first run and 44 in the second, where the test
  // names no locale.
  for (int i = 0; i < 44; ++i) line += "\xE2\x95\x90";
  EXPECT_NE(Run({"/?"}, {"LC_ALL=C.UTF-8"}).output.find("\r\n" + line + "\r\n"), std::string::npos);
  EXPECT_NE(Run({"/?"}).output.find("\r\n" + std::string(44, '\xCD') + "\r\n"), std::string::npos);
}

TEST_F(BatchRun, MissingAndRefusedFilesSendNothing) {
  // This file lies in the main directory, so "..\\SECRET.TXT" seen from NET does exist. The
  // refusal is therefore due to the path in the name and not to a missing file.
  tree.WriteFile("SECRET.TXT", "not for the network");
  fixtures::ProgramRun run = Run({"/@nope.txt", "/@..\\SECRET.TXT", "/B7"});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.output,
            "\r\n!! ERROR:  File NOPE.TXT Not found !!\r\n"
            "\r\n!! ERROR:  '..\\SECRET.TXT' is not a file name of the network directory !!\r\n"
            "\r\n!! ERROR:  File BBSLIST.7 Not found !!\r\n");
  // The spool must not exist at all; an empty one left behind would fail too.
  EXPECT_FALSE(tree.Exists("NET/P99.NET"));
}

TEST_F(BatchRun, TooBigFileIsReportedAndTheRestStillRuns) {
  // Replaces the short file from BuildTree. /F has to fail on its size, and /N after it has to
  // send as usual.
  tree.WriteFile("NET/FBACKHDR.NET", std::string(32644, 'f'));
  fixtures::ProgramRun run = Run({"/F", "/N"});
  EXPECT_NE(run.output.find("'FBACKHDR.NET' is too big to send through the network!"),
            std::string::npos)
      << run.output;
  ExpectSent({"NETWORKS.LST"});
  // The refused send must clear its work file as well.
  EXPECT_FALSE(tree.Exists("NET/NET2.TMP"));
}

TEST_F(BatchRun, UnreadableNodeDirectoryAppendsNothing) {
  tree.Remove("NET/BBSDATA.NET");
  fixtures::ProgramRun run = Run({"/W"});
  EXPECT_NE(run.output.find("BBSDATA.NET"), std::string::npos) << run.output;
  // "Sent " with the blank is the message of a finished send, so a "Sending" line printed earlier
  // would not count.
  EXPECT_EQ(run.output.find("Sent "), std::string::npos) << run.output;
  EXPECT_FALSE(tree.Exists("NET/P99.NET"));
}

TEST_F(BatchRun, NetworkDirectoryOnAMappedDrive) {
  settings::NetSettings net;
  // The default settings have node number 0, but ExpectSent expects packets from node 7, so it has
  // to be set.
  net.node_number = 7;
  net.network_dir = "C:\\NET\\";
  tree.WriteSettings(net);
  fixtures::ProgramRun run = Run({"/W"}, {"KORVEX_DRIVE_C=" + tree.root().string()});
  EXPECT_EQ(run.exit_status, 1);
  ExpectSent({"WWIVNEWS.NET"});
}

// The network directory as DOS programs wrote it into the BBS's files: each names NET.
TEST_F(BatchRun, NetworkDirectoryInEachDosSpelling) {
  // Lists the directories in the root of the tree. The set before the runs is compared with the
  // set after each one, so a path taken literally, blanks included, would show up as a new
  // directory beside NET.
  auto Directories = [this] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tree.root())) {
      if (e.is_directory()) names.insert(e.path().filename().string());
    }
    return names;
  };
  const std::set<std::string> before_runs = Directories();
  for (const char* dir :
       {"C:\\NET\\", "c:/net", ".\\NET\\", "net", "NET  ", "NET\\ ", "C:\\NET \\"}) {
    SCOPED_TRACE(std::string("[") + dir + "]");
    tree.Remove("NET/P99.NET");
    settings::NetSettings net;
    net.node_number = 7;
    // Decoding clears a field of blanks alone, so "NET  " comes back as "NET  \\" with its blanks
    // inside. They have to be dropped later, when the path is turned into a Linux one.
    net.network_dir = dir;
    tree.WriteSettings(net);
    fixtures::ProgramRun run = Run({"/W"}, {"KORVEX_DRIVE_C=" + tree.root().string()});
    EXPECT_EQ(run.exit_status, 1) << run.output;
    ExpectSent({"WWIVNEWS.NET"});
    EXPECT_EQ(Directories(), before_runs) << "no directory made beside NET";
  }
}

TEST_F(BatchRun, AnUnmappedDriveIsNamedWithItsVariable) {
  settings::NetSettings net;
  net.node_number = 7;
  net.network_dir = "Q:\\NET\\";
  tree.WriteSettings(net);
  fixtures::ProgramRun run = Run({"/W"}, {"KORVEX_DRIVE_Q"});
  EXPECT_EQ(run.exit_status, 2);
  // The message must hold all the sysop needs: the DOS path that failed, the drive, and the
  // variable that maps it.
  EXPECT_EQ(run.output,
            "\r\n!! ERROR:  Q:\\NET\\WWIVNEWS.NET: drive Q: is not mapped; set KORVEX_DRIVE_Q to "
            "the directory that stands for Q:\\ !!\r\n");
}

TEST_F(BatchRun, StartWithoutSettingsFilesNeedsATerminal) {
  // A missing settings file means a setup screen; without a terminal that is said plainly and
  // nothing is sent.
  for (const char* missing : {"KORVEX.CFG", "KORVEX.DAT"}) {
    // Nothing is put back between the passes, so both files are missing in the second one, and the
    // message must then name KORVEX.DAT.
    tree.Remove(missing);
    fixtures::ProgramRun run = Run({"/W"});
    EXPECT_EQ(run.exit_status, 2) << missing;
    EXPECT_NE(run.output.find(std::string("(no ") + missing +
                              " here): the first start must be run "
                              "in a terminal of at least 80x25"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(tree.Exists("NET/P99.NET")) << missing;
  }
}

TEST_F(BatchRun, SetupSwitchWithoutATerminalIsAFailureAndTheSwitchesGoOn) {
  // Its dialog cannot be shown: that is said and counted like any failed switch; the ones after
  // it still run, and the run's end removes the work files of those before it.
  for (const char* setup : {"/S", "-p"}) {
    SCOPED_TRACE(setup);
    tree.Remove("NET/P99.NET");
    fixtures::ProgramRun run = Run({"/W", setup, "/N"});
    EXPECT_EQ(run.exit_status, 2) << run.output;
    const std::size_t said = run.output.find("Korvex needs a terminal of at least 80x25");
    EXPECT_NE(said, std::string::npos) << run.output;
    // The complaint about the terminal has to come before the last send. find gives the largest
    // value when the text is absent, so this alone does not prove that send; ExpectSent does.
    EXPECT_LT(said, run.output.find("Sent 'NETWORKS.LST' to 4 Systems")) << run.output;
    ExpectSent({"WWIVNEWS.NET", "NETWORKS.LST"});
    EXPECT_FALSE(tree.Exists("NET/NET.TMP"));
    EXPECT_FALSE(tree.Exists("NET/NET2.TMP"));
  }
}

TEST_F(BatchRun, ReadOnlySettingsFileCannotBeOpened) {
  // Korvex opens this file for reading and writing, so the right to read is not enough.
  std::filesystem::permissions(tree.Host("KORVEX.DAT"), std::filesystem::perms::owner_read);
  // Run as root, korvex has no capabilities, so the file's permissions hold for it too.
  fixtures::ProgramRun run =
      fixtures::RunProgram(kKorvex, {"/W"}, tree.root(), {}, 0, /*without_privileges=*/true);
  // The file is there: the message says why it cannot be opened.
  EXPECT_EQ(run.output,
            "Error Opening KORVEX.DAT\r\n"
            "Couldn't open KORVEX.DAT for reading and writing: Permission denied\r\n");
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_FALSE(tree.Exists("NET/P99.NET"));
}

TEST_F(BatchRun, ShortSettingsFilesLeaveZeros) {
  // A KORVEX.CFG cut inside the method-10 slot: the password is what is there, the rest zero.
  settings::MethodPasswords p = fixtures::Passwords({{10, kPassword}});
  tree.WritePasswords(p);
  // What stays is the 27 bytes of slot 0 and the first 5 of slot 1, which belongs to method 10.
  // Padded with zeros, slot 1 then reads as "ABCDE", the password the expected payload is computed
  // with.
  std::string cfg = tree.ReadFile("KORVEX.CFG").substr(0, 27 + 5);
  tree.WriteFile("KORVEX.CFG", cfg);
  fixtures::ProgramRun run = Run({"/W"});
  std::vector<fixtures::Packet> packets;
  std::string error;
  ASSERT_TRUE(fixtures::SplitSpool(tree.ReadBytes("NET/P99.NET"), packets, error)) << error;
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].payload,
            fixtures::ReferenceUpdatePayload(kPassword.substr(0, 5), 10, "WWIVNEWS.NET",
                                             tree.ReadBytes("NET/WWIVNEWS.NET")));
}

// A KORVEX.DAT without a network directory would put every network file in the main
// directory: the run says so and sends nothing, also when the main directory has the files.
TEST_F(BatchRun, ASettingsFileNamingNoNetworkDirectoryIsRefused) {
  const std::string whole = tree.ReadFile("KORVEX.DAT");
  std::string no_dir = whole;
  // 64 and 80 are the offset and width of the directory field. Replacing bytes one for one keeps
  // the file at 230, so the message for it carries no byte count.
  no_dir.replace(64, 80, std::string(80, '\0'));
  std::string blank_dir = no_dir;
  // The field now holds three blanks and then zeros. Decoded it is "   ", which is cleared before
  // a separator is added and so counts as empty.
  blank_dir.replace(64, 3, "   ");  // blanks are a DOS name's padding
  const struct {
    const char* why;
    std::string dat;
    const char* says;
  } cases[] = {
      {"empty", "", "KORVEX.DAT (0 bytes; a whole one has 230) names no network directory"},
      {"cut before the directory", whole.substr(0, 64),
       "KORVEX.DAT (64 bytes; a whole one has 230) names no network directory"},
      {"whole, with an empty directory", no_dir, "KORVEX.DAT names no network directory"},
      {"whole, with a directory of blanks", blank_dir, "KORVEX.DAT names no network directory"},
  };
  for (const char* f : {"BBSDATA.NET", "WWIVNEWS.NET"}) {
    // Without these copies a run that wrongly used the main directory would stop for lack of files
    // and send nothing anyway, and the checks below would pass for the wrong reason.
    tree.WriteBytes(f, tree.ReadBytes(std::string("NET/") + f));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    tree.WriteFile("KORVEX.DAT", c.dat);
    fixtures::ProgramRun run = Run({"/W"});
    EXPECT_EQ(run.exit_status, 2) << run.output;
    // Comparing the position with 0 means the output must begin with this text: nothing else is
    // printed before it.
    EXPECT_EQ(run.output.find(std::string("Error Opening KORVEX.DAT\r\n") + c.says), 0u)
        << run.output;
    EXPECT_FALSE(tree.Exists("P99.NET"));
    EXPECT_FALSE(tree.Exists("NET/P99.NET"));
    // Nor is the main directory's spool listed as the network's.
    fixtures::ProgramRun inspect = Run({"--inspect"});
    EXPECT_EQ(inspect.exit_status, 2) << inspect.output;
    // --inspect gives the same reason, but on standard error and after its own name instead of the
    // "Error Opening" line.
    EXPECT_NE(inspect.errors.find(std::string("korvex --inspect: ") + c.says), std::string::npos)
        << inspect.errors;
  }
}

// A network directory that is not there, or is a file, is said with the file that is not found: the
// sysop would look in the directory meant and see the file.
TEST_F(BatchRun, AMissingNetworkDirectoryIsSaidWithTheFileNotFound) {
  const std::string dat = tree.ReadFile("KORVEX.DAT");
  const std::string gone = (tree.root() / "GONE").string();
  // The rows differ in what the message adds. A relative directory is named as stored; one on a
  // mapped drive also gets its Linux path, for here the two look nothing alike. The last row has a
  // good directory and a missing file: " !!" right after "Not found" shows that nothing about the
  // directory is said then.
  const struct {
    const char* dir;
    std::vector<std::string> env;
    std::string says;
  } cases[] = {
      {"NE\\", {}, "File WWIVNEWS.NET Not found: the network directory NE\\ is not there"},
      {"C:\\WWIV\\NET\\",
       {"KORVEX_DRIVE_C=" + gone},
       "File WWIVNEWS.NET Not found: the network directory C:\\WWIV\\NET\\ (" + gone +
           "/WWIV/NET) is not there"},
      {"NETF\\",
       {},
       "File WWIVNEWS.NET Not found: the network directory NETF\\ is not a directory"},
      {"NET\\", {}, "File BBSLIST.7 Not found !!"},
  };
  tree.WriteFile("NETF", "a file where the directory was meant");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    // Each row starts from the bytes saved before the loop, so only the directory differs from the
    // tree's normal settings.
    settings::NetSettings net = settings::DecodeNetSettings(
        std::span(reinterpret_cast<const std::uint8_t*>(dat.data()), dat.size()));
    net.network_dir = c.dir;
    tree.WriteSettings(net);
    fixtures::ProgramRun run = Run({"/W", "/B7"}, c.env);
    EXPECT_EQ(run.exit_status, 2) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
}

}  // namespace

namespace {

// The lines of KORVEX.LOG without their date and time, which must lead every line.
std::vector<std::string> LogEntries(const std::string& log) {
  // The expression must match the line from start to end. Its only group is the text after the
  // time stamp, which is what the tests compare.
  static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$)");
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "the last line is not whole: " << log.substr(start);
    // Stopping here is necessary: with no line end found, end + 1 would wrap round to 0 and the
    // loop would start over without end.
    if (end == std::string::npos) break;
    const std::string line = log.substr(start, end - start);
    std::smatch m;
    if (std::regex_match(line, m, stamp)) {
      entries.push_back(m[1]);
    } else {
      ADD_FAILURE() << "not a log line: " << line;
    }
    start = end + 1;
  }
  return entries;
}

// `bytes` is the size of the packet in the spool. The callers get it as the size of the whole
// spool file, which is right while that holds a single packet.
std::string SentEntry(const std::string& what, std::size_t destinations, std::size_t bytes) {
  return "sent: " + what + "; destinations: " + std::to_string(destinations) +
         "; bytes: " + std::to_string(bytes);
}

TEST_F(BatchRun, ExitStatusTable) {
  // `prepare` spoils a freshly built tree before the run. The expected text may be on either
  // output, so the check searches both. In the row with the control sequence, ESC has to come out
  // as "^[" and BEL as "^G", so a terminal would not act on them. Its literal is split because
  // "\x07b" would be read as one escape.
  const struct {
    const char* why;
    std::vector<std::string> args;
    std::function<void(const fixtures::BbsTree&)> prepare;
    int status;
    const char* says;  // a text the run must print (standard output or error)
  } cases[] = {
      {"everything sent",
       {"/W", "/N"},
       [](const fixtures::BbsTree&) {},
       1,
       "Sent 'NETWORKS.LST' to 4 Systems"},
      {"one file missing",
       {"/W", "/B7"},
       [](const fixtures::BbsTree&) {},
       2,
       "File BBSLIST.7 Not found"},
      {"every item failed",
       {"/B7", "/C7"},
       [](const fixtures::BbsTree&) {},
       2,
       "File CONNECT.7 Not found"},
      {"unknown switch",
       {"/Z"},
       [](const fixtures::BbsTree&) {},
       2,
       "Unknown command line argument"},
      {"spool cannot be written",
       {"/W"},
       [](const fixtures::BbsTree& t) { t.MakeDir("NET/P99.NET"); },
       2,
       "nothing was sent"},
      {"no KORVEX.DAT, no terminal",
       {"/W"},
       [](const fixtures::BbsTree& t) { t.Remove("KORVEX.DAT"); },
       2,
       "the first start must be run in a terminal of at least 80x25"},
      {"KORVEX.DAT cannot be read",
       {"/W"},
       [](const fixtures::BbsTree& t) {
         std::filesystem::permissions(t.Host("KORVEX.DAT"), std::filesystem::perms::none);
       },
       2,
       "Error Opening KORVEX.DAT\r\nCouldn't open KORVEX.DAT for reading and writing: "
       "Permission denied\r\n"},
      {"KORVEX.CFG cannot be read",
       {"/W"},
       [](const fixtures::BbsTree& t) {
         std::filesystem::permissions(t.Host("KORVEX.CFG"), std::filesystem::perms::none);
       },
       2,
       "Error Opening KORVEX.CFG\r\nCouldn't open KORVEX.CFG: Permission denied\r\n"},
      {"a directory in KORVEX.DAT's place: no first start",
       {"/W"},
       [](const fixtures::BbsTree& t) {
         t.Remove("KORVEX.DAT");
         t.MakeDir("KORVEX.DAT");
       },
       2,
       "Error Opening KORVEX.DAT\r\nKORVEX.DAT here is not an ordinary file\r\n"},
      {"a pipe in KORVEX.CFG's place: no first start",
       {"/W"},
       [](const fixtures::BbsTree& t) {
         t.Remove("KORVEX.CFG");
         // Opening a pipe for reading normally waits for a writer, and there is none, so a program
         // that just opened it would hang here.
         ASSERT_EQ(::mkfifo(t.Host("KORVEX.CFG").c_str(), 0600), 0);
       },
       2,
       "Error Opening KORVEX.CFG\r\nKORVEX.CFG here is not an ordinary file\r\n"},
      {"a setup switch without a terminal",
       {"/S", "/W"},
       [](const fixtures::BbsTree&) {},
       2,
       "Korvex needs a terminal of at least 80x25"},
      {"unknown long option",
       {"--frobnicate"},
       [](const fixtures::BbsTree&) {},
       2,
       "korvex: unknown option --frobnicate; the long options are --help, --version, "
       "--check-list, --inspect"},
      {"unknown long option with a terminal's control sequence",
       {"--fro\x1b]0;x\x07"
        "b"},
       [](const fixtures::BbsTree&) {},
       2,
       "korvex: unknown option --fro^[]0;x^Gb; the long options are"},
      {"help alone",
       {"--help"},
       [](const fixtures::BbsTree&) {},
       0,
       "Valid Command Line Arguments:"},
      {"version", {"--version"}, [](const fixtures::BbsTree&) {}, 0, "korvex "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Each row gets its own tree instead of the fixture's, because the damage done by `prepare`
    // would carry over to the rows after it.
    fixtures::BbsTree t{false};
    BuildTree(t);
    c.prepare(t);
    // Without capabilities, so a permission holds for root too.
    fixtures::ProgramRun run = fixtures::RunProgram(kKorvex, c.args, t.root(), {}, 0, true);
    EXPECT_EQ(run.exit_status, c.status) << run.output << run.errors;
    EXPECT_NE((run.output + run.errors).find(c.says), std::string::npos)
        << run.output << run.errors;
  }
}

TEST_F(BatchRun, LogHasALineForTheSentFileAndOneForTheMissingOne) {
  // The older line has to survive at the top, which shows that the run adds to the log and does
  // not start it anew.
  tree.WriteFile("KORVEX.LOG", "2026-01-01 00:00:00 an older line\n");
  fixtures::ProgramRun run = Run({"/W", "/B7"});
  EXPECT_EQ(run.exit_status, 2);
  // /B7 fails and adds nothing, so the size of the spool is that of the one packet, which is the
  // number the log must give.
  const std::size_t packet_size = tree.ReadBytes("NET/P99.NET").size();
  EXPECT_EQ(LogEntries(tree.ReadFile("KORVEX.LOG")),
            (std::vector<std::string>{"an older line",
                                      SentEntry("file WWIVNEWS.NET to the net", 4, packet_size),
                                      "FAILED: File BBSLIST.7 Not found"}));
}

// A tree copied from DOS may spell the log in lower case: that is the log the lines go to.
TEST_F(BatchRun, ALogSpeltInLowerCaseIsTheLog) {
  tree.WriteFile("korvex.log", "2026-01-01 00:00:00 an older line\n");
  fixtures::ProgramRun run = Run({"/W"});
  EXPECT_EQ(run.exit_status, 1) << run.output;
  // On a file system that tells case apart, a log opened by its exact name would appear here as a
  // second file, with the older lines left in the other.
  EXPECT_FALSE(tree.Exists("KORVEX.LOG"));
  EXPECT_EQ(
      LogEntries(tree.ReadFile("korvex.log")),
      (std::vector<std::string>{"an older line", SentEntry("file WWIVNEWS.NET to the net", 4,
                                                           tree.ReadBytes("NET/P99.NET").size())}));
}

// The console shows no encryption line in batch mode, and a reason such as a full disk names
// only the work file: the console and the log name the file that was not sent.
TEST_F(BatchRun, AFailedSendNamesItsFileOnTheConsoleAndInTheLog) {
  // Both obstacles stop a send before anything reaches the spool, one at the work file and one at
  // the node directory. The reasons themselves name only those files, so the name of the file
  // being sent has to be added to the message.
  const struct {
    std::function<void()> prepare;
    std::string said;                 // on the console, once for each file
    std::vector<std::string> logged;  // FAILED lines
    const char* why;
  } cases[] = {
      {[this] { std::filesystem::create_symlink("ELSEWHERE", tree.Host("NET/NET.TMP")); },
       "' could not be encrypted: Couldn't create NET\\NET.TMP: a symbolic link is in the way",
       {"FAILED: file WWIVNEWS.NET to the net: 'WWIVNEWS.NET' could not be encrypted: "
        "Couldn't create NET\\NET.TMP: a symbolic link is in the way (files are not written "
        "through links)",
        "FAILED: file FBACKHDR.NET to the net: 'FBACKHDR.NET' could not be encrypted: "
        "Couldn't create NET\\NET.TMP: a symbolic link is in the way (files are not written "
        "through links)"},
       "a work file that cannot be written"},
      {[this] {
         tree.Remove("NET/BBSDATA.NET");
         tree.MakeDir("NET/BBSDATA.NET");
       },
       "Couldn't read NET\\BBSDATA.NET: not an ordinary file - nothing was sent",
       {"FAILED: file WWIVNEWS.NET to the net: Couldn't read NET\\BBSDATA.NET: not an ordinary "
        "file - nothing was sent",
        "FAILED: file FBACKHDR.NET to the net: Couldn't read NET\\BBSDATA.NET: not an ordinary "
        "file - nothing was sent"},
       "a node directory that cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The rows share the fixture's tree, so it is filled again for each one. `prepare` must come
    // after this, since it takes away or blocks what has just been built.
    BuildTree(tree);
    tree.Remove("KORVEX.LOG");
    c.prepare();
    fixtures::ProgramRun run = Run({"/W", "/F"});
    EXPECT_EQ(run.exit_status, 2);
    // /W and /F both fail for the same reason, and it has to be said for each of them.
    EXPECT_EQ(Count(run.output, c.said), 2u) << run.output;
    for (const char* name : {"WWIVNEWS.NET", "FBACKHDR.NET"}) {
      EXPECT_NE(run.output.find(std::string("'") + name + "'"), std::string::npos)
          << name << " is not named\n"
          << run.output;
    }
    EXPECT_EQ(LogEntries(tree.ReadFile("KORVEX.LOG")), c.logged);
    EXPECT_FALSE(tree.Exists("NET/P99.NET"));
    // Clears the obstacles, the link and the directory in a file's place, so they can't get in the
    // way when the tree is filled again. BuildTree puts BBSDATA.NET back.
    tree.Remove("NET/NET.TMP");
    tree.Remove("NET/BBSDATA.NET");
  }
}

// Started with standard output (or another standard descriptor) closed, the run must not let
// the first file it opens take that number: the console's texts would go into the send log,
// which stays open, or into the spool.
TEST_F(BatchRun, ClosedStandardDescriptorsTakeNoFileOfTheRun) {
  for (const char* closed : {">&-", ">&- 2>&-", "<&- >&- 2>&-", "<&-", "2>&-"}) {
    SCOPED_TRACE(closed);
    tree.Remove("KORVEX.LOG");
    tree.Remove("NET/P99.NET");
    // With sh -c the first argument after the script is $0, here the program's path, and "$@" is
    // the rest, so /W. exec puts korvex in the shell's place with the descriptors closed, and its
    // exit status is the one seen.
    const std::string script = std::string("exec \"$0\" \"$@\" ") + closed;
    // The program is started through the shell and not through Run, so the times ExpectSent needs
    // are taken here.
    before = fixtures::NowNetTime();
    fixtures::ProgramRun run =
        fixtures::RunProgram("/bin/sh", {"-c", script, kKorvex.string(), "/W"}, tree.root());
    after = fixtures::NowNetTime();
    EXPECT_EQ(run.exit_status, 1) << run.output << run.errors;
    ExpectSent({"WWIVNEWS.NET"});
    // Console text that strayed into the log would have no time stamp, so LogEntries would report
    // it.
    EXPECT_EQ(LogEntries(tree.ReadFile("KORVEX.LOG")),
              (std::vector<std::string>{SentEntry("file WWIVNEWS.NET to the net", 4,
                                                  tree.ReadBytes("NET/P99.NET").size())}));
  }
  // A long option whose output had nowhere to go still fails.
  fixtures::ProgramRun run = fixtures::RunProgram(
      "/bin/sh", {"-c", "exec \"$0\" \"$@\" >&-", kKorvex.string(), "--version"}, tree.root());
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.errors, "korvex: the output could not be written: Bad file descriptor\n");
}

TEST_F(BatchRun, HelpAndVersionWorkInAnEmptyDirectoryWithoutATerminal) {
  // A second tree that BuildTree never fills, as the fixture's own has settings files already.
  fixtures::BbsTree empty{false};
  for (const char* arg : {"--help", "/?", "-?", "/h", "-H"}) {
    SCOPED_TRACE(arg);
    fixtures::ProgramRun run = fixtures::RunProgram(kKorvex, {arg}, empty.root(), {"TERM"});
    EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output.find("\r\nKorvex v"), 0u) << run.output;
    EXPECT_NE(run.output.find("Typing 'KORVEX' with no parameters"), std::string::npos);
    EXPECT_EQ(run.errors, "");
    // The long options are ours: only --help lists them, a DOS switch prints the list as it was.
    const bool long_help = std::string_view(arg) == "--help";
    for (const char* option : {"--version", "--check-list FILE", "--inspect [--verbose]"}) {
      // Both sides are truth values: the option must appear under --help and must be absent under
      // the other four.
      EXPECT_EQ(run.output.find(option) != std::string::npos, long_help) << option;
    }
  }
  fixtures::ProgramRun version =
      fixtures::RunProgram(kKorvex, {"--version"}, empty.root(), {"TERM"});
  EXPECT_EQ(version.exit_status, 0);
  // Accepts two or more numbers with dots between them, so a new version number needs no change
  // here, while any further line of output fails.
  EXPECT_TRUE(std::regex_match(version.output, std::regex(R"(korvex \d+\.\d+(\.\d+)*\n)")))
      << version.output;
  // Nothing was read or made there: no setup, no log.
  EXPECT_TRUE(std::filesystem::is_empty(empty.root()));
}

TEST_F(BatchRun, HelpOrVersionAfterSwitchesRunsNothingElse) {
  // --help and --version win over everything before them, and their text must be the very start of
  // the output. "/?" behaves differently: it is a switch like the others and takes its turn in the
  // list.
  const struct {
    std::vector<std::string> args;
    const char* starts;
  } rows[] = {
      {{"/U", "--help"}, "\r\nKorvex v"},
      {{"/B1", "/W", "--version"}, "korvex "},
      {{"--inspect", "--help"}, "\r\nKorvex v"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.args.back());
    fixtures::ProgramRun run = Run(r.args);
    EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
    EXPECT_EQ(run.output.find(r.starts), 0u) << run.output;
    EXPECT_FALSE(tree.Exists("NET/P99.NET")) << "nothing is sent";
    EXPECT_FALSE(tree.Exists("KORVEX.LOG"));
  }
}

TEST_F(BatchRun, HelpInAListOfSwitchesIsOneOfThem) {
  fixtures::ProgramRun run = Run({"/?", "/W"});
  // Had the help ended the run, the status would be 0. Here /W is still carried out, and its send
  // decides the status.
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output.find("\r\nKorvex v"), 0u) << run.output;
  EXPECT_LT(run.output.find("Valid Command Line Arguments:"),
            run.output.find("Sent 'WWIVNEWS.NET'"));
  ExpectSent({"WWIVNEWS.NET"});
}

TEST_F(BatchRun, TwoUpdatesAtOnceLeaveWholeLogLines) {
  std::vector<std::future<fixtures::ProgramRun>> runs;
  for (int i = 0; i < 4; ++i) {
    // std::launch::async makes the runs overlap; a deferred one would wait for get() and they
    // would go one after another. Run is not used because it stores the times in the fixture,
    // which several threads would then write at once.
    runs.push_back(std::async(std::launch::async, [this] {
      return fixtures::RunProgram(kKorvex, {"/U", "/U", "/U"}, tree.root());
    }));
  }
  // All four must have ended before the log is read, or lines still to come would be missed.
  for (auto& r : runs) EXPECT_EQ(r.get().exit_status, 1);
  const std::vector<std::string> entries = LogEntries(tree.ReadFile("KORVEX.LOG"));
  // Four processes with three updates of six files each make 72 lines. A lost line changes the
  // count, and two mixed into each other fail the pattern below.
  EXPECT_EQ(entries.size(), 4u * 3u * kUpdate.size());
  static const std::regex sent(R"(sent: file [A-Z.0-9]+ to the net; destinations: 4; bytes: \d+)");
  for (const std::string& e : entries) EXPECT_TRUE(std::regex_match(e, sent)) << e;
}

TEST(BatchLog, ALogThatCannotBeWrittenIsSaidOnceAndTheSendsGoOn) {
  // The log fails in four ways while the spool stays writable. In the last row the log already has
  // 70000 bytes, above the limit of 65536, so adding to it fails at once, while the three small
  // packets stay well below the limit.
  const struct {
    const char* why;
    std::function<void(const fixtures::BbsTree&)> prepare;
    std::uint64_t size_limit;
    const char* error;
  } cases[] = {
      {"a directory in the way", [](const fixtures::BbsTree& t) { t.MakeDir("KORVEX.LOG"); }, 0,
       "Couldn't open KORVEX.LOG: Is a directory"},
      {"a link in the way (never followed)",
       [](const fixtures::BbsTree& t) {
         // The target of the link does not exist. A program that followed the link would create
         // it, which the last check of the loop would notice.
         std::filesystem::create_symlink(t.Host("ELSEWHERE.TXT"), t.Host("KORVEX.LOG"));
       },
       0,
       "Couldn't open KORVEX.LOG: a symbolic link is in the way (files are not written through "
       "links)"},
      {"a pipe nobody reads in the way (never waited for)",
       [](const fixtures::BbsTree& t) {
         // Opening a pipe for writing waits until somebody reads it, so a plain open would never
         // return here.
         ASSERT_EQ(::mkfifo(t.Host("KORVEX.LOG").c_str(), 0600), 0);
       },
       0, "Couldn't open KORVEX.LOG: not an ordinary file"},
      {"the disk full at the log",
       [](const fixtures::BbsTree& t) { t.WriteFile("KORVEX.LOG", std::string(70000, 'x')); },
       65536, "Couldn't write KORVEX.LOG: File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fixtures::BbsTree t{false};
    BuildTree(t);
    c.prepare(t);
    fixtures::ProgramRun run =
        fixtures::RunProgram(kKorvex, {"/W", "/N", "/F"}, t.root(), {}, c.size_limit);
    // A log that fails is not a failed send: with all three files sent the status stays 1.
    EXPECT_EQ(run.exit_status, 1) << run.output;
    // Three sends each have a line for the log, yet the complaint must appear once and not three
    // times.
    EXPECT_EQ(Count(run.output, c.error), 1u) << run.output;
    EXPECT_EQ(Count(run.output, " Systems\n"), 3u) << run.output;
    std::vector<fixtures::Packet> packets;
    std::string error;
    ASSERT_TRUE(fixtures::SplitSpool(t.ReadBytes("NET/P99.NET"), packets, error)) << error;
    EXPECT_EQ(packets.size(), 3u);
    EXPECT_FALSE(t.Exists("ELSEWHERE.TXT"));
  }
}

}  // namespace
