// korvex in batch mode, end to end: the spool it leaves is compared with packets computed here
// from the tree's files, passwords and node directory.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/run_program.h"
#include "tests/fixtures/spool_packets.h"
#include "tests/fixtures/update_reference.h"

namespace {

const std::filesystem::path kKorvex = std::filesystem::path(KORVEX_BINARY_DIR) / "korvex";
const std::string kPassword = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25: the chain runs into the name
const std::vector<std::uint16_t> kNodes{1, 7, 12, 7};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

class BatchRun : public ::testing::Test {
 protected:
  BatchRun() {
    fixtures::NetworkSpec spec;
    spec.own_node = 7;
    spec.nodes = fixtures::Nodes({{1, 1}, {7, 2}, {12, 1}, {7, 2}});  // own node twice
    spec.passwords = fixtures::Passwords({{10, kPassword}, {511, "other"}});
    fixtures::MakeNetwork(tree, spec);
    for (const char* f :
         {"BBSLIST.NET", "CONNECT.NET", "CONNECT.0", "BBSLIST.1", "CONNECT.1", "BBSLIST.12",
          "BBSLIST.123", "WWIVNEWS.NET", "FBACKHDR.NET", "NETWORKS.LST"}) {
      tree.WriteFile(std::string("NET/") + f, std::string("The file ") + f + "\r\n");
    }
    tree.WriteFile("NET/news.txt", "lower-case on disk");
    tree.WriteDosLines("NET/BBSLIST.0", {"Group list", ":A", "1 One"});
  }

  fixtures::ProgramRun Run(const std::vector<std::string>& args,
                           const std::vector<std::string>& env = {}) {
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
    ASSERT_EQ(packets.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto expected = fixtures::FileUpdateToAll(
          7, kNodes, fixtures::ReferenceUpdatePayload(kPassword, 10, names[i], NetFile(names[i])));
      EXPECT_TRUE(fixtures::SamePacket(packets[i], expected, before, after))
          << "packet " << i << ", " << names[i];
    }
  }

  // A file of NET by its name in any case, as the program finds it.
  std::vector<std::uint8_t> NetFile(const std::string& name) const {
    auto upper = [](std::string t) {
      for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return t;
    };
    for (const auto& e : std::filesystem::directory_iterator(tree.Host("NET"))) {
      if (upper(e.path().filename().string()) == upper(name)) {
        return tree.ReadBytes("NET/" + e.path().filename().string());
      }
    }
    ADD_FAILURE() << "no file " << name << " in NET";
    return {};
  }

  fixtures::BbsTree tree{false};
  std::uint32_t before = 0, after = 0;
};

const std::vector<std::string> kUpdate{"BBSLIST.0", "CONNECT.0",   "BBSLIST.1",
                                       "CONNECT.1", "BBSLIST.NET", "CONNECT.NET"};

std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(BatchRun, SwitchTable) {
  const std::string unknown =
      "\r\nUnknown command line argument type KORVEX /? for a list of valid commands!\r\n";
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> sent;
    std::size_t unknown_messages;
    bool help;
    const char* why;
  } cases[] = {
      {{"/u", "/W", "/F", "/n"},
       Then(kUpdate, {"WWIVNEWS.NET", "FBACKHDR.NET", "NETWORKS.LST"}),
       0,
       false,
       "switches run in order"},
      {{"/b12"}, {"BBSLIST.12"}, 0, false, "three characters of group"},
      {{"/B1234"}, {"BBSLIST.123"}, 0, false, "cut after three"},
      {{"/Bnet", "/bNothing"}, {"BBSLIST.NET", "BBSLIST.NET"}, 0, false, "N picks the .NET file"},
      {{"-c0", "/Cn"}, {"CONNECT.0", "CONNECT.NET"}, 0, false, "connect lists"},
      {{"/@news.txt"}, {"NEWS.TXT"}, 0, false, "name upper-cased, found whatever its case"},
      {{"xU"}, kUpdate, 0, false, "first character not examined"},
      {{"/", "U", "/Z", "/w"}, {"WWIVNEWS.NET"}, 3, false, "unknown switches do not stop"},
      {{"/?", "/U"}, kUpdate, 0, true, "help, then the update"},
      {{"-h"}, {}, 0, true, "help only"},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    SCOPED_TRACE(label + "(" + c.why + ")");
    tree.Remove("NET/P99.NET");
    fixtures::ProgramRun run = Run(c.args);
    EXPECT_EQ(run.exit_status, 1) << run.output << run.errors;
    ExpectSent(c.sent);
    EXPECT_EQ(Count(run.output, unknown), c.unknown_messages) << run.output;
    EXPECT_EQ(Count(run.output, "Valid Command Line Arguments:"), c.help ? 1u : 0u);
    EXPECT_EQ(Count(run.output, "Systems\n"), c.sent.size()) << run.output;
    EXPECT_FALSE(tree.Exists("NET/NET.TMP"));
    EXPECT_FALSE(tree.Exists("NET/NET2.TMP"));
  }
}

