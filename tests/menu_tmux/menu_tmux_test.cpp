// The real korvex in a detached tmux session of its own (80x25, tmux-256color) on a fixture
// tree: keys go in with send-keys, the screen comes back with capture-pane, and the files the
// program wrote are compared with what the test computes from the inputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/le_bytes.h"
#include "platform/process.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/fixed_clock.h"
#include "tests/fixtures/spool_packets.h"
#include "tests/fixtures/tmux_session.h"
#include "tests/fixtures/update_reference.h"

namespace {

using fixtures::Packet;
using platform::ShellQuote;
using Bytes = std::vector<std::uint8_t>;

using fixtures::ShellOutput;
using fixtures::TmuxInstalled;

// korvex in a tmux server of its own, started in `dir`; the server is killed at the end.
class KorvexSession : public fixtures::TmuxSession {
 public:
  // `args` are shell words after the program name (the switches of a batch run); `shell`
  // is a shell command run before it (a `ulimit`, say).
  explicit KorvexSession(const std::string& dir, const std::string& extra_env = "",
                         const std::string& args = "", const std::string& shell = "true")
      : fixtures::TmuxSession(
            "menu", 80, 25,
            "cd " + ShellQuote(dir) + " && " + shell +
                " && env -u LC_ALL -u LC_CTYPE -u KORVEX_CHARSET LANG=C.UTF-8 TERM=tmux-256color "
                "ASAN_OPTIONS=detect_leaks=0 " +
                extra_env + " " + ShellQuote(KORVEX_BINARY_DIR "/korvex") + " " + args +
                "; echo \"[exit $?]\"; sleep 600") {}

  void Key(const std::string& name) const { Keys(name); }
  void Answer(const std::string& text) const {
    if (!text.empty()) Type(text);
    Key("Enter");
  }
  // Escape on the menu that shows `closing` (a text of that menu only), then the wait until it
  // is gone: a key that came within the terminal's Escape delay would join the Escape into an
  // Alt key, and a closed menu shows the Escape was taken alone.
  bool Escape(const std::string& closing) const {
    if (!Shows(closing)) return false;
    Key("Escape");
    return fixtures::WaitUntil([&] { return Text().find(closing) == std::string::npos; });
  }
};

#define SKIP_WITHOUT_TMUX() \
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed"

constexpr std::uint16_t kOwnNode = 1;
const std::vector<std::uint16_t> kAllNodes = {1, 7, 12, 20};
constexpr const char* kFilePassword = "FilePass";
constexpr const char* kEveryonePassword = "Everyone";

// The editor korvex is set up with: it writes the message body into MAIL2.TMP and leaves any
// other file as it is.
constexpr const char* kMailBody = "Hello sysops,\r\nthe lists are out.\r\n";

struct MenuTree {
  fixtures::BbsTree tree{false};
  settings::SettingsInForce s;
  std::string editor;

  MenuTree() {
    fixtures::NetworkSpec spec;
    spec.own_node = kOwnNode;
    spec.nodes = fixtures::Nodes({{1, 1}, {7, 2}, {12, 1}, {20, 3}});
    spec.passwords =
        fixtures::Passwords({{10, kFilePassword}, {257, "Group1"}, {511, kEveryonePassword}});
    s = fixtures::MakeNetwork(tree, spec);
    editor = (tree.root() / "editor.sh").string();
    tree.WriteFile("editor.sh",
                   "#!/bin/sh\ncase \"$1\" in *MAIL2.TMP) printf 'Hello sysops,\\r\\nthe lists "
                   "are out.\\r\\n' > \"$1\";; esac\nexit 0\n");
    ::chmod(editor.c_str(), 0755);
    s.net.editor_command = editor;
    tree.WriteSettings(s.net);
    tree.WriteFile("KORVEX.INI", "SWINFG=15\nSWINBG=1\nIWINFG=14\nIWINBG=1\nFILLCHARFG=8\n");
    tree.WriteDosLines("NET\\BBSLIST.0", {"Area list", ":A", "1 First", "2 Second", "3 Third"});
    tree.WriteFile("NET\\NOTES.TXT", "Notes for every node\r\n");
  }
  std::string Dir() const { return tree.root().string(); }
  // The names of the copies in NET\BACKUP\.
  std::vector<std::string> Backups() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(tree.Host("NET/BACKUP"), ec)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  std::vector<Packet> Spool() const {
    std::vector<Packet> packets;
    std::string error;
    if (!fixtures::SplitSpool(tree.ReadBytes("NET\\P99.NET"), packets, error)) packets.clear();
    return packets;
  }
  bool SpoolHolds(std::size_t n) const {
    return fixtures::WaitUntil([&] { return Spool().size() >= n; });
  }
  Packet FileTo(const std::string& name, const Bytes& data, std::vector<std::uint16_t> to,
                std::uint16_t to_system = 0) const {
    Packet p = fixtures::FileUpdateToAll(
        kOwnNode, std::move(to), fixtures::ReferenceUpdatePayload(kFilePassword, 10, name, data));
    p.to_system = to_system;
    return p;
  }
};

Packet Ssm(std::vector<std::uint16_t> to, const std::string& text, std::uint16_t to_system = 0) {
  Packet p;
  p.to_system = to_system;
  p.to_user = 1;
  p.from_system = kOwnNode;
  p.main_type = 15;
  p.minor_type = 99;
  p.destinations = std::move(to);
  p.payload = fixtures::BytesOf(text);
  return p;
}

void ExpectPackets(const std::vector<Packet>& got, const std::vector<Packet>& want,
                   std::uint32_t earliest, std::uint32_t latest) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(fixtures::SamePacket(got[i], want[i], earliest, latest)) << "packet " << i;
  }
}

TEST(MenuInTmux, FirstStartRunsBothSetupDialogsThenTheMenu) {
  SKIP_WITHOUT_TMUX();
  fixtures::BbsTree tree(false);
  const settings::HostConfig host{"GFILES\\", "DATA\\", "First Sysop"};
  tree.WriteConfigDat(host);
  tree.WriteNetworksDat(host.data_dir, {{"ALPHANET", "ALPHA\\", 3}, {"BETANET", "BETA\\", 9}});
  tree.WriteNodeDirectory("BETA\\", fixtures::Nodes({{9, 1}}));
  tree.WriteFile("KORVEX.INI", "SWINFG=15\nSWINBG=1\n");

  KorvexSession k(tree.root().string());
  ASSERT_TRUE(k.Shows("Networks Available")) << k.Text();
  EXPECT_NE(k.Text().find("Now configuring Korvex"), std::string::npos);
  k.Key("Down");
  k.Key("Enter");
  ASSERT_TRUE(k.Shows("Please input your favorite editor")) << k.Text();
  EXPECT_NE(k.Text().find("Hello First Sysop, thanks for selecting Korvex!"), std::string::npos);
  k.Answer("/bin/true");
  const std::vector<std::string> passwords = {"m1",   "m10",  "g257", "g258",
                                              "g259", "g260", "g261", "m511"};
  for (const std::string& p : passwords) {
    ASSERT_TRUE(k.Shows("Input the 'password'")) << k.Text();
    k.Answer(p);
  }
  ASSERT_TRUE(k.Shows("Is this correct? (Y/N)")) << k.Text();
  k.Type("y");
  ASSERT_TRUE(k.Shows("-> NOTICE <-")) << k.Text();
  k.Key("Enter");
  ASSERT_TRUE(k.Shows("Group Specific")) << k.Text();
  ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();
  k.Type("q");
  ASSERT_TRUE(k.Shows("[exit 0]")) << k.Text();

  Bytes dat(230, 0);
  dat[0] = 1;  // the second network
  dat[2] = 9;
  const auto put = [](Bytes& b, std::size_t off, const std::string& t) {
    for (std::size_t i = 0; i < t.size(); ++i) b[off + i] = static_cast<std::uint8_t>(t[i]);
  };
  put(dat, 4, "First Sysop");
  put(dat, 44, "BETANET");
  put(dat, 64, "BETA\\");
  put(dat, 144, "/bin/true");
  EXPECT_EQ(tree.ReadBytes("KORVEX.DAT"), dat);
  Bytes cfg(270, 0);
  for (std::size_t slot = 0; slot < passwords.size(); ++slot) put(cfg, slot * 27, passwords[slot]);
  EXPECT_EQ(tree.ReadBytes("KORVEX.CFG"), cfg);
}

TEST(MenuInTmux, SetupSwitchThenBatchSendsWriteBelowTheDialog) {
  // After the dialog the terminal is the console again: the switches after it print there, in
  // order, and the program's end must not move the cursor back over them.
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  t.tree.WriteFile("NET\\WWIVNEWS.NET", "news\r\n");
  KorvexSession k(t.Dir(), "", "/S /W");
  ASSERT_TRUE(k.Shows("Networks Available")) << k.Text();
  k.Key("Enter");
  ASSERT_TRUE(k.Shows("Please input your favorite editor")) << k.Text();
  k.Answer("vi");
  ASSERT_TRUE(k.Shows("[exit 0]")) << k.Text();
  const std::string text = k.Text();
  const std::size_t sent = text.find("Sent 'WWIVNEWS.NET' to 4 Systems");
  ASSERT_NE(sent, std::string::npos) << text;
  EXPECT_LT(text.find("Sending the file 'WWIVNEWS.NET' to @1, @7, @12, @20."), sent) << text;
  EXPECT_LT(sent, text.find("[exit 0]")) << text;
  EXPECT_EQ(t.Spool().size(), 1u);
}

