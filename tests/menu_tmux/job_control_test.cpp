// The real korvex run as a job of an interactive bash in tmux, so that Ctrl-Z stops it (and
// what it runs) and fg brings it back, as at a sysop's own prompt.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/lock_holder.h"
#include "tests/fixtures/spool_packets.h"
#include "tests/fixtures/tmux_session.h"

namespace {

using platform::ShellQuote;

bool BashInstalled() {
  int status = -1;
  fixtures::ShellOutput("command -v bash >/dev/null 2>&1", &status);
  return status == 0;
}

// The terminal of the session's pane, without "/dev/".
std::string PaneTty(const fixtures::TmuxSession& session) {
  const std::string tty = session.Tmux("display-message -p '#{pane_tty}'");
  return tty.substr(5, tty.find('\n') - 5);
}

// The korvex on the session's terminal, 0 when none is there.
pid_t KorvexOnPane(const fixtures::TmuxSession& session) {
  return static_cast<pid_t>(std::atoi(
      fixtures::ShellOutput(std::string("pgrep -x korvex -t ").append(PaneTty(session))).c_str()));
}

// An interactive bash (job control on, no start-up files) in `dir`, with korvex's settings of
// the other tmux suites in its environment.
class JobShell : public fixtures::TmuxSession {
 public:
  explicit JobShell(const std::string& dir)
      : fixtures::TmuxSession(
            "jobs", 80, 25,
            std::string("cd ")
                .append(ShellQuote(dir))
                .append(" && exec env -u LC_ALL -u LC_CTYPE -u KORVEX_CHARSET LANG=C.UTF-8 "
                        "TERM=tmux-256color ASAN_OPTIONS=detect_leaks=0 PS1='$ ' HISTFILE= "
                        "bash --norc --noprofile -i")) {}

  // Runs korvex with `args` as the shell's job.
  void StartKorvex(const std::string& args) const {
    Type(std::string(KORVEX_BINARY_DIR "/korvex").append(args));
    Keys("Enter");
  }
  // Escape on the menu that shows `closing`, and the wait until it is gone (a key within the
  // Escape delay would make an Alt key of it).
  bool Escape(const std::string& closing) const {
    if (!Shows(closing)) return false;
    Keys("Escape");
    return fixtures::WaitUntil([&] { return Text().find(closing) == std::string::npos; });
  }
  // The state letter of the korvex on this pane's terminal ('T' stopped), 0 when none is.
  char KorvexState() const {
    const std::string stat = fixtures::ShellOutput(
        std::string("ps -o stat= -p ").append(std::to_string(KorvexOnPane(*this))));
    return stat.empty() ? 0 : stat[stat.find_first_not_of(' ')];
  }
  // Ctrl-Z, then fg once the job has stopped; true when it runs again. "[exit N]" shows when
  // it ends.
  bool StopAndContinue() const {
    Keys("C-z");
    if (!fixtures::WaitUntil([&] { return KorvexState() == 'T'; })) return false;
    Type("fg; echo \"[exit $?]\"");
    Keys("Enter");
    if (!fixtures::WaitUntil([&] { return KorvexState() != 'T'; })) return false;
    // What it does as it goes on again is done at once.
    fixtures::WaitUntil([] { return false; }, 300);
    return true;
  }
  bool AlternateScreen() const { return Tmux("display-message -p '#{alternate_on}'")[0] == '1'; }
  // The terminal's local modes as a program started now finds them.
  std::string Modes() const {
    return fixtures::ShellOutput(std::string("stty -a -F /dev/").append(PaneTty(*this)));
  }
};

#define SKIP_WITHOUT_JOB_SHELL()                      \
  if (!fixtures::TmuxInstalled() || !BashInstalled()) \
  GTEST_SKIP() << "tmux or bash is not installed"

struct JobTree {
  fixtures::BbsTree tree{false};
  settings::SettingsInForce s;