// Arguments come in the locale's character set; the name in the envelope is code page 437,
// upper-cased, and the file is found by its Linux (UTF-8) name.
TEST_F(BatchRun, ArgumentsAreTakenFromTheLocaleIntoCodePage437) {
  tree.WriteFile("NET/f\xC3\xAFle.txt", "i diaeresis");
  tree.WriteFile("NET/m\xC3\xBCller.txt", "u umlaut");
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
       "C",
       {},
       "The argument '/@f??le.txt' is not text in the locale's character set (ANSI_X3.4-1968)",
       "the C locale has no letters above ASCII"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    tree.Remove("NET/P99.NET");
    fixtures::ProgramRun run = Run(c.args, {std::string("LC_ALL=") + c.locale});
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    std::vector<fixtures::Packet> packets;
    if (tree.Exists("NET/P99.NET")) {
      std::string error;
      ASSERT_TRUE(fixtures::SplitSpool(tree.ReadBytes("NET/P99.NET"), packets, error)) << error;
    }
    ASSERT_EQ(packets.size(), c.sent.size()) << run.output;
    for (std::size_t i = 0; i < packets.size(); ++i) {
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
  EXPECT_EQ(run.output,
            "\r\nSending the file 'WWIVNEWS.NET' to @1, @7, @12, @7.\nSent 'WWIVNEWS.NET' to 4 "
            "Systems\n");
  ExpectSent({"WWIVNEWS.NET"});
}

TEST_F(BatchRun, HelpLineShowsAsADoubleLineUnderUtf8) {
  std::string line;
  for (int i = 0; i < 44; ++i) line += "\xE2\x95\x90";
  EXPECT_NE(Run({"/?"}, {"LC_ALL=C.UTF-8"}).output.find("\r\n" + line + "\r\n"), std::string::npos);
  EXPECT_NE(Run({"/?"}).output.find("\r\n" + std::string(44, '\xCD') + "\r\n"), std::string::npos);
}

TEST_F(BatchRun, MissingAndRefusedFilesSendNothing) {
  tree.WriteFile("SECRET.TXT", "not for the network");
  fixtures::ProgramRun run = Run({"/@nope.txt", "/@..\\SECRET.TXT", "/B7"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output,
            "\r\n!! ERROR:  File NOPE.TXT Not found !!\r\n"
            "\r\n!! ERROR:  '..\\SECRET.TXT' is not a file name of the network directory !!\r\n"
            "\r\n!! ERROR:  File BBSLIST.7 Not found !!\r\n");
  EXPECT_FALSE(tree.Exists("NET/P99.NET"));
}

TEST_F(BatchRun, TooBigFileIsReportedAndTheRestStillRuns) {
  tree.WriteFile("NET/FBACKHDR.NET", std::string(32644, 'f'));
  fixtures::ProgramRun run = Run({"/F", "/N"});
  EXPECT_NE(run.output.find("'FBACKHDR.NET' is too big to send through the network!"),
            std::string::npos)
      << run.output;
  ExpectSent({"NETWORKS.LST"});
  EXPECT_FALSE(tree.Exists("NET/NET2.TMP"));
}

TEST_F(BatchRun, UnreadableNodeDirectoryAppendsNothing) {
  tree.Remove("NET/BBSDATA.NET");
  fixtures::ProgramRun run = Run({"/W"});
  EXPECT_NE(run.output.find("BBSDATA.NET"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Sent "), std::string::npos) << run.output;
  EXPECT_FALSE(tree.Exists("NET/P99.NET"));
}

TEST_F(BatchRun, NetworkDirectoryOnAMappedDrive) {
  settings::NetSettings net;
  net.node_number = 7;
  net.network_dir = "C:\\NET\\";
  tree.WriteSettings(net);
  fixtures::ProgramRun run = Run({"/W"}, {"KORVEX_DRIVE_C=" + tree.root().string()});
  EXPECT_EQ(run.exit_status, 1);
  ExpectSent({"WWIVNEWS.NET"});
}

TEST_F(BatchRun, StartWithoutSettingsFilesNeedsATerminal) {
  // A missing settings file means a setup screen; without a terminal that is said plainly and
  // nothing is sent.
  for (const char* missing : {"KORVEX.CFG", "KORVEX.DAT"}) {
    tree.Remove(missing);
    fixtures::ProgramRun run = Run({"/W"});
    EXPECT_NE(run.exit_status, 0) << missing;
    EXPECT_NE(run.output.find("needs a terminal"), std::string::npos) << run.output;
    EXPECT_FALSE(tree.Exists("NET/P99.NET")) << missing;
  }
}

TEST_F(BatchRun, ReadOnlySettingsFileCannotBeOpened) {
  std::filesystem::permissions(tree.Host("KORVEX.DAT"), std::filesystem::perms::owner_read);
  // Run as root, korvex has no capabilities, so the file's permissions hold for it too.
  fixtures::ProgramRun run =
      fixtures::RunProgram(kKorvex, {"/W"}, tree.root(), {}, 0, /*without_privileges=*/true);
  EXPECT_EQ(run.output, "Error Opening KORVEX.DAT\r\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_FALSE(tree.Exists("NET/P99.NET"));
}

TEST_F(BatchRun, ShortSettingsFilesLeaveZeros) {
  // A KORVEX.CFG cut inside the method-10 slot: the password is what is there, the rest zero.
  settings::MethodPasswords p = fixtures::Passwords({{10, kPassword}});
  tree.WritePasswords(p);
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

}  // namespace