// Under `ulimit -f 0` no settings file can be written: the dialog says so on the console
// once the terminal is back, the run ends with status 2, and the files stay as they were.
TEST(MenuInTmux, ASettingsFileThatCannotBeWrittenIsSaidAndTheOldOneKept) {
  SKIP_WITHOUT_TMUX();
  struct Case {
    const char* why;
    const char* args;
    const char* removed;  // the settings file missing before the run, or none
    std::function<void(const KorvexSession&)> answer;
    const char* message;
  };
  const auto network = [](const KorvexSession& k) {
    ASSERT_TRUE(k.Shows("Networks Available")) << k.Text();
    k.Key("Enter");
    ASSERT_TRUE(k.Shows("Please input your favorite editor")) << k.Text();
    k.Answer("vi");
  };
  const auto passwords = [](const KorvexSession& k) {
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(k.Shows("Input the 'password'")) << k.Text();
      k.Answer("new" + std::to_string(i));
    }
    ASSERT_TRUE(k.Shows("Is this correct? (Y/N)")) << k.Text();
    k.Type("y");
  };
  const Case cases[] = {
      {"first start, KORVEX.DAT", "", "KORVEX.DAT", network, "Error Opening KORVEX.DAT"},
      // With what kept the file from being written, not that start-up found none after it.
      {"first start, KORVEX.CFG", "", "KORVEX.CFG", passwords,
       "Error Opening KORVEX.CFG\n  Couldn't write KORVEX.CFG: File too large\n"},
      {"/P over a KORVEX.CFG in force", "/P", nullptr, passwords,
       "Error Opening KORVEX.CFG\n  Couldn't write KORVEX.CFG: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    MenuTree t;
    if (c.removed != nullptr) t.tree.Remove(c.removed);
    const Bytes dat = t.tree.ReadBytes("KORVEX.DAT"), cfg = t.tree.ReadBytes("KORVEX.CFG");
    KorvexSession k(t.Dir(), "", c.args, "ulimit -f 0");
    c.answer(k);
    ASSERT_TRUE(k.Shows("[exit ")) << k.Text();
    const std::string text = k.Text();
    EXPECT_NE(text.find("[exit 2]"), std::string::npos) << text;
    const std::size_t said = text.find(c.message);
    EXPECT_NE(said, std::string::npos) << text;
    EXPECT_LT(said, text.find("[exit ")) << text;
    EXPECT_EQ(t.tree.ReadBytes("KORVEX.DAT"), dat);
    EXPECT_EQ(t.tree.ReadBytes("KORVEX.CFG"), cfg);
    for (const auto& e : std::filesystem::directory_iterator(t.tree.root())) {
      EXPECT_EQ(e.path().filename().string().find(".new-"), std::string::npos)
          << "a work copy left behind: " << e.path();
    }
  }
}

TEST(MenuInTmux, FileSendsSsmAndPingOfTheNet) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  const std::uint32_t earliest = fixtures::NowNetTime();
  KorvexSession k(t.Dir());
  ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();

  k.Type("mf");  // Send Misc. File
  k.Answer("notes.txt");
  ASSERT_TRUE(t.SpoolHolds(2)) << k.Text();
  k.Type("1");  // Send File to 1 Node, the pull-down still open
  k.Answer("notes.txt");
  k.Answer("12");
  ASSERT_TRUE(t.SpoolHolds(4)) << k.Text();
  ASSERT_TRUE(k.Escape("Send File to 1 Node")) << k.Text();
  k.Type("en");  // Network SSM
  k.Answer("Lists are out");
  ASSERT_TRUE(t.SpoolHolds(5)) << k.Text();
  ASSERT_TRUE(k.Escape("Specific CONNECT")) << k.Text();
  k.Type("ms");  // no KORVEXSC.EXE here: the Options menu
  ASSERT_TRUE(k.Shows("Ping Entire Net")) << k.Text();
  t.tree.WriteFile("NET\\SUBS.INF", "answers of the last ping\r\n");
  k.Type("p");
  ASSERT_TRUE(t.SpoolHolds(6)) << k.Text();
  ASSERT_TRUE(k.Shows("Sent Ping to 4 Systems")) << k.Text();
  ASSERT_TRUE(k.Escape("Ping 1 Node")) << k.Text();
  ASSERT_TRUE(k.Escape("Send File to 1 Node")) << k.Text();
  k.Key("Escape");  // the bar: the end
  ASSERT_TRUE(k.Shows("[exit 0]")) << k.Text();
  const std::uint32_t latest = fixtures::NowNetTime();

  const Bytes notes = t.tree.ReadBytes("NET\\NOTES.TXT");
  Packet ping;
  ping.to_user = 1;
  ping.from_system = kOwnNode;
  ping.main_type = 20;
  ping.destinations = kAllNodes;
  ping.payload = {'!'};
  ExpectPackets(
      t.Spool(),
      {t.FileTo("NOTES.TXT", notes, kAllNodes), Ssm(kAllNodes, "Got New NOTES.TXT For TESTNET"),
       t.FileTo("NOTES.TXT", notes, {}, 12), Ssm({}, "Got New NOTES.TXT For TESTNET", 12),
       Ssm(kAllNodes,
           "\x03"
           "4[Network SSM]:\x03"
           "2  Lists are out"),
       ping},
      earliest, latest);
  EXPECT_EQ(t.tree.ReadFile("NET\\SUBS.INF"), "\r\n");
  EXPECT_FALSE(t.tree.Exists("NET\\NET2.TMP"));  // work files removed at the end
  EXPECT_FALSE(t.tree.Exists("NET\\NET.TMP"));
}

// The program the session's shell runs, by the shell's children.
pid_t KorvexPid(const KorvexSession& k) {
  std::string shell = k.Tmux("display-message -p '#{pane_pid}'");
  while (!shell.empty() && (shell.back() == '\n' || shell.back() == '\r')) shell.pop_back();
  std::string children;
  fixtures::WaitUntil([&] {
    children = ShellOutput("cat /proc/" + shell + "/task/" + shell + "/children");
    return !children.empty();
  });
  return static_cast<pid_t>(std::atoi(children.c_str()));
}

// Send Misc. File into a spool torn at `boundary`: refused, and the cut offered.
void SendIntoTornSpool(KorvexSession& k, std::size_t boundary) {
  k.Type("mf");
  k.Answer("notes.txt");
  ASSERT_TRUE(k.Shows("P99.NET ends inside a packet at offset " + std::to_string(boundary) +
                      ": nothing was sent"))
      << k.Text();
  ASSERT_TRUE(k.Shows("Cut the torn end of P99.NET off into P99.BAD (Y/N)?")) << k.Text();
}

TEST(MenuInTmux, ATornSpoolIsCutOffOnYesAndATerminationSignalEndsTheRunCleanly) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  // A whole packet and the first bytes of the next, as a run killed while writing leaves them.
  const Bytes whole = fixtures::EncodePacket(Ssm(kAllNodes, "Before the crash"));
  Bytes spool = whole;
  spool.insert(spool.end(), whole.begin(), whole.begin() + 30);
  t.tree.WriteBytes("NET\\P99.NET", spool);
  KorvexSession k(t.Dir());
  ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();

  ASSERT_NO_FATAL_FAILURE(SendIntoTornSpool(k, whole.size()));
  EXPECT_EQ(t.tree.ReadBytes("NET\\P99.NET"), spool);
  k.Type("y");
  ASSERT_TRUE(k.Shows("Moved 30 bytes from offset " + std::to_string(whole.size()) +
                      " of P99.NET to P99.BAD."))
      << k.Text();
  EXPECT_EQ(t.tree.ReadBytes("NET\\P99.NET"), whole);
  EXPECT_EQ(t.tree.ReadBytes("NET\\P99.BAD"), Bytes(whole.begin(), whole.begin() + 30));

  // The send goes out now; then SIGTERM while the menu waits for a key.
  ASSERT_TRUE(k.Escape("Send File to 1 Node")) << k.Text();
  k.Type("mf");
  k.Answer("notes.txt");
  ASSERT_TRUE(t.SpoolHolds(3)) << k.Text();
  t.tree.WriteFile("NET\\NET2.TMP", "left by an update");
  ::kill(KorvexPid(k), SIGTERM);
  ASSERT_TRUE(k.Shows("[exit 2]")) << k.Text();
  EXPECT_NE(k.Text().find("Interrupted"), std::string::npos) << k.Text();
  EXPECT_FALSE(t.tree.Exists("NET\\NET2.TMP"));
  EXPECT_FALSE(t.tree.Exists("NET\\NET.TMP"));
  EXPECT_EQ(t.Spool().size(), 3u);
}

#if defined(__SANITIZE_ADDRESS__)
#define KORVEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEX_ADDRESS_SANITIZER 1
#endif
#endif

// After a header whose length has its high bits set, the torn tail is the rest of the spool: here
// gigabytes (a sparse file). Under `ulimit -v` far below that the cut must not hold the tail in
// memory, and under `ulimit -f` its copy into P99.BAD fails part-way: both files stay as they
// were and the run goes on.
TEST(MenuInTmux, ACutThatMeetsTheFileSizeLimitLeavesBothFilesAsTheyWere) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  const Bytes whole = fixtures::EncodePacket(Ssm(kAllNodes, "Before the crash"));
  Bytes bad = fixtures::EncodePacket(Ssm(kAllNodes, "A length no sender writes"));
  bad[20] = 0x05;  // the high 16 bits of the length
  Bytes start = whole;
  start.insert(start.end(), bad.begin(), bad.end());
  t.tree.WriteBytes("NET\\P99.NET", start);
  const std::uint64_t spool_size = (std::uint64_t{4} << 30) + 7;
  std::filesystem::resize_file(t.tree.Host("NET\\P99.NET"), spool_size);
  t.tree.WriteFile("NET\\P99.BAD", "older");
  // 4 MB in 512-byte blocks; 1 GB of address space in kilobytes (a sanitizer reserves more).
  std::string limits = "ulimit -f 8192";