  explicit JobTree(const std::string& editor_script) {
    fixtures::NetworkSpec spec;
    spec.nodes = fixtures::Nodes({{1, 1}, {7, 2}});
    spec.passwords = fixtures::Passwords({{10, "FilePass"}, {511, "Everyone"}});
    s = fixtures::MakeNetwork(tree, spec);
    tree.WriteFile("editor.sh", editor_script);
    ::chmod(tree.Host("editor.sh").c_str(), 0755);
    s.net.editor_command = tree.Host("editor.sh").string();
    tree.WriteSettings(s.net);
    tree.WriteFile("KORVEX.INI", "SWINFG=15\nSWINBG=1\n");
    tree.WriteDosLines("NET\\BBSLIST.0", {"Area list", ":A", "1 First", "2 Second"});
    tree.WriteFile("NET\\FBACKHDR.NET", "Feedback header\r\n");
  }
  std::string Dir() const { return tree.root().string(); }
  std::size_t Packets() const {
    std::vector<fixtures::Packet> packets;
    std::string error;
    return fixtures::SplitSpool(tree.ReadBytes("NET\\P99.NET"), packets, error) ? packets.size()
                                                                                : 0;
  }
};

// Another process holds the lock of an empty spool until this goes (or Release), however the
// test went.
class SpoolLockHeld {
 public:
  explicit SpoolLockHeld(const JobTree& t) : pid_(Hold(t)) {}
  ~SpoolLockHeld() { Release(); }
  SpoolLockHeld(const SpoolLockHeld&) = delete;
  SpoolLockHeld& operator=(const SpoolLockHeld&) = delete;
  bool held() const { return pid_ > 0; }
  void Release() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static pid_t Hold(const JobTree& t) {
    t.tree.WriteFile("NET\\P99.NET", "");
    return fixtures::HoldLockInChild(t.tree.Host("NET/P99.NET").c_str(), 60);
  }
  pid_t pid_;
};

// `korvex /S /F` started in the shell after `before` (shell words), its dialog answered: the
// screen is handed back, and /F waits for the spool's lock on the console.
void ThroughTheSetupDialog(JobShell& sh, const std::string& before) {
  if (!before.empty()) sh.Type(before);
  sh.StartKorvex(" /S /F");
  ASSERT_TRUE(sh.Shows("Networks Available")) << sh.Text();
  sh.Keys("Enter");
  ASSERT_TRUE(sh.Shows("Please input your favorite editor")) << sh.Text();
  sh.Type("/bin/true");
  sh.Keys("Enter");
  ASSERT_TRUE(fixtures::WaitUntil([&] { return !sh.AlternateScreen(); })) << sh.Text();
}

// Ctrl-Z while the external editor has the terminal stops the editor and korvex with it; after
// fg the terminal is still the editor's, in the modes it had (a line typed reaches it), and
// once it ends the menu comes back whole.
TEST(JobControlInTmux, StoppedAndContinuedWhileTheEditorRunsLeavesTheTerminalToIt) {
  SKIP_WITHOUT_JOB_SHELL();
  JobTree t(
      "#!/bin/sh\n"
      "echo EDITOR READY\n"
      "IFS= read -r line\n"
      "printf '%s\\r\\n' \"$line\" > \"$1\"\n"
      "printf '%s' \"$line\" > \"${1%/*}/../typed\"\n");
  JobShell sh(t.Dir());
  ASSERT_TRUE(sh.Shows("$")) << sh.Text();
  sh.StartKorvex("");
  ASSERT_TRUE(sh.Shows("Checking for updates from your GC's")) << sh.Text();
  sh.Type("em");  // Mail To All SysOps: the editor on MAIL2.TMP
  ASSERT_TRUE(sh.Shows("EDITOR READY")) << sh.Text();
  ASSERT_TRUE(sh.StopAndContinue()) << sh.Text();
  // The korvex that goes on does not take the terminal back from the editor.
  EXPECT_FALSE(sh.AlternateScreen()) << "the screens came back over the editor";
  const std::string modes = sh.Modes();
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
  sh.Type("typed after fg");
  sh.Keys("Enter");
  ASSERT_TRUE(fixtures::WaitUntil([&] { return t.tree.Exists("typed"); }))
      << "the editor never got the line\n"
      << sh.Text();
  EXPECT_EQ(t.tree.ReadFile("typed"), "typed after fg");

  ASSERT_TRUE(sh.Shows("Sent Mail Verification To 2 Systems")) << sh.Text();
  const std::string menu = sh.Text();
  EXPECT_NE(menu.find("Entire Net"), std::string::npos) << menu;
  EXPECT_NE(menu.find("Status Window"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("EDITOR READY"), std::string::npos) << menu;
  EXPECT_EQ(t.Packets(), 2u);
  ASSERT_TRUE(sh.Escape("Specific CONNECT")) << sh.Text();
  sh.Keys("Escape");
  ASSERT_TRUE(sh.Shows("[exit 0]")) << sh.Text();
  EXPECT_FALSE(sh.AlternateScreen());
}

// After a setup switch's dialog the terminal is the console of the switches that follow:
// stopped and continued there (waiting for the spool's lock), the run goes on writing to the
// console, and it ends with the terminal as the shell gave it, out of the alternate screen.
TEST(JobControlInTmux, StoppedAndContinuedAfterASetupSwitchStaysOnTheConsole) {
  SKIP_WITHOUT_JOB_SHELL();
  JobTree t("#!/bin/sh\nexit 0\n");
  SpoolLockHeld lock(t);
  ASSERT_TRUE(lock.held());
  JobShell sh(t.Dir());
  ASSERT_TRUE(sh.Shows("$")) << sh.Text();
  ThroughTheSetupDialog(sh, "");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(sh.StopAndContinue()) << sh.Text();
  EXPECT_FALSE(sh.AlternateScreen()) << "the dialog's screen came back";
  EXPECT_EQ(sh.Modes().find(" -icanon"), std::string::npos) << sh.Modes();
  lock.Release();
  ASSERT_TRUE(sh.Shows("[exit 0]")) << sh.Text();
  EXPECT_NE(sh.Text().find("Sent 'FBACKHDR.NET' to 2 Systems"), std::string::npos) << sh.Text();
  EXPECT_FALSE(sh.AlternateScreen());
  EXPECT_EQ(t.Packets(), 1u);
}

// A termination signal the shell started korvex with ignored (`trap '' HUP` before it, as
// nohup does for a hang-up) stays ignored under the menu as in batch mode: the menu goes on.
TEST(JobControlInTmux, ASignalTheMenuWasStartedWithIgnoredStaysIgnored) {
  if (!fixtures::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  for (const auto& [sig, name] : {std::pair{SIGHUP, "HUP"}, std::pair{SIGTERM, "TERM"}}) {
    SCOPED_TRACE(name);
    JobTree t("#!/bin/sh\nexit 0\n");
    // The trap goes again before the shell waits, so that the session's end ends it.
    fixtures::TmuxSession k(
        "ignored", 80, 25,
        std::string("cd ")
            .append(ShellQuote(t.Dir()))
            .append(" && trap '' ")
            .append(name)
            .append(" && env -u LC_ALL -u LC_CTYPE -u KORVEX_CHARSET LANG=C.UTF-8 "
                    "TERM=tmux-256color ASAN_OPTIONS=detect_leaks=0 ")
            .append(ShellQuote(KORVEX_BINARY_DIR "/korvex"))
            .append("; echo \"[exit $?]\"; trap - ")
            .append(name)
            .append("; sleep 600"));
    ASSERT_TRUE(k.Shows("Checking for updates from your GC's")) << k.Text();
    const std::string before = k.Text();
    const pid_t korvex = KorvexOnPane(k);
    ASSERT_GT(korvex, 0);
    ASSERT_EQ(::kill(korvex, sig), 0);
    EXPECT_FALSE(k.Shows("[exit", 500)) << k.Text();
    EXPECT_EQ(k.Text(), before);
    k.Type("q");
    ASSERT_TRUE(k.Shows("[exit 0]")) << k.Text();
    EXPECT_EQ(k.Text().find("Interrupted"), std::string::npos) << k.Text();
  }
}

// A termination signal after a setup switch's dialog, while the switches after it write to the
// console: what the console shows stays where it is, and "Interrupted" comes below it (the
// terminal was handed back whole at the dialog's end; nothing takes it back to where the
// screens began).
TEST(JobControlInTmux, ASignalAfterASetupSwitchLeavesTheConsoleAsItWas) {
  SKIP_WITHOUT_JOB_SHELL();
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    JobTree t("#!/bin/sh\nexit 0\n");
    SpoolLockHeld lock(t);
    ASSERT_TRUE(lock.held());
    JobShell sh(t.Dir());
    ASSERT_TRUE(sh.Shows("$")) << sh.Text();
    ThroughTheSetupDialog(sh, "echo first line; echo second line; ");
    if (HasFatalFailure()) return;
    // /F waits for the lock; whatever it says about that is said by now.
    ASSERT_TRUE(sh.Shows("second line")) << sh.Text();
    fixtures::WaitUntil([] { return false; }, 1500);
    const std::string before = sh.Text();
    const pid_t korvex = KorvexOnPane(sh);
    ASSERT_GT(korvex, 0);
    ASSERT_EQ(::kill(korvex, sig), 0);
    ASSERT_TRUE(sh.Shows("Interrupted")) << sh.Text();
    const std::string after = sh.Text();
    // Each line shown before is there still, in its place; the new text is below them.
    const std::string shown = before.substr(0, before.find_last_not_of('\n') + 1);
    EXPECT_EQ(after.compare(0, shown.size(), shown), 0) << "before:\n"
                                                        << before << "after:\n"
                                                        << after;
    EXPECT_NE(after.find("Interrupted", shown.size()), std::string::npos) << after;
    EXPECT_EQ(t.Packets(), 0u);
    EXPECT_FALSE(t.tree.Exists("NET\\NET2.TMP"));
  }
}

}  // namespace
