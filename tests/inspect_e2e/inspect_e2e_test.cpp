// korvex --check-list and --inspect end to end: the real binary in temporary BBS trees, on files
// and spools made here and by the program's own senders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "commands/file_sends.h"
#include "commands/mail.h"
#include "commands/pings_ssm.h"
#include "nodelist/bbs_list.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/run_program.h"
#include "tests/fixtures/spool_packets.h"

namespace {

const std::filesystem::path kKorvex = std::filesystem::path(KORVEX_BINARY_DIR) / "korvex";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The description after the header fields of an inspector line.
std::string Description(const std::string& line) {
  std::size_t colon = line.find(" bytes: ");
  if (colon == std::string::npos) colon = line.find(" byte: ");
  return colon == std::string::npos ? line : line.substr(line.find(": ", colon) + 2);
}

class Mailer : public commands::UserPort {
 public:
  Mailer(const fixtures::BbsTree& tree, std::string body) : tree_(tree), body_(std::move(body)) {}
  bool AskYesNo(const commands::YesNoQuestion&) override { return false; }
  void EditFile(const std::string& name, int, int) override {
    tree_.WriteFile("NET/" + name, body_);
  }
  void ReopenMainWindows() override {}

 private:
  const fixtures::BbsTree& tree_;
  std::string body_;
};

TEST(CheckListRun, ProblemsAsCompilersPrintThemAndTheStatuses) {
  fixtures::BbsTree tree(false);  // no settings here at all
  std::string good = nodelist::BbsListEntry(
      {"7", nodelist::Position::normal, "555-123-4567", "9600", "<|>!$/?+=\\_~", "1", "Seven"});
  tree.WriteFile("bbslist.259", fixtures::DosText(good + "@70000 .\n" + good));
  tree.WriteFile("CONNECT.259", "@7 1=0.50\r\n");
  tree.WriteFile("Connect.3", "@7 1=half\r\n");

  fixtures::ProgramRun ok =
      fixtures::RunProgram(kKorvex, {"--check-list", "CONNECT.259"}, tree.root());
  EXPECT_EQ(ok.exit_status, 0) << ok.output << ok.errors;
  EXPECT_EQ(ok.output, "");

  fixtures::ProgramRun bad =
      fixtures::RunProgram(kKorvex, {"--check-list", "bbslist.259", "Connect.3"}, tree.root());
  EXPECT_EQ(bad.exit_status, 1);
  EXPECT_EQ(bad.output,
            "bbslist.259:2: node number 70000 is over 65535\n"
            "bbslist.259:2: deletion line: the dot must stand in column 10, not 8\n"
            "bbslist.259:3: warning: node @7 listed twice (first on line 1)\n"
            "Connect.3:1: cost 'half' of the link to 1 is not a decimal\n");
  EXPECT_FALSE(tree.Exists("KORVEX.DAT"));

  // A FIFO in a list's place is refused at once, not waited on.
  ASSERT_EQ(::mkfifo(tree.Host("BBSLIST.1").c_str(), 0600), 0);
  fixtures::ProgramRun unreadable = fixtures::RunProgram(
      kKorvex, {"--check-list", "CONNECT.259", "BBSLIST.1", "BBSLIST.404"}, tree.root());
  EXPECT_EQ(unreadable.exit_status, 2);
  EXPECT_NE(unreadable.errors.find("BBSLIST.1: not an ordinary file"), std::string::npos)
      << unreadable.errors;
  EXPECT_NE(unreadable.errors.find("BBSLIST.404"), std::string::npos);
}

// A file is named on each problem line as the command line named it, in the locale's own
// characters, so that an editor can open it from the line; what the message quotes from the
// file is code page 437 and is converted as all console text.
TEST(CheckListRun, TheFileIsNamedAsGivenInEveryLocale) {
  fixtures::BbsTree tree(false);
  const std::string dir =
      "Gr\xC3\xBC\xC3\x9F"
      "e";  // "Grüße" in UTF-8
  std::filesystem::create_directory(tree.root() / dir);
  const std::string file = dir + "/BBSLIST.3";
  tree.WriteFile(file, "@1 N\x81\r\n");  // 0x81 is "ü" in code page 437
  struct Case {
    const char* locale;
    std::string quoted;  // the file's byte 0x81 as that console shows it
  };
  const Case cases[] = {{"LC_ALL=C.UTF-8", "\xC3\xBC"}, {"LC_ALL=C", "\x81"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    fixtures::ProgramRun run =
        fixtures::RunProgram(kKorvex, {"--check-list", file}, tree.root(), {c.locale});
    EXPECT_EQ(run.exit_status, 1) << run.errors;
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_EQ(line.rfind(file + ":1: ", 0), 0u) << line;
    EXPECT_NE(run.output.find("'1 N" + c.quoted + "'"), std::string::npos) << run.output;
  }
}

class InspectRun : public ::testing::Test {
 protected:
  InspectRun() {
    fixtures::NetworkSpec spec;
    spec.own_node = 7;
    spec.nodes = fixtures::Nodes({{1, 1}, {7, 2}, {12, 1}, {30, 3}});
    spec.passwords =
        fixtures::Passwords({{10, "ABCDEFGHIJKLMNOPQRSTUVWXY"}, {511, "all"}, {259, "g3"}});
    s = fixtures::MakeNetwork(tree, spec);
    tree.WriteFile("NET/BBSLIST.1", "@1    .\r\n");
    tree.WriteFile("NET/WWIVNEWS.NET", "news\r\n");
  }

  // `korvex --inspect` of a spool of 3000 packets, its output into a pipe that nobody reads yet
  // (its errors too, when `err` is given), left long enough for that pipe to fill; the read
  // ends are the caller's to read and close. 0 when the run cannot be started.
  pid_t StartSlowListing(int& out, int* err) {
    std::vector<std::uint8_t> spool;
    for (int i = 0; i < 3000; ++i) {
      const auto packet =
          fixtures::EncodePacket(fixtures::MakePacket(12, 1, 7, 20, 0, 0, {}, {'!'}));
      spool.insert(spool.end(), packet.begin(), packet.end());
    }
    tree.WriteBytes("NET/P99.NET", spool);
    int out_pipe[2];
    int err_pipe[2] = {-1, -1};
    if (::pipe(out_pipe) != 0 || (err != nullptr && ::pipe(err_pipe) != 0)) return 0;
    const fixtures::ArgumentVector argv = fixtures::MakeArgumentVector(kKorvex, {"--inspect"});
    const pid_t child = ::fork();
    if (child < 0) return 0;
    if (child == 0) {
      fixtures::GiveShellSignalDispositions();
      if (::chdir(tree.root().c_str()) != 0) ::_exit(127);
      ::dup2(out_pipe[1], STDOUT_FILENO);
      ::close(out_pipe[0]);
      if (err != nullptr) {
        ::dup2(err_pipe[1], STDERR_FILENO);
        ::close(err_pipe[0]);
      }
      ::execv(argv.pointers[0], argv.pointers.data());
      ::_exit(127);
    }
    ::close(out_pipe[1]);
    out = out_pipe[0];
    if (err != nullptr) {
      ::close(err_pipe[1]);
      *err = err_pipe[0];
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its pipe is full by then
    return child;
  }

  // Every kind of packet the program sends, in this order.
  void SendEverything() {
    fixtures::ProgramRun batch = fixtures::RunProgram(kKorvex, {"/W"}, tree.root());
    ASSERT_TRUE(tree.Exists("NET/P99.NET")) << batch.output << batch.errors;
    platform::NullPort quiet;
    ASSERT_TRUE(commands::SendFileToGroup(quiet, s, "BBSLIST.1", 1));
    ASSERT_TRUE(commands::SendFileToNode(quiet, s, "BBSLIST.1", 30));
    ASSERT_TRUE(commands::PingNet(quiet, s));
    ASSERT_TRUE(commands::PingNode(quiet, s, 12));
    ASSERT_TRUE(commands::SendSsm(quiet, s, commands::NetworkSsmText("hello all"), 0, 7));
    ASSERT_TRUE(commands::SendSsm(quiet, s, commands::GotNewText("BBSLIST.1", "TESTNET"), 1, 7));
    ASSERT_TRUE(commands::SendSsmToNode(quiet, s, "just you", 12));
    Mailer mailer(tree, "The body\r\n");
    ASSERT_TRUE(commands::MailAllSysops(quiet, mailer, s, 0));  // and its verification
    ASSERT_TRUE(commands::MailAllSysops(quiet, mailer, s, 3));
    ASSERT_TRUE(commands::EmailUserByNumber(quiet, mailer, s, "By number", 5, 12));
    ASSERT_TRUE(commands::EmailUserByName(quiet, mailer, s, "By name", "SYSOP", 12));
    ASSERT_TRUE(commands::PostMessage(quiet, mailer, s, "On a sub", "1234", false));
    ASSERT_TRUE(commands::PostMessage(quiet, mailer, s, "On another", "GENERAL", true));
  }

  fixtures::BbsTree tree{false};
  settings::SettingsInForce s;
};

TEST_F(InspectRun, EveryKindTheProgramSendsInWords) {
  // The senders work in the tree's directory; the fixture tree is not entered.
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(tree.root());
  SendEverything();
  std::filesystem::current_path(old);

  fixtures::ProgramRun run = fixtures::RunProgram(kKorvex, {"--inspect"}, tree.root());
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  std::vector<std::string> lines = Lines(run.output);
  ASSERT_EQ(lines.size(), 16u) << run.output;
  const std::vector<std::string> want = {
      "file update WWIVNEWS.NET for all 4 nodes; envelope opens: WWIVNEWS.NET, 6 bytes",
      "file update BBSLIST.1 for group 1 (2 nodes); envelope opens: BBSLIST.1, 9 bytes",
      "file update BBSLIST.1 for @30; envelope opens: BBSLIST.1, 9 bytes",
      "ping to all 4 nodes",
      "ping to @12",
      "SSM to all 4 nodes: [Network SSM]:  hello all",
      "SSM to group 1: Got New BBSLIST.1 For TESTNET",
      "SSM to @12: just you",
  };
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(Description(lines[i]), want[i]) << lines[i];
  EXPECT_TRUE(lines[8].find("mail to all sysops, ") != std::string::npos &&
              lines[8].find(" Mail To All TESTNET SysOps\"; envelope opens") != std::string::npos)
      << lines[8];
  EXPECT_NE(lines[9].find("mail verification "), std::string::npos) << lines[9];
  EXPECT_NE(lines[10].find("mail to the sysops of group 3, "), std::string::npos) << lines[10];
  EXPECT_NE(lines[10].find(": \"Mail To All TESTNET Group 3 SysOps\"; envelope opens"),
            std::string::npos)
      << lines[10];
  EXPECT_NE(lines[11].find("e-mail to user #5 @12, "), std::string::npos) << lines[11];
  EXPECT_NE(lines[12].find("e-mail to SYSOP @12, "), std::string::npos) << lines[12];
  EXPECT_NE(lines[13].find("post on sub-type 1234, "), std::string::npos) << lines[13];
  EXPECT_NE(lines[14].find("post on sub-type GENERAL, "), std::string::npos) << lines[14];
  EXPECT_TRUE(lines[15].starts_with("15 packets, ")) << lines[15];
  EXPECT_TRUE(lines[15].ends_with(": well-formed")) << lines[15];

  fixtures::ProgramRun json = fixtures::RunProgram(kKorvex, {"--inspect", "--json"}, tree.root());
  EXPECT_EQ(json.exit_status, 0);
  std::vector<std::string> objects = Lines(json.output);
  ASSERT_EQ(objects.size(), 16u);
  for (const std::string& o : objects) EXPECT_TRUE(o.starts_with("{") && o.ends_with("}")) << o;
  EXPECT_NE(objects[0].find("\"destinations\":[1,7,12,30]"), std::string::npos) << objects[0];

  fixtures::ProgramRun verbose =
      fixtures::RunProgram(kKorvex, {"--inspect", "--verbose", "NET/P99.NET"}, tree.root());
  EXPECT_EQ(verbose.exit_status, 0);
  EXPECT_NE(verbose.output.find("\n  destinations: @1 @12\n"), std::string::npos);

  // Read only: the spool is as the senders left it.
  auto before = tree.ReadBytes("NET/P99.NET");
  fixtures::RunProgram(kKorvex, {"--inspect"}, tree.root());
  EXPECT_EQ(tree.ReadBytes("NET/P99.NET"), before);
}

// A packet being appended (its writer holds the spool's lock) is not yet torn: the inspector
// reads the spool as the append leaves it.
TEST_F(InspectRun, APacketBeingAppendedIsWaitedFor) {
  fixtures::ProgramRun batch = fixtures::RunProgram(kKorvex, {"/W"}, tree.root());
  const auto whole = tree.ReadBytes("NET/P99.NET");
  ASSERT_FALSE(whole.empty()) << batch.output;
  auto part = whole;
  part.resize(whole.size() / 2);
  tree.WriteBytes("NET/P99.NET", part);

  const int fd = ::open(tree.Host("NET/P99.NET").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  fixtures::ProgramRun run;
  std::thread inspect([&] {
    run = fixtures::RunProgram(kKorvex, {"--inspect", "--json"}, tree.root());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::size_t rest = whole.size() - part.size();
  EXPECT_EQ(::write(fd, whole.data() + part.size(), rest), static_cast<ssize_t>(rest));
  ::close(fd);
  inspect.join();
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find("\"packets\":1,\"bytes\":" + std::to_string(whole.size()) +
                            ",\"well_formed\":true"),
            std::string::npos)
      << run.output;
}

// A listing that is read slowly (a pager, a pipe nobody reads yet) never holds up a send: the
// spool's lock is let go before the first line is written.
TEST_F(InspectRun, AListingNobodyReadsHoldsNoLock) {
  int out = -1;
  const pid_t child = StartSlowListing(out, nullptr);
  ASSERT_GT(child, 0);
  const int fd = ::open(tree.Host("NET/P99.NET").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  bool locked = false;
  for (int i = 0; i < 200 && !locked; ++i) {
    locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int status = 0;
  const bool still_listing = ::waitpid(child, &status, WNOHANG) == 0;
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  ::close(fd);
  ::close(out);
  EXPECT_TRUE(still_listing) << "the listing was meant to wait for its reader";
  EXPECT_TRUE(locked) << "a send would wait for the listing's reader";
}

// Another program may cut the spool short while a listing waits for its reader: the listing
// then fails and says so, not as a read error of the disk.
TEST_F(InspectRun, ASpoolCutShortWhileTheListingWaitsIsSaidSo) {
  int out = -1;
  int err = -1;
  const pid_t child = StartSlowListing(out, &err);
  ASSERT_GT(child, 0);
  std::filesystem::resize_file(tree.Host("NET/P99.NET"), 1000);
  char buffer[4096];
  while (::read(out, buffer, sizeof buffer) > 0) {
  }
  std::string errors;
  for (ssize_t n; (n = ::read(err, buffer, sizeof buffer)) > 0;) {
    errors.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out);
  ::close(err);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(errors.rfind("Couldn't read NET\\P99.NET: couldn't read the header at offset ", 0), 0u)
      << errors;
  EXPECT_TRUE(errors.ends_with(": the file was cut short to 1 000 bytes while it was read\n"))
      << errors;
}

TEST_F(InspectRun, ATornSpoolAndAWrongPassword) {
  fixtures::ProgramRun batch = fixtures::RunProgram(kKorvex, {"/W"}, tree.root());
  auto spool = tree.ReadBytes("NET/P99.NET");
  ASSERT_FALSE(spool.empty()) << batch.output;
  std::size_t first = spool.size();
  fixtures::RunProgram(kKorvex, {"/W"}, tree.root());
  spool = tree.ReadBytes("NET/P99.NET");
  spool.resize(spool.size() - 5);
  tree.WriteBytes("NET/P99.NET", spool);

  fixtures::ProgramRun torn = fixtures::RunProgram(kKorvex, {"--inspect"}, tree.root());
  EXPECT_EQ(torn.exit_status, 1);
  EXPECT_NE(torn.output.find("1 packet, "), std::string::npos) << torn.output;
  EXPECT_NE(torn.output.find("malformed, bad packet at offset " + std::to_string(first) +
                             ": its payload of 130 bytes runs 5 bytes past the end"),
            std::string::npos)
      << torn.output;

  tree.WritePasswords(fixtures::Passwords({{10, "not the one"}}));
  fixtures::ProgramRun wrong = fixtures::RunProgram(kKorvex, {"--inspect"}, tree.root());
  EXPECT_NE(wrong.output.find("file update for all 4 nodes; envelope does not open: the password "
                              "of method 10 does not open it"),
            std::string::npos)
      << wrong.output;

  // Elsewhere, without settings: only a named file, and its envelopes stay closed.
  fixtures::BbsTree bare(false);
  fixtures::ProgramRun none = fixtures::RunProgram(kKorvex, {"--inspect"}, bare.root());
  EXPECT_EQ(none.exit_status, 2);
  EXPECT_NE(none.errors.find("name the spool file"), std::string::npos);
  fixtures::ProgramRun named =
      fixtures::RunProgram(kKorvex, {"--inspect", tree.Host("NET/P99.NET").string()}, bare.root());
  EXPECT_EQ(named.exit_status, 1);
  EXPECT_NE(named.output.find("envelope not opened (no passwords)"), std::string::npos);
  fixtures::ProgramRun missing =
      fixtures::RunProgram(kKorvex, {"--inspect", "NOPE.NET"}, bare.root());
  EXPECT_EQ(missing.exit_status, 2);
  EXPECT_FALSE(bare.Exists("KORVEX.DAT"));

  // A KORVEX.DAT that is there but cannot be read is said as such, not as missing.
  std::filesystem::create_directory(bare.Host("KORVEX.DAT"));
  fixtures::ProgramRun unreadable = fixtures::RunProgram(kKorvex, {"--inspect"}, bare.root());
  EXPECT_EQ(unreadable.exit_status, 2);
  EXPECT_EQ(unreadable.errors.find("no KORVEX.DAT"), std::string::npos) << unreadable.errors;
  EXPECT_NE(unreadable.errors.find("KORVEX.DAT here is not an ordinary file"), std::string::npos)
      << unreadable.errors;
  EXPECT_NE(unreadable.errors.find("name the spool file"), std::string::npos);
}

// A name is said back in every message, and a name can hold anything a shell passes: its
// control codes must not reach the terminal as they are.
TEST(InspectNames, ControlCodesInANameAreShownAsCarets) {
  fixtures::BbsTree tree(false);
  std::filesystem::create_directory(tree.Host("DIR\x1b[2J.NET"));
  struct Case {
    const char* why;
    std::string name;
    std::string says;
  };
  const Case cases[] = {
      {"a file that is not there", "NO\x1b]0;x\x07PE.NET",
       "Couldn't open NO^[]0;x^GPE.NET: No such file or directory\n"},
      {"a directory", "DIR\x1b[2J.NET", "DIR^[[2J.NET: not an ordinary file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fixtures::ProgramRun run = fixtures::RunProgram(kKorvex, {"--inspect", c.name}, tree.root());
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.errors, c.says);
  }
}

// The listing or the text asked for is the whole point of a long option: when standard output
// takes none of it (a full disk, a file-size limit), the run says so and fails, whatever the
// option found.
TEST_F(InspectRun, OutputThatCannotBeWrittenIsAFailure) {
  fixtures::ProgramRun batch = fixtures::RunProgram(kKorvex, {"/W"}, tree.root());
  ASSERT_TRUE(tree.Exists("NET/P99.NET")) << batch.output << batch.errors;
  tree.WriteFile("CONNECT.9", "@7 1=half\r\n");
  const std::vector<std::vector<std::string>> rows = {
      {"--inspect"}, {"--inspect", "--json"},       {"--help"}, {"--version"},
      {"/?"},        {"--check-list", "CONNECT.9"},
  };
  struct Target {
    const char* redirect;
    std::uint64_t file_size_limit;  // as `ulimit -f` sets it, in bytes
    const char* says;
  };
  const Target targets[] = {
      {">/dev/full", 0, "No space left on device"},
      {">OUT.TXT", 4, "File too large"},
  };
  for (const Target& target : targets) {
    for (const std::vector<std::string>& row : rows) {
      std::string trace = target.redirect;
      for (const std::string& arg : row) trace.append(1, ' ').append(arg);
      SCOPED_TRACE(trace);
      // The shell only points standard output at the file; korvex keeps its signals.
      std::vector<std::string> args = {"-c", std::string("exec \"$0\" \"$@\" ") + target.redirect,
                                       kKorvex.string()};
      args.insert(args.end(), row.begin(), row.end());
      fixtures::ProgramRun run =
          fixtures::RunProgram("/bin/sh", args, tree.root(), {}, target.file_size_limit);
      EXPECT_EQ(run.exit_status, 2) << run.errors;
      EXPECT_EQ(run.errors,
                std::string("korvex: the output could not be written: ") + target.says + "\n");
    }
  }
}

}  // namespace