#if !defined(KORVEX_ADDRESS_SANITIZER)
  limits += " && ulimit -v 1048576";
#endif
  KorvexSession k(t.Dir(), "", "", limits);
  ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();

  ASSERT_NO_FATAL_FAILURE(SendIntoTornSpool(k, whole.size()));
  k.Type("y");
  // The status window shows the end of the message; the send log has all of it.
  ASSERT_TRUE(k.Shows("limit of this run was reached) !!")) << k.Text();
  const std::string log = t.tree.ReadFile("KORVEX.LOG");
  EXPECT_NE(log.find(" FAILED: Couldn't write NET\\P99.BAD: File too large (the file-size limit "
                     "of this run was reached)\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(k.Text().find("[exit"), std::string::npos) << k.Text();
  EXPECT_EQ(k.Text().find("Moved "), std::string::npos) << k.Text();

  EXPECT_EQ(std::filesystem::file_size(t.tree.Host("NET\\P99.NET")), spool_size);
  std::ifstream spool(t.tree.Host("NET\\P99.NET"), std::ios::binary);
  Bytes head(start.size());
  spool.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, start);
  EXPECT_EQ(t.tree.ReadFile("NET\\P99.BAD"), "older");
  // The menu still takes keys.
  ASSERT_TRUE(k.Escape("Send File to 1 Node")) << k.Text();
}

TEST(MenuInTmux, ATerminationSignalAfterANetworkChangeRemovesTheNewNetworksWorkFiles) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  t.tree.WriteNetworksDat("DATA\\", {{"TESTNET", "NET\\", kOwnNode}, {"OTHERNET", "OTHER\\", 9}});
  t.tree.WriteNodeDirectory("OTHER\\", fixtures::Nodes({{9, 1}}));
  KorvexSession k(t.Dir());
  ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();
  k.Type("sc");  // Change Setup
  ASSERT_TRUE(k.Shows("Are you sure you want to modify the current settings (Y/N)?")) << k.Text();
  k.Type("y");
  ASSERT_TRUE(k.Shows("Networks Available")) << k.Text();
  k.Key("Down");
  k.Key("Enter");
  ASSERT_TRUE(k.Shows("Please input your favorite editor")) << k.Text();
  k.Answer(t.editor);
  // Back at the menu: the dialog's prompt is gone from the screen the menu drew.
  ASSERT_TRUE(fixtures::WaitUntil([&] {
    return k.Text().find("Please input your favorite editor") == std::string::npos;
  })) << k.Text();
  ASSERT_NE(k.Text().find("good luck running OTHERNET!!"), std::string::npos) << k.Text();
  // What a send or a mail of the new network leaves while it runs.
  t.tree.WriteFile("OTHER\\NET2.TMP", "left by an update");
  // A mail's files are removed only by the run composing in them, and this one composes none:
  // another run's, in either network.
  t.tree.WriteFile("OTHER\\MAIL2.TMP", "another run's mail");
  t.tree.WriteFile("NET\\MAIL2.TMP", "not this run's any more");
  ::kill(KorvexPid(k), SIGTERM);
  ASSERT_TRUE(k.Shows("[exit 2]")) << k.Text();
  EXPECT_FALSE(t.tree.Exists("OTHER\\NET2.TMP"));
  EXPECT_TRUE(t.tree.Exists("OTHER\\MAIL2.TMP"));
  EXPECT_TRUE(t.tree.Exists("NET\\MAIL2.TMP"));
}

// A hang-up or termination at a first start's dialog ends the run as interrupted, as in the
// menu, and leaves no settings file it had not finished.
TEST(MenuInTmux, ATerminationSignalInAFirstStartsDialogEndsTheRunAsInterrupted) {
  SKIP_WITHOUT_TMUX();
  const struct {
    int sig;
    const char* args;
    bool at_passwords;  // the network chosen: KORVEX.DAT is written, KORVEX.CFG not yet
  } cases[] = {{SIGTERM, "", false}, {SIGHUP, "/W", false}, {SIGTERM, "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + " " + c.args +
                 (c.at_passwords ? " at the passwords" : " at the networks"));
    fixtures::BbsTree tree(false);
    const settings::HostConfig host{"GFILES\\", "DATA\\", "First Sysop"};
    tree.WriteConfigDat(host);
    tree.WriteNetworksDat(host.data_dir, {{"ALPHANET", "ALPHA\\", 3}});
    tree.WriteFile("KORVEX.INI", "SWINFG=15\nSWINBG=1\n");
    KorvexSession k(tree.root().string(), "", c.args);
    ASSERT_TRUE(k.Shows("Networks Available")) << k.Text();
    if (c.at_passwords) {
      k.Key("Enter");
      ASSERT_TRUE(k.Shows("Please input your favorite editor")) << k.Text();
      k.Answer("/bin/true");
      ASSERT_TRUE(k.Shows("Input the 'password'")) << k.Text();
    }
    ::kill(KorvexPid(k), c.sig);
    ASSERT_TRUE(k.Shows("[exit 2]")) << k.Text();
    EXPECT_NE(k.Text().find("Interrupted"), std::string::npos) << k.Text();
    EXPECT_EQ(tree.Exists("KORVEX.DAT"), c.at_passwords);
    EXPECT_FALSE(tree.Exists("KORVEX.CFG"));
  }
}

// Whether the process is there and not yet a zombie.
bool Running(pid_t pid) {
  const std::string stat = ShellOutput("cat /proc/" + std::to_string(pid) + "/stat 2>/dev/null");
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] != 'Z';
}

TEST(MenuInTmux, ATerminationSignalWhileTheEditorRunsReachesItAndTheRunEndsAfterIt) {
  SKIP_WITHOUT_TMUX();
  struct Case {
    int sig;
    const char* name;
    bool traps;  // the editor writes the signal down and ends only when let go
    // Before the editor's path in the setting: "" as a user sets it up, "exec " for a shell
    // line that makes the editor the shell itself.
    const char* prefix;
  };
  const Case cases[] = {
      {SIGTERM, "TERM", true, ""},    {SIGHUP, "HUP", true, ""},
      {SIGTERM, "TERM", false, ""},   {SIGTERM, "TERM", true, "exec "},
      {SIGHUP, "HUP", true, "exec "}, {SIGTERM, "TERM", false, "exec "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.traps ? ", trapped" : ", default") + ", setting " +
                 c.prefix + "editor.sh");
    MenuTree t;
    const std::string root = t.Dir();
    // The editor writes the body into MAIL2.TMP as a user would, says its pid and lives while
    // its pid file does (so it ends by itself when the tree goes, whatever went wrong).
    std::string script = "#!/bin/sh\ndir=" + ShellQuote(root) + "\nfile=\"$1\"\n";
    if (c.traps) {
      script +=
          "got() {\n"
          "  if [ -e \"$file\" ]; then state=open; else state=removed; fi\n"
          "  echo \"$1 $state\" > \"$dir/signal.new\" && mv \"$dir/signal.new\" \"$dir/signal\"\n"
          "}\n"
          "trap 'got TERM' TERM\ntrap 'got HUP' HUP\n";
    }
    script +=
        "printf 'Hello sysops,\\r\\n' > \"$file\"\n"
        "echo $$ > \"$dir/editor.new\" && mv \"$dir/editor.new\" \"$dir/editor.pid\"\n"
        "while [ -e \"$dir/editor.pid\" ]; do sleep 0.05; done\n";
    t.tree.WriteFile("editor.sh", script);
    t.s.net.editor_command = c.prefix + t.editor;
    t.tree.WriteSettings(t.s.net);

    KorvexSession k(t.Dir());
    ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();
    const pid_t korvex = KorvexPid(k);
    k.Type("em");  // Mail To All SysOps: the editor on MAIL2.TMP
    ASSERT_TRUE(fixtures::WaitUntil([&] { return t.tree.Exists("editor.pid"); })) << k.Text();
    const pid_t editor = static_cast<pid_t>(std::atoi(t.tree.ReadFile("editor.pid").c_str()));
    ASSERT_GT(editor, 0);
    ASSERT_TRUE(t.tree.Exists("NET\\MAIL2.TMP"));

    ::kill(korvex, c.sig);
    if (c.traps) {
      ASSERT_TRUE(fixtures::WaitUntil([&] { return t.tree.Exists("signal"); }))
          << "the editor never got the signal";
      // The file it has open was not removed under it.
      EXPECT_EQ(t.tree.ReadFile("signal"), std::string(c.name) + " open\n");
      EXPECT_TRUE(Running(korvex)) << "the run did not wait for the editor";
      EXPECT_EQ(k.Text().find("[exit"), std::string::npos) << k.Text();
      t.tree.Remove("editor.pid");
    }
    ASSERT_TRUE(k.Shows("[exit 2]")) << k.Text();
    EXPECT_NE(k.Text().find("Interrupted"), std::string::npos) << k.Text();
    // Waited for, so gone before the run ended: nothing is left fighting the shell for input.
    EXPECT_FALSE(Running(editor)) << "the editor was left running";
    EXPECT_FALSE(t.tree.Exists("NET\\MAIL2.TMP"));
    EXPECT_TRUE(t.Spool().empty());
  }
}

// As with the editor: a SIGTERM while the module runs is passed on to it, and the run ends
// once the module has, never leaving it on the terminal.
TEST(MenuInTmux, ATerminationSignalWhileTheSubListModuleRunsReachesIt) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  const std::string root = t.Dir();
  t.tree.WriteFile(
      "korvexsc.exe",
      "#!/bin/sh\ndir=" + ShellQuote(root) +
          "\ntrap 'echo TERM > \"$dir/signal.new\" && mv \"$dir/signal.new\" "
          "\"$dir/signal\"' TERM\n"
          "echo $$ > \"$dir/module.new\" && mv \"$dir/module.new\" \"$dir/module.pid\"\n"
          "while [ -e \"$dir/module.pid\" ]; do sleep 0.05; done\n");
  ::chmod((t.tree.root() / "korvexsc.exe").c_str(), 0755);
  KorvexSession k(root);
  ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();
  const pid_t korvex = KorvexPid(k);
  k.Type("ms");
  ASSERT_TRUE(fixtures::WaitUntil([&] { return t.tree.Exists("module.pid"); })) << k.Text();
  const pid_t module = static_cast<pid_t>(std::atoi(t.tree.ReadFile("module.pid").c_str()));
  ASSERT_GT(module, 0);
  ::kill(korvex, SIGTERM);
  ASSERT_TRUE(fixtures::WaitUntil([&] { return t.tree.Exists("signal"); }))
      << "the module never got the signal";
  EXPECT_TRUE(Running(korvex)) << "the run did not wait for the module";
  t.tree.Remove("module.pid");
  ASSERT_TRUE(k.Shows("[exit 2]")) << k.Text();
  EXPECT_NE(k.Text().find("Interrupted"), std::string::npos) << k.Text();
  EXPECT_FALSE(Running(module)) << "the module was left running";
}

TEST(MenuInTmux, SubListModuleRunsWithTheScreenHandedOverAndBack) {
  // A KORVEXSC.EXE in the main directory takes the place of the Options menu: it gets the
  // terminal with "@" as its argument, and the menu comes back as it was.
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  const std::string marker = (t.tree.root() / "module-ran").string();
  t.tree.WriteFile("korvexsc.exe", "#!/bin/sh\necho SUB LIST MODULE\nprintf '%s' \"$*\" > " +
                                       ShellQuote(marker) + "\nsleep 1\n");
  ::chmod((t.tree.root() / "korvexsc.exe").c_str(), 0755);
  KorvexSession k(t.Dir());
  ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();
  k.Type("ms");
  ASSERT_TRUE(k.Shows("SUB LIST MODULE")) << k.Text();
  EXPECT_EQ(k.Text().find("Status Window"), std::string::npos) << "the module has the screen";
  ASSERT_TRUE(k.Shows("Loading KorvexSC...Done!")) << k.Text();
  EXPECT_NE(k.Text().find("Sub List Options"), std::string::npos) << "the pull-down is back";
  EXPECT_EQ(t.tree.ReadFile("module-ran"), "@");
  ASSERT_TRUE(k.Escape("Send File to 1 Node")) << k.Text();
  k.Key("Escape");
  ASSERT_TRUE(k.Shows("[exit 0]")) << k.Text();
}

TEST(MenuInTmux, NoColourFileIsSaidAndEndsWithStatusTwo) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  t.tree.Remove("KORVEX.INI");
  KorvexSession k(t.Dir());
  ASSERT_TRUE(k.Shows("[exit 2]")) << k.Text();
  EXPECT_NE(k.Text().find("ERROR Opening WWIV.INI, Exiting"), std::string::npos) << k.Text();
  EXPECT_FALSE(t.tree.Exists("NET\\P99.NET"));
}

// The scrambling undone: out[i] = d[i]^d[i+1]^d[i+4]^d[i+5], solved from the end.
Bytes Unscramble(const Bytes& out) {
  Bytes d(out.size(), 0);
  for (std::size_t n = out.size(); n-- > 0;) {
    std::uint8_t v = out[n];
    for (std::size_t k : {n + 1, n + 4, n + 5}) {
      if (k < d.size()) v = static_cast<std::uint8_t>(v ^ d[k]);
    }
    d[n] = v;
  }
  return d;
}

// The tagline: fixed pieces around credit words that each carry a colour code and end with
// the single-line separator.
::testing::AssertionResult IsTagline(const std::string& t) {
  const std::string head = std::string(
      "\x03"
      "0------\r\n\x03"
      "3\xC4\xCD\x03"
      "7Korvex\x03"
      "3\xC4\x03"
      "9v\x03"
      "22.40\x03"
      "3\xC4");
  const std::string tail = std::string(
      "\x03"
      "3\xCD\xC4\x03"
      "0");
  if (t.rfind(head, 0) != 0) return ::testing::AssertionFailure() << "head of " << t;
  if (t.size() < head.size() + tail.size() || t.substr(t.size() - tail.size()) != tail) {
    return ::testing::AssertionFailure() << "tail of " << t;
  }
  std::string words = t.substr(head.size(), t.size() - head.size() - tail.size());
  const std::string sep =
      "\x03"
      "3\xC4";
  while (!words.empty()) {
    if (words.size() < 2 || words[0] != '\x03' || words[1] < '0' || words[1] > '9') {
      return ::testing::AssertionFailure() << "credit word without colour: " << words;
    }
    const std::size_t end = words.find(sep, 2);
    if (end == std::string::npos || end == 2) {
      return ::testing::AssertionFailure() << "credit word without separator: " << words;
    }
    words.erase(0, end + sep.size());
  }
  return ::testing::AssertionSuccess();
}

TEST(MenuInTmux, MailToAllSysopsWrittenInTheEditorWithItsVerification) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  const std::uint32_t earliest = fixtures::NowNetTime();
  KorvexSession k(t.Dir());
  ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();
  k.Type("em");  // Mail To All SysOps
  ASSERT_TRUE(t.SpoolHolds(2)) << k.Text();
  ASSERT_TRUE(k.Shows("Sent Mail Verification To 4 Systems")) << k.Text();
  ASSERT_TRUE(k.Escape("Specific CONNECT")) << k.Text();
  k.Key("Escape");
  ASSERT_TRUE(k.Shows("[exit 0]")) << k.Text();
  const std::uint32_t latest = fixtures::NowNetTime();

  const std::vector<Packet> got = t.Spool();
  ASSERT_EQ(got.size(), 2u);
  const std::string stamp(got[1].payload.begin(), got[1].payload.end());
  const std::uint32_t stamp_time = static_cast<std::uint32_t>(std::stoul(stamp));
  EXPECT_GE(stamp_time, earliest);
  EXPECT_LE(stamp_time, latest);
  EXPECT_EQ(std::to_string(stamp_time), stamp);

  const Packet& mail = got[0];
  ASSERT_GT(mail.payload.size(), 124u);
  const Bytes data = Unscramble(Bytes(mail.payload.begin() + 124, mail.payload.end()));
  const std::string text(data.begin(), data.end());
  const std::string title = stamp + " Mail To All TESTNET SysOps\r";
  const std::string sender = "Test Sysop #1 @1\r\n";
  const std::string origin =
      "\x04"
      "0R [Korvex v2.40] - @1.TESTNET\r\n";
  std::string heading;
  for (std::uint32_t when = stamp_time; when <= latest && heading.empty(); ++when) {
    const std::string candidate = title + sender + fixtures::DateLine(when) + "\r\n" + origin;
    if (text.rfind(candidate, 0) == 0) heading = candidate;
  }
  ASSERT_FALSE(heading.empty()) << text;
  ASSERT_EQ(text.substr(heading.size(), std::string(kMailBody).size()), kMailBody);
  EXPECT_TRUE(IsTagline(text.substr(heading.size() + std::string(kMailBody).size())));

  Packet want_mail;
  want_mail.to_user = 1;
  want_mail.from_system = kOwnNode;
  want_mail.main_type = 14;
  want_mail.method = 511;
  want_mail.destinations = kAllNodes;
  want_mail.payload = fixtures::ReferenceUpdatePayload(kEveryonePassword, 511, "", data);
  Packet want_verification = Ssm(kAllNodes, stamp);
  want_verification.method = 99;
  ExpectPackets(got, {want_mail, want_verification}, earliest, latest);
  EXPECT_FALSE(t.tree.Exists("NET\\MAIL.TMP"));
  EXPECT_FALSE(t.tree.Exists("NET\\MAIL2.TMP"));
}

// The process's state letter ('T' stopped), 0 when it is gone.
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= stat.size() ? 0 : stat[name_end + 2];
}

// A hang-up (the sysop's ssh connection lost) between the network-wide mail and its
// verification ends the run only once the verification is out too: a mail that no node could
// confirm is never left in the spool alone, also when another run's append holds the spool's
// lock for a moment then. The run is stopped the moment the mail stands whole in the spool,
// hung up on, and let go on.
TEST(MenuInTmux, AHangUpAfterTheNetworkMailStillSendsItsVerification) {
  SKIP_WITHOUT_TMUX();
  // Every node number there is: the verification's long node list keeps the moment between
  // the two packets long enough to stop the run in.
  std::vector<packet::NodeRecord> nodes = fixtures::Nodes({{1, 1}});
  for (std::uint32_t n = 2; n <= 65535; ++n) {
    nodes.push_back(nodes.front());
    nodes.back().node_number = static_cast<std::uint16_t>(n);
  }
  struct Case {
    const char* why;
    int lock_held_ms;  // how long another run holds the spool's lock after the hang-up
  };
  const Case cases[] = {{"the spool free", 0}, {"another run's append under way", 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    bool caught = false;
    for (int round = 0; round < 5 && !caught; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      MenuTree t;
      t.tree.WriteNodeDirectory("NET\\", nodes);
      const std::string spool = t.tree.Host("NET/P99.NET").string();
      KorvexSession k(t.Dir());
      ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();
      const pid_t korvex = KorvexPid(k);
      k.Type("em");  // Mail To All SysOps
      // The mail's size from its header, once the spool holds that much and no more.
      const auto mail_alone = [&spool] {
        std::ifstream in(spool, std::ios::binary);
        std::array<std::uint8_t, 24> h{};
        if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return false;
        const std::uintmax_t size =
            h.size() + 2u * platform::GetU16(h, 12) + std::uintmax_t{platform::GetU32(h, 18)};
        std::error_code ec;
        return std::filesystem::file_size(spool, ec) == size;
      };
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!mail_alone() && std::chrono::steady_clock::now() < deadline) {
      }
      ASSERT_TRUE(mail_alone()) << k.Text();
      ::kill(korvex, SIGSTOP);
      ASSERT_TRUE(fixtures::WaitUntil([&] { return ProcessState(korvex) == 'T'; }, 5000, 1));
      // Stopped too late, with the verification under way, or before the mail's lock went:
      // another round.
      caught = mail_alone();
      int holder = -1;
      if (caught && c.lock_held_ms > 0) {
        holder = ::open(spool.c_str(), O_RDONLY | O_CLOEXEC);
        caught = holder >= 0 && ::flock(holder, LOCK_EX | LOCK_NB) == 0;
      }
      if (caught) ::kill(korvex, SIGHUP);
      ::kill(korvex, SIGCONT);
      if (holder >= 0) {
        if (caught) std::this_thread::sleep_for(std::chrono::milliseconds(c.lock_held_ms));
        ::close(holder);
      }
      if (!caught) continue;
      ASSERT_TRUE(k.Shows("[exit 2]")) << k.Text();
      const std::vector<Packet> got = t.Spool();
      ASSERT_EQ(got.size(), 2u) << "the mail went out without its verification";
      EXPECT_EQ(got[0].method, 511);
      EXPECT_EQ(got[1].main_type, 15);
      EXPECT_EQ(got[1].destinations.size(), nodes.size());
      EXPECT_FALSE(t.tree.Exists("NET\\MAIL.TMP"));
      EXPECT_FALSE(t.tree.Exists("NET\\MAIL2.TMP"));
    }
    EXPECT_TRUE(caught) << "no round stopped the run between the two packets";
  }
}

TEST(MenuInTmux, TwoRunsInOneTreeNeitherComposeInNorRemoveEachOthersMessage) {
  SKIP_WITHOUT_TMUX();
  const struct {
    const char* why;
    std::string env;  // for both runs
    bool lock_file;   // NET\KORVEX.LCK stands for the directory's lock
  } cases[] = {
      {"a network directory that locks: no file of ours appears", "", false},
      {"NFS, where flock on a directory fails (EBADF)",
       // The sanitizers' runtime wants to come first; the preloaded library is not theirs.
       "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 "
       "LD_PRELOAD=" KORVEX_BINARY_DIR "/tests/directory_flock_refusal.so "
       "KORVEX_TEST_DIRECTORY_FLOCK_ERRNO=" +
           std::to_string(EBADF),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    MenuTree t;
    const std::string root = t.Dir();
    // Every start of the editor is written down; it saves the body at once and stays open while
    // the file "editing" is there (so it ends by itself when the tree goes).
    t.tree.WriteFile("editor.sh", "#!/bin/sh\ndir=" + ShellQuote(root) +
                                      "\necho \"$1\" >> \"$dir/editors\"\n"
                                      "printf 'From the first run,\\r\\n' > \"$1\"\n"
                                      ": > \"$dir/editing\"\n"
                                      "while [ -e \"$dir/editing\" ]; do sleep 0.05; done\n");
    t.s.net.editor_command = "exec " + t.editor;
    t.tree.WriteSettings(t.s.net);

    KorvexSession first(root, c.env);
    ASSERT_TRUE(first.Shows("Checking for updates from your GC's")) << first.Text();
    first.Type("em");  // Mail To All SysOps: the editor stays open
    ASSERT_TRUE(fixtures::WaitUntil([&] { return t.tree.Exists("editing"); })) << first.Text();
    const std::string composed = t.tree.ReadFile("NET\\MAIL2.TMP");
    ASSERT_EQ(composed, "From the first run,\r\n");
    EXPECT_EQ(t.tree.Exists("NET\\KORVEX.LCK"), c.lock_file);

    // A second run's mail is refused at once: no editor of its own on the first run's file.
    KorvexSession second(root, c.env);
    ASSERT_TRUE(second.Shows("Checking for updates from your GC's")) << second.Text();
    const pid_t second_pid = KorvexPid(second);
    second.Type("em");
    // Counted as a failure; the status window has scrolled on, the send log has the reason.
    ASSERT_TRUE(second.Shows("1 failure - F3=Messages")) << second.Text();
    EXPECT_NE(second.Text().find("No Mail Sent!"), std::string::npos) << second.Text();
    EXPECT_NE(t.tree.ReadFile("KORVEX.LOG")
                  .find("FAILED: Another Korvex run is writing a message in this network "
                        "directory (NET\\) - try again once it has finished"),
              std::string::npos)
        << t.tree.ReadFile("KORVEX.LOG");
    EXPECT_EQ(t.tree.ReadFile("editors"), t.tree.Host("NET/MAIL2.TMP").string() + "\n");
    EXPECT_EQ(t.tree.ReadFile("NET\\MAIL2.TMP"), composed);

    // A termination signal to the second run, which composes nothing, leaves the first's file.
    ::kill(second_pid, SIGTERM);
    ASSERT_TRUE(second.Shows("[exit 2]")) << second.Text();
    EXPECT_EQ(t.tree.ReadFile("NET\\MAIL2.TMP"), composed);
    EXPECT_TRUE(t.Spool().empty());

    // The first run sends its own text.
    t.tree.Remove("editing");
    ASSERT_TRUE(first.Shows("Sent Mail Verification To 4 Systems")) << first.Text();
    const std::vector<Packet> got = t.Spool();
    ASSERT_EQ(got.size(), 2u);
    ASSERT_GT(got[0].payload.size(), 124u);
    const Bytes data = Unscramble(Bytes(got[0].payload.begin() + 124, got[0].payload.end()));
    EXPECT_NE(std::string(data.begin(), data.end()).find(composed), std::string::npos);
    EXPECT_FALSE(t.tree.Exists("NET\\MAIL2.TMP"));
    // The lock file stays, empty, once it has been needed.
    EXPECT_EQ(t.tree.Exists("NET\\KORVEX.LCK"), c.lock_file);
    if (c.lock_file) {
      EXPECT_EQ(t.tree.ReadFile("NET\\KORVEX.LCK"), "");
    }
    ASSERT_TRUE(first.Escape("Specific CONNECT")) << first.Text();
    first.Key("Escape");
    ASSERT_TRUE(first.Shows("[exit 0]")) << first.Text();
  }
}

TEST(MenuInTmux, GcUpdateValidatedNewSystemAddedAndPendingUpdateTransmittedAtTheEnd) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  const std::string received = "@12    *555-000-0012 #14400 <|>!$/?+=\\_~ [999999] \"Twelve\"\r\n";
  t.tree.WriteFile("NET\\BBSLIST.257", received);
  t.tree.WriteFile("NET\\CONNECT.1", "@1 12\r\n");
  const std::uint32_t earliest = fixtures::NowNetTime();
  KorvexSession k(t.Dir());

  ASSERT_TRUE(k.Shows("There's an update from GC-1, validate it now (Y/N)?")) << k.Text();
  k.Type("y");  // the editor runs on BBSLIST.257 and CONNECT.257
  ASSERT_TRUE(k.Shows(" Update from GC-1 ")) << k.Text();
  k.Key("Enter");  // the report read
  ASSERT_TRUE(k.Shows("Is this update ok (Y/N)?")) << k.Text();
  k.Type("y");
  ASSERT_TRUE(k.Shows("Group Specific")) << k.Text();
  EXPECT_EQ(k.Text().find("GC Update Waiting"), std::string::npos);
  EXPECT_EQ(t.tree.ReadFile("NET\\BBSLIST.513"), received);
  EXPECT_FALSE(t.tree.Exists("NET\\BBSLIST.257"));

  k.Type("eo");  // More Update Options
  ASSERT_TRUE(k.Shows("Update Options")) << k.Text();
  k.Type("a");  // Add System(s)
  ASSERT_TRUE(k.Shows("Add/Edit A System")) << k.Text();
  k.Answer("New Place BBS");                   // NAME
  k.Answer("42");                              // NODENUM
  for (int i = 0; i < 6; ++i) k.Key("Space");  // BAUD: 300 .. 14400
  k.Key("Enter");
  k.Key("Space");  // POS: AC
  k.Key("Enter");
  k.Type("5551234567");  // PHONENUM, the dashes are the template's
  k.Key("F2");
  ASSERT_TRUE(k.Shows("Do you want to add this system to TESTNET (Y/N)?")) << k.Text();
  k.Type("y");
  ASSERT_TRUE(k.Shows("Do you want to edit the connect files now? (y/n)")) << k.Text();
  k.Type("n");
  ASSERT_TRUE(k.Shows("Do you want to add another system? (Y/N)")) << k.Text();
  k.Type("n");
  const std::string added =
      "@42     ^  *555-123-4567 #14400 <|>!$/?+=\\_~ [999999] \"New Place BBS\"\r\n";
  ASSERT_TRUE(fixtures::WaitUntil([&] {
    return t.tree.ReadFile("NET\\BBSLIST.513") == received + added;
  })) << t.tree.ReadFile("NET\\BBSLIST.513");

  ASSERT_TRUE(k.Escape("Validate GC Updates")) << k.Text();  // Update Options
  ASSERT_TRUE(k.Escape("Specific CONNECT")) << k.Text();     // the pull-down
  k.Key("Escape");  // the bar: the pending update is offered
  ASSERT_TRUE(k.Shows("There are updates for Group 1 pending transmission, transmit now (Y/N)?"))
      << k.Text();
  k.Type("y");
  ASSERT_TRUE(k.Shows("[exit 0]")) << k.Text();
  const std::uint32_t latest = fixtures::NowNetTime();

  ExpectPackets(t.Spool(),
                {t.FileTo("BBSLIST.513", fixtures::BytesOf(received + added), kAllNodes),
                 t.FileTo("CONNECT.1", t.tree.ReadBytes("NET\\CONNECT.1"), kAllNodes)},
                earliest, latest);
  EXPECT_FALSE(t.tree.Exists("NET\\BBSLIST.513"));
  // What was sent and deleted is kept; the accepted update replaced no pending file.
  const std::vector<std::string> copies = t.Backups();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].rfind("BBSLIST.513.", 0), 0u) << copies[0];
  EXPECT_EQ(t.tree.ReadFile("NET\\BACKUP\\" + copies[0]), received + added);
}

TEST(MenuInTmux, GcUpdateWithAnErrorShowsTheReportIsAcceptedAndLeavesTheBackup) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  const std::string twelve =
      "@12        *555-000-0012 #14400 <|>!$/?+=\\_~ [999999] \"Twelve\"\r\n";
  const std::string added =
      "@42     ^  *555-123-4567 #14400 <|>!$/?+=\\_~ [999999] \"New Place BBS\"\r\n";
  const std::string bad = "@70000     *555-000-0070 #14400 <|>!$/?+=\\_~ [999999] \"Too Far\"\r\n";
  const std::string pending = "@7       .\r\n";
  t.tree.WriteFile("NET\\BBSLIST.1", twelve);
  t.tree.WriteFile("NET\\BBSLIST.257", twelve + added + bad);
  t.tree.WriteFile("NET\\BBSLIST.513", pending);
  KorvexSession k(t.Dir());

  ASSERT_TRUE(k.Shows("There's an update from GC-1, validate it now (Y/N)?")) << k.Text();
  k.Type("y");
  ASSERT_TRUE(k.Shows(" Update from GC-1 ")) << k.Text();
  const std::string report = k.Text();
  EXPECT_NE(report.find("GC-1: 3 lines, 1 added, 0 changed, 0 deleted, 1 errors"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Accepting replaces your 1 pending lines for group 1"), std::string::npos)
      << report;
  EXPECT_NE(report.find("line 3: node number 70000 is over 65535"), std::string::npos) << report;
  EXPECT_NE(report.find("line 2: added @42 \"New Place BBS\""), std::string::npos) << report;
  EXPECT_NE(report.find("Status Window"), std::string::npos) << "the status window stays in sight";
  EXPECT_EQ(report.find("Is this update ok (Y/N)?"), std::string::npos) << report;
  k.Key("End");
  k.Key("Escape");
  ASSERT_TRUE(k.Shows("Is this update ok (Y/N)?")) << k.Text();
  EXPECT_EQ(k.Text().find(" Update from GC-1 "), std::string::npos) << "the box is gone";
  k.Type("y");  // errors and all: the coordinator decides
  ASSERT_TRUE(k.Shows("Group Specific")) << k.Text();
  EXPECT_EQ(t.tree.ReadFile("NET\\BBSLIST.513"), twelve + added + bad);
  EXPECT_FALSE(t.tree.Exists("NET\\BBSLIST.257"));
  const std::vector<std::string> copies = t.Backups();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].rfind("BBSLIST.513.", 0), 0u) << copies[0];
  EXPECT_EQ(copies[0].size(), std::string("BBSLIST.513.yyyymmdd-hhmmss").size()) << copies[0];
  EXPECT_EQ(t.tree.ReadFile("NET\\BACKUP\\" + copies[0]), pending);

  k.Type("q");
  ASSERT_TRUE(k.Shows("There are updates for Group 1 pending transmission, transmit now (Y/N)?"))
      << k.Text();
  k.Type("n");
  ASSERT_TRUE(k.Shows("[exit 0]")) << k.Text();
}

// A BACKUP\ that is a link (to a bigger disk, say) is refused, and the status says it is a link:
// to the sysop it looks like a directory, which "Not a directory" would contradict.
TEST(MenuInTmux, ABackupDirectoryThatIsALinkIsSaidToBeOne) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  const std::string pending = "@7       .\r\n";
  t.tree.WriteFile("NET\\BBSLIST.513", pending);
  t.tree.MakeDir("ELSEWHERE");
  std::filesystem::create_directory_symlink(t.tree.Host("ELSEWHERE"), t.tree.Host("NET/BACKUP"));
  KorvexSession k(t.Dir());
  ASSERT_TRUE(k.Shows("Group Specific")) << k.Text();
  k.Type("eo");
  ASSERT_TRUE(k.Shows("Transmit GC Updates")) << k.Text();
  k.Type("t");
  ASSERT_TRUE(k.Shows("F3=Messages")) << k.Text();
  k.Key("F3");
  ASSERT_TRUE(k.Shows("Esc closes")) << k.Text();
  EXPECT_TRUE(k.Shows("Couldn't use BACKUP\\ for BBSLIST.513: a symbolic link")) << k.Text();
  EXPECT_EQ(t.tree.ReadFile("NET\\BBSLIST.513"), pending);
  EXPECT_TRUE(std::filesystem::is_empty(t.tree.Host("ELSEWHERE")));
}

// A run killed while it keeps the copy of the list an accepted update replaces leaves no copy
// in BACKUP\ cut short or empty, which would pass for the list as it was; the list is the old
// one or the update, and nothing else is left in the directory.
TEST(MenuInTmux, ARunKilledWhileItKeepsACopyLeavesNoCopyCutShort) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  // Large, so that the copy takes a while to write and the kill lands inside it; well formed,
  // so that the report on the update is only its links removed.
  std::string old_links;
  for (int node = 1; old_links.size() < (4u << 20); ++node) {
    old_links += '@';
    old_links += std::to_string(node);
    for (int k = 1; k <= 30; ++k) old_links += ' ' + std::to_string((node + k) % 65535 + 1) + "=10";
    old_links += "\r\n";
  }
  const std::string update = "@1 12\r\n";
  t.tree.WriteFile("NET\\CONNECT.1", old_links);
  t.tree.WriteFile("NET\\CONNECT.257", update);
  t.tree.MakeDir("NET\\BACKUP");
  std::vector<std::string> names_before;
  for (const auto& e : std::filesystem::directory_iterator(t.tree.Host("NET"))) {
    names_before.push_back(e.path().filename().string());
  }
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, t.tree.Host("NET/BACKUP").c_str(), IN_CREATE), 0);

  KorvexSession k(t.Dir());
  ASSERT_TRUE(k.Shows("There's an update from GC-1, validate it now (Y/N)?")) << k.Text();
  k.Type("y");
  // Every one of its links is a line of the report: slow under the sanitizers.
  ASSERT_TRUE(k.Shows(" Update from GC-1 ", 60000)) << k.Text();
  k.Key("Enter");
  ASSERT_TRUE(k.Shows("Is this update ok (Y/N)?")) << k.Text();
  const pid_t korvex = KorvexPid(k);
  k.Type("y");
  // Killed the moment a name shows in BACKUP\.
  pollfd appeared{watch, POLLIN, 0};
  const int got = ::poll(&appeared, 1, 20000);
  ::kill(korvex, SIGKILL);
  ::close(watch);
  ASSERT_EQ(got, 1) << "no copy was made: " << k.Text();
  ASSERT_TRUE(k.Shows("[exit 137]")) << k.Text();

  for (const std::string& copy : t.Backups()) {
    const std::string kept = t.tree.ReadFile("NET\\BACKUP\\" + copy);
    EXPECT_EQ(kept.size(), old_links.size()) << copy;
    EXPECT_TRUE(kept == old_links) << copy << " is not the list it keeps";
  }
  const std::string list = t.tree.ReadFile("NET\\CONNECT.1");
  EXPECT_TRUE(list == old_links || list == update) << "CONNECT.1 holds " << list.size() << " bytes";
  for (const auto& e : std::filesystem::directory_iterator(t.tree.Host("NET"))) {
    const std::string name = e.path().filename().string();
    EXPECT_NE(std::find(names_before.begin(), names_before.end(), name), names_before.end())
        << "left behind: " << name;
  }
}

TEST(MenuInTmux, SystemFoundByPartOfItsNameEditedAndItsLinePending) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  std::vector<packet::NodeRecord> nodes = fixtures::Nodes({{1, 1}, {12, 1}, {20, 3}});
  packet::NodeRecord harbour;
  harbour.node_number = 7;
  harbour.group = 2;
  harbour.phone = "555-700-0007";
  harbour.name = "Harbour Lights BBS";
  harbour.speed = 14400;
  nodes.push_back(harbour);
  t.tree.WriteNodeDirectory("NET\\", nodes);
  // The node's line: "@7" in 6 columns, a normal position, the phone, the speed, identifiers
  // with two spaced out, the registration field in 9 columns, the name.
  const auto node_line = [](const std::string& phone) {
    return "@7    " + std::string(5, ' ') + "*" + phone + " #14400 " + "<|>!$ ?+=\\_ " + " " +
           "[4711]   " + "\"Harbour Lights BBS\"";
  };
  t.tree.WriteDosLines("NET\\BBSLIST.2", {node_line("555-700-0007")});
  KorvexSession k(t.Dir());
  ASSERT_TRUE(k.Shows("Group Specific")) << k.Text();

  k.Type("eo");
  ASSERT_TRUE(k.Shows("Find a System")) << k.Text();
  k.Type("f");
  ASSERT_TRUE(k.Shows("Please Enter A Node Number, Or Part Of A Name Or Phone Number")) << k.Text();
  k.Answer("LIGHTS");
  ASSERT_TRUE(k.Shows("Find a System: LIGHTS")) << k.Text();
  ASSERT_TRUE(k.Shows("Harbour Lights BBS")) << k.Text();
  k.Key("Enter");
  ASSERT_TRUE(k.Shows("Add/Edit A System")) << k.Text();
  ASSERT_TRUE(k.Shows("Harbour Lights BBS")) << k.Text();
  for (int i = 0; i < 4; ++i) k.Key("Tab");  // NODENUM, BAUD, POS, PHONENUM
  k.Type("5559876543");  // replaces the whole number; the dashes are the template's
  ASSERT_TRUE(k.Shows("555-987-6543")) << k.Text();
  k.Key("F2");
  ASSERT_TRUE(k.Shows("Are you sure you want to make these changes (Y/N)?")) << k.Text();
  k.Type("y");
  ASSERT_TRUE(k.Shows("Do you want to edit the connect files now? (y/n)")) << k.Text();
  k.Type("n");
  const std::string line = node_line("555-987-6543") + "\r\n";
  ASSERT_TRUE(fixtures::WaitUntil([&] { return t.tree.ReadFile("NET\\BBSLIST.514") == line; }))
      << t.tree.ReadFile("NET\\BBSLIST.514");

  // Review Pending Updates shows it as the change of the listed line.
  k.Type("r");
  ASSERT_TRUE(k.Shows("Group 2, BBSLIST.514: 1 line")) << k.Text();
  const std::string text = k.Text();
  const std::size_t change = text.find("change @7" + std::string(9, ' ') + "*555-987-6543 #14400");
  const std::size_t was = text.find("  was  @7" + std::string(9, ' ') + "*555-700-0007 #14400");
  EXPECT_NE(change, std::string::npos) << text;
  EXPECT_NE(was, std::string::npos) << text;
  EXPECT_LT(change, was) << "the change over the line it replaces";
  ASSERT_TRUE(k.Escape("BBSLIST.514: 1 line")) << k.Text();

  ASSERT_TRUE(k.Escape("Review Pending Updates")) << k.Text();  // Update Options
  ASSERT_TRUE(k.Escape("Specific CONNECT")) << k.Text();        // the pull-down
  k.Key("Escape");
  ASSERT_TRUE(k.Shows("There are updates for Group 2 pending transmission, transmit now (Y/N)?"))
      << k.Text();
  k.Type("n");
  ASSERT_TRUE(k.Shows("[exit 0]")) << k.Text();
  EXPECT_EQ(t.tree.ReadFile("NET\\BBSLIST.514"), line) << "kept for a later transmission";
}

// Makes the demo tree at `dir` from the shipped data; make_demo_tree's exit status.
int MakeDemoTree(const std::string& dir) {
  int status = -1;
  ShellOutput(ShellQuote(KORVEX_BINARY_DIR "/make_demo_tree") + " " + ShellQuote(dir) + " " +
                  ShellQuote(KORVEX_SOURCE_DIR "/data") + " >/dev/null 2>&1",
              &status);
  return status;
}

TEST(MenuInTmux, DemoTreeOpensTheMenu) {
  SKIP_WITHOUT_TMUX();
  fixtures::BbsTree tree(false);
  const std::string demo = (tree.root() / "demo").string();
  if (MakeDemoTree(demo) != 0) GTEST_SKIP() << "make_demo_tree is not built";
  KorvexSession k(demo, "KORVEX_DRIVE_C=" + ShellQuote(demo));
  ASSERT_TRUE(k.Shows("Miscellaneous/Other")) << k.Text();
  ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();
  // Alt and a title's letter open its pull-down, from the bar and from another pull-down: the
  // Escape a terminal sends for Alt does not end the menu.
  k.Keys("M-g");
  ASSERT_TRUE(k.Shows("Send Group BBSLIST")) << k.Text();
  k.Keys("M-m");
  ASSERT_TRUE(k.Shows("WWIVNEWS.NET Update")) << k.Text();
  EXPECT_EQ(k.Text().find("Send Group BBSLIST"), std::string::npos) << k.Text();
  k.Keys("M-q");
  ASSERT_TRUE(k.Shows("[exit 0]")) << k.Text();
}

// For each character of one captured line (capture-pane -e), whether it is shown in reverse.
// Shift-in and shift-out of the line-drawing set take no cell.
std::vector<bool> ReverseCells(const std::string& line) {
  std::vector<bool> reverse;
  bool on = false;
  for (std::size_t i = 0; i < line.size();) {
    const auto b = static_cast<unsigned char>(line[i]);
    if (b == 0x1B && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < line.size() && (line[j] < 0x40 || line[j] > 0x7E)) ++j;
      if (j < line.size() && line[j] == 'm') {
        std::stringstream params(line.substr(i + 2, j - i - 2));
        std::string p;
        bool any = false;
        while (std::getline(params, p, ';')) {
          any = true;
          if (p.empty() || p == "0" || p == "27") on = false;
          if (p == "7") on = true;
        }
        if (!any) on = false;
      }
      i = j + 1;
      continue;
    }
    if (b == 0x0E || b == 0x0F) {
      ++i;
      continue;
    }
    std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    reverse.push_back(on);
    i += len;
  }
  return reverse;
}

std::string CapturedRow(const KorvexSession& k, int row) {
  std::stringstream all(k.TextWithEscapes());
  std::string line;
  for (int r = 1; r <= row && std::getline(all, line); ++r) {
  }
  return line;
}

// A monochrome terminal under a locale that is not UTF-8: the screen keeps to ASCII and the
// terminal's line drawing, and the highlight, alone in reverse, shows which title and item are
// chosen.
TEST(MenuInTmux, MonochromeAsciiTerminalShowsTheHighlight) {
  SKIP_WITHOUT_TMUX();
  for (const char* term : {"vt100", "xterm-mono"}) {
    fixtures::BbsTree tree(false);
    const std::string demo = (tree.root() / "demo").string();
    ASSERT_EQ(MakeDemoTree(demo), 0);
    KorvexSession k(demo, "KORVEX_DRIVE_C=" + ShellQuote(demo) + " LANG=C TERM=" + term);
    ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << term << k.Text();
    ASSERT_TRUE(k.Shows("Miscellaneous/Other")) << term << k.Text();
    const std::string text = k.Text();
    for (char c : text)
      ASSERT_LT(static_cast<unsigned char>(c), 0x80) << term << ": only ASCII\n" << text;

    // The bar: "Entire Net" is highlighted, "Group Specific" is not.
    const std::string bar = k.Row(1);
    const std::vector<bool> bar_reverse = ReverseCells(CapturedRow(k, 1));
    const std::size_t lit = bar.find("Entire Net"), other = bar.find("Group Specific");
    ASSERT_NE(lit, std::string::npos) << bar;
    ASSERT_NE(other, std::string::npos) << bar;
    ASSERT_GT(bar_reverse.size(), other + 14) << bar;
    for (std::size_t i = 0; i < 10; ++i) EXPECT_TRUE(bar_reverse[lit + i]) << term << " " << i;
    for (std::size_t i = 0; i < 14; ++i) EXPECT_FALSE(bar_reverse[other + i]) << term << " " << i;

    // The pull-down: its first item is highlighted, the second is not.
    k.Key("Enter");
    ASSERT_TRUE(k.Shows("CONNECT.* Update")) << term << k.Text();
    int first = 0, second = 0;
    for (int row = 2; row <= 12; ++row) {
      if (k.Row(row).find("BBSLIST.* Update") != std::string::npos) first = row;
      if (k.Row(row).find("CONNECT.* Update") != std::string::npos) second = row;
    }
    ASSERT_TRUE(first > 0 && second == first + 1) << k.Text();
    const std::size_t column = k.Row(first).find("BBSLIST.* Update");
    const std::vector<bool> lit_row = ReverseCells(CapturedRow(k, first));
    const std::vector<bool> next_row = ReverseCells(CapturedRow(k, second));
    for (std::size_t i = 0; i < 16; ++i) {
      EXPECT_TRUE(lit_row.at(column + i)) << term << ": highlighted item, cell " << i;
      EXPECT_FALSE(next_row.at(column + i)) << term << ": next item, cell " << i;
    }
    k.Key("Down");
    ASSERT_TRUE(fixtures::WaitUntil([&] {
      const std::vector<bool> moved = ReverseCells(CapturedRow(k, second));
      return moved.size() > column && moved[column] &&
             !ReverseCells(CapturedRow(k, first)).at(column);
    })) << term
        << ": the highlight moves down";
    ASSERT_TRUE(k.Escape("CONNECT.* Update")) << term << k.Text();
    k.Type("q");
    EXPECT_TRUE(k.Shows("[exit 0]")) << term << k.Text();
  }
}

// A terminal without an alternate screen keeps what the menu drew after the end. A signal
// while the cursor is in the input window: the message and the shell's prompt come under the
// screen, as after a normal end, never across its windows.
TEST(MenuInTmux, ASignalOnATerminalWithoutAnAlternateScreenEndsUnderTheScreen) {
  SKIP_WITHOUT_TMUX();
  for (const char* term : {"linux", "vt220"}) {
    fixtures::BbsTree tree(false);
    const std::string demo = (tree.root() / "demo").string();
    ASSERT_EQ(MakeDemoTree(demo), 0);
    KorvexSession k(demo, "KORVEX_DRIVE_C=" + ShellQuote(demo) + " TERM=" + term);
    ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << term << k.Text();
    k.Type("en");  // Network SSM: its entry in the input window
    ASSERT_TRUE(k.Shows("Enter the Network SSM you wish to send")) << term << k.Text();
    ::kill(KorvexPid(k), SIGTERM);
    ASSERT_TRUE(k.Shows("[exit 2]")) << term << k.Text();
    // The screen scrolled up under them: its last row, the product line, is right above them.
    int product = 0;
    for (int row = 1; row <= 25; ++row) {
      if (k.Row(row).find("Korvex v") == 2) product = row;
    }
    ASSERT_GT(product, 1) << term << "\n" << k.Text();
    EXPECT_EQ(k.Row(product + 1), "Interrupted") << term << "\n" << k.Text();
    EXPECT_EQ(k.Row(product + 2), "[exit 2]") << term << "\n" << k.Text();
    EXPECT_EQ(k.Text().find("Interrupted"), k.Text().rfind("Interrupted")) << k.Text();
  }
}

}  // namespace

namespace {

TEST(MenuInTmux, F3ShowsEveryMessageOfTheRunAndEscapePutsTheScreenBack) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  t.tree.WriteFile("NET\\CONNECT.3", "Connections of group 3\r\n");
  KorvexSession k(t.Dir());
  ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();
  k.Type("gg");  // Complete Group Update: BBSLIST.3 is missing, CONNECT.3 goes out
  ASSERT_TRUE(k.Shows("Please Enter Which Group To Update")) << k.Text();
  k.Answer("3");
  ASSERT_TRUE(k.Shows("1 failure - F3=Messages shows every message")) << k.Text();
  const std::string before = k.Text();
  k.Key("F3");
  ASSERT_TRUE(k.Shows("Esc closes")) << k.Text();
  const std::string viewer = k.Text();
  EXPECT_NE(k.Row(1).find("Messages"), std::string::npos) << viewer;
  const std::size_t failed = viewer.find("!! ERROR:  File BBSLIST.3 Not found !!");
  const std::size_t sent = viewer.find("Sent CONNECT.3 to 1 Systems");
  ASSERT_NE(failed, std::string::npos) << viewer;
  ASSERT_NE(sent, std::string::npos) << viewer;
  EXPECT_LT(failed, sent) << viewer;
  ASSERT_TRUE(k.Escape("Esc closes")) << k.Text();
  EXPECT_EQ(k.Text(), before);
  ASSERT_TRUE(k.Escape("Complete Group Update")) << k.Text();
  k.Type("q");
  ASSERT_TRUE(k.Shows("[exit 0]")) << k.Text();
  // The menu's run is in the send log too.
  const std::string log = t.tree.ReadFile("KORVEX.LOG");
  EXPECT_NE(log.find(" FAILED: File BBSLIST.3 Not found\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" sent: file CONNECT.3 to group 3; destinations: 1; bytes: "),
            std::string::npos)
      << log;
}

// The tree's spool, empty, locked as another program would lock it, for as long as the
// returned descriptor is open; -1 when it could not be.
int HoldTheSpool(MenuTree& t) {
  t.tree.WriteFile("NET\\P99.NET", "");
  const int holder = ::open(t.tree.Host("NET\\P99.NET").c_str(), O_RDONLY | O_CLOEXEC);
  if (holder >= 0 && ::flock(holder, LOCK_EX) != 0) {
    ::close(holder);
    return -1;
  }
  return holder;
}

// Send Misc. File of notes.txt from the menu, which waits for the spool held by HoldTheSpool.
::testing::AssertionResult SendWaitsForTheSpool(KorvexSession& k) {
  if (!k.Shows("Checking for updates from your GC's")) {
    return ::testing::AssertionFailure() << k.Text();
  }
  k.Type("mf");
  k.Answer("notes.txt");
  if (!k.Shows("Esc stops waiting.")) return ::testing::AssertionFailure() << k.Text();
  return ::testing::AssertionSuccess();
}

// Another program holds the spool's lock for good: the wait is said in the status window and
// Escape gives it up; the menu goes on and ends as usual while the lock is still held. An
// Escape pressed twice at once gives the wait up with the first; the second is the menu's, as
// any key typed after the Escape stays in order, and closes the pull-down. A key typed before
// the Escape does not hold it back, and is the menu's after it (Right: the next pull-down).
TEST(MenuInTmux, ALockWaitIsSaidAndEscapeGivesItUp) {
  SKIP_WITHOUT_TMUX();
  const struct {
    const char* keys;
    const char* open_after;  // a text of the pull-down open after the wait; null: none
  } rows[] = {
      {"Escape", "Send File to 1 Node"},
      {"Escape Escape", nullptr},
      {"Right Escape", "Change Setup"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.keys);
    MenuTree t;
    const int holder = HoldTheSpool(t);
    ASSERT_GE(holder, 0);
    KorvexSession k(t.Dir());
    ASSERT_TRUE(SendWaitsForTheSpool(k));
    k.Key(r.keys);
    ASSERT_TRUE(k.Shows("1 failure - F3=Messages shows every message")) << k.Text();
    EXPECT_NE(k.Text().find("was given up - nothing was sent !!"), std::string::npos) << k.Text();
    if (r.open_after != nullptr) {
      ASSERT_TRUE(k.Escape(r.open_after)) << k.Text();
    } else {
      EXPECT_TRUE(fixtures::WaitUntil([&] {
        return k.Text().find("Send File to 1 Node") == std::string::npos;
      })) << k.Text();
    }
    k.Key("Escape");
    ASSERT_TRUE(k.Shows("[exit ")) << k.Text();
    ::close(holder);
    EXPECT_TRUE(t.tree.ReadBytes("NET\\P99.NET").empty());
    EXPECT_FALSE(t.tree.Exists("NET\\NET.TMP"));
    EXPECT_FALSE(t.tree.Exists("NET\\NET2.TMP"));
  }
}

// A window resized while the lock is waited for is drawn again at once, too small or not, and
// Escape still gives the wait up once the screen fits.
TEST(MenuInTmux, ALockWaitRedrawsOnAResizeAndEscapeStillGivesItUp) {
  SKIP_WITHOUT_TMUX();
  struct Size {
    int columns, rows;
  };
  const std::vector<Size> rows[] = {{{100, 30}}, {{70, 20}, {80, 25}}};
  for (const auto& sizes : rows) {
    SCOPED_TRACE(std::to_string(sizes.front().columns) + "x" + std::to_string(sizes.front().rows));
    MenuTree t;
    const int holder = HoldTheSpool(t);
    ASSERT_GE(holder, 0);
    KorvexSession k(t.Dir());
    ASSERT_TRUE(SendWaitsForTheSpool(k));
    for (const Size& size : sizes) {
      k.Tmux("resize-window -x " + std::to_string(size.columns) + " -y " +
             std::to_string(size.rows));
      const bool fits = size.columns >= 80 && size.rows >= 25;
      EXPECT_TRUE(k.Shows(fits ? "Esc stops waiting." : "Please enlarge the window.")) << k.Text();
      if (fits) {
        EXPECT_EQ(k.Text().find("Please enlarge"), std::string::npos) << k.Text();
      }
    }
    k.Key("Escape");
    EXPECT_TRUE(k.Shows("was given up - nothing was sent !!")) << k.Text();
    k.Key("Escape");
    k.Key("Escape");
    ::close(holder);
    EXPECT_TRUE(k.Shows("[exit ")) << k.Text();
    EXPECT_TRUE(t.tree.ReadBytes("NET\\P99.NET").empty());
  }
}

// A send of several packets reads no keys until it is done: a window made too small meanwhile
// says so while the send goes on, and the screen is whole again once the size comes back.
TEST(MenuInTmux, AResizeDuringALongSendIsShownBeforeTheSendEnds) {
  SKIP_WITHOUT_TMUX();
  MenuTree t;
  for (const char* name : {"NET\\CONNECT.0", "NET\\BBSLIST.NET", "NET\\CONNECT.NET"})
    t.tree.WriteFile(name, "Lists of the net\r\n");
  KorvexSession k(t.Dir(),
                  "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 "
                  "LD_PRELOAD=" KORVEX_BINARY_DIR
                  "/tests/slow_spool_write.so "
                  "KORVEX_TEST_SLOW_SPOOL_MS=2000");
  ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();
  const std::string bar = k.Row(1);
  k.Type("ec");  // Complete Net Update: each packet waits 2 s in the write
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  k.Tmux("resize-window -x 70 -y 20");
  ASSERT_TRUE(k.Shows("Please enlarge the window.")) << k.Text();
  const std::size_t while_small = t.Spool().size();
  k.Tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(k.Shows("Sent 'CONNECT.NET' to")) << k.Text();
  EXPECT_LT(while_small, t.Spool().size()) << "said only when the send was done";
  EXPECT_EQ(k.Text().find("Please enlarge"), std::string::npos) << k.Text();
  EXPECT_EQ(k.Row(1), bar) << k.Text();
  ASSERT_TRUE(k.Escape("Complete Net Update")) << k.Text();
  k.Type("q");
  EXPECT_TRUE(k.Shows("[exit 0]")) << k.Text();
}

// A termination signal that comes while a packet goes into the spool acts once the packet's
// line is in KORVEX.LOG too: the log has a line for every packet the spool holds.
TEST(MenuInTmux, ATerminationSignalDuringAnAppendEndsTheRunAfterThePacketsLogLine) {
  SKIP_WITHOUT_TMUX();
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(sig));
    MenuTree t;
    KorvexSession k(t.Dir(),
                    // The sanitizers' runtime wants to come first; the preloaded library is not
                    // theirs.
                    "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 "
                    "LD_PRELOAD=" KORVEX_BINARY_DIR
                    "/tests/slow_spool_write.so "
                    "KORVEX_TEST_SLOW_SPOOL_MS=1500");
    ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();
    const pid_t pid = KorvexPid(k);
    ASSERT_GT(pid, 0);
    k.Type("mf");  // Send Misc. File: its packet waits 1.5 s in the write
    k.Answer("notes.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, sig);
    ASSERT_TRUE(k.Shows("[exit 2]")) << k.Text();
    const std::vector<Packet> spool = t.Spool();
    ASSERT_EQ(spool.size(), 1u) << "the packet under way goes in whole";
    const std::string log = t.tree.ReadFile("KORVEX.LOG");
    std::size_t lines = 0;
    for (std::size_t at = log.find("sent: "); at != std::string::npos;
         at = log.find("sent: ", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, spool.size()) << log;
  }
}

}  // namespace
