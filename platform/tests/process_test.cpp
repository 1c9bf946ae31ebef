#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/output_port.h"
#include "platform/signals.h"
#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

using testing::TempDir;

TEST(Process, RunsThroughTheShellAndWaits) {
  TempDir t;
  EXPECT_EQ(RunCommandLine("exit 3"), 3);
  EXPECT_EQ(RunCommandLine("echo done > OUT.TXT"), 0);
  EXPECT_EQ(t.Read("OUT.TXT"), "done\n");
}

TEST(Process, QuotedArgumentsStayOneWord) {
  TempDir t;
  for (const char* nasty :
       {"plain", "it's", "a b", "$(touch PWNED)", "x; touch PWNED", "`id`", "\"q\"", "-n"}) {
    ASSERT_EQ(RunCommandLine("printf %s " + ShellQuote(nasty) + " > ARG.TXT"), 0) << nasty;
    EXPECT_EQ(t.Read("ARG.TXT"), nasty);
  }
  EXPECT_TRUE(t.Read("PWNED").empty());
}

// Whether SIGCHLD is ignored in the process that runs this, from the SigIgn mask the kernel
// shows for it.
constexpr const char* kSaysWhetherChildSignalIsIgnored =
    "mask=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status); "
    "echo $(( (0x$mask >> (17 - 1)) & 1 )) > IGNORED.TXT";

TEST(Process, AnIgnoredChildSignalInheritedFromTheParentChangesNoStatus) {
  // A program started from a daemon may inherit SIGCHLD ignored; the child is then reaped by
  // the system, and waiting for it must still give its status, not "could not be started".
  TempDir t;
  ASSERT_EQ(SIGCHLD, 17);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGCHLD, SIG_IGN);
    const int code = RunCommandLine("exit 3");
    const int probe = RunCommandLine(kSaysWhetherChildSignalIsIgnored);
    struct sigaction now {};
    ::sigaction(SIGCHLD, nullptr, &now);
    // 0: all well; otherwise which step went wrong.
    ::_exit(code != 3 ? 1 : probe != 0 ? 2 : now.sa_handler != SIG_IGN ? 3 : 0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong exit status, 2: the probe failed, "
                                       "3: our own disposition was not put back";
  // The command starts as from a shell: SIGCHLD at its default.
  EXPECT_EQ(t.Read("IGNORED.TXT"), "0\n");
}

void NoteNothing(int) {}

// The command starts with the dispositions exec gives it from ours before the run: one we
// ignore stays ignored, one we handle or leave at its default is at its default; the ignoring of
// Ctrl-C and Ctrl-\ while we wait is ours alone.
TEST(Process, TheCommandStartsWithTheDispositionsExecGivesFromOurs) {
  enum class Ours { default_action, handled, ignored };
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    for (Ours ours : {Ours::default_action, Ours::handled, Ours::ignored}) {
      const char* const kOurs[] = {"at its default", "handled", "ignored"};
      SCOPED_TRACE(::testing::Message()
                   << "signal " << sig << ", ours " << kOurs[static_cast<int>(ours)]);
      TempDir t;
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::signal(sig, ours == Ours::ignored   ? SIG_IGN
                      : ours == Ours::handled ? NoteNothing
                                              : SIG_DFL);
        const int code =
            RunCommandLine("sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status > SIGNORED");
        struct sigaction now {};
        ::sigaction(sig, nullptr, &now);
        const bool kept = ours == Ours::ignored   ? now.sa_handler == SIG_IGN
                          : ours == Ours::handled ? now.sa_handler == NoteNothing
                                                  : now.sa_handler == SIG_DFL;
        ::_exit(code != 0 ? 1 : !kept ? 2 : 0);
      }
      int status = -1;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the command failed, 2: ours was not put back";
      const std::string mask = t.Read("SIGNORED");
      ASSERT_FALSE(mask.empty());
      EXPECT_EQ((std::stoull(mask, nullptr, 16) >> (sig - 1)) & 1, ours == Ours::ignored ? 1u : 0u)
          << mask;
    }
  }
}

bool Eventually(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// The command: writes down the signals it started with ignored (SIGNORED, the kernel's SigIgn
// mask, before its traps), a SIGTERM or SIGHUP it gets, says its pid and lives while PID does.
constexpr const char* kWaitsAndWritesDownItsSignals =
    "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > SIGNORED; "
    "trap 'echo TERM > GOT.NEW; mv GOT.NEW GOT' TERM; "
    "trap 'echo HUP > GOT.NEW; mv GOT.NEW GOT' HUP; "
    "echo $$ > PID.NEW; mv PID.NEW PID; "
    "while [ -e PID ]; do sleep 0.02; done";

TEST(Process, ATerminationSignalThatComesWhileTheCommandRunsIsItsToo) {
  enum class Ours { dies, notes, ignores };
  struct Row {
    const char* why;
    int sig;
    Ours ours;
  };
  const Row rows[] = {
      {"default TERM: passed on, and ours once the command ended", SIGTERM, Ours::dies},
      {"default HUP: passed on, and ours once the command ended", SIGHUP, Ours::dies},
      {"noted TERM: passed on, and noted for the run to ask", SIGTERM, Ours::notes},
      {"noted HUP: passed on, and noted for the run to ask", SIGHUP, Ours::notes},
      {"ignored HUP (nohup): not ours, so not the command's either", SIGHUP, Ours::ignores},
      {"ignored TERM: not ours, so not the command's either", SIGTERM, Ours::ignores},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempDir t;
    const pid_t caller = ::fork();
    if (caller == 0) {
      for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) ::signal(sig, SIG_DFL);
      if (row.ours == Ours::notes) NoteTermination();
      if (row.ours == Ours::ignores) ::signal(row.sig, SIG_IGN);
      const int code = RunCommandLine(kWaitsAndWritesDownItsSignals);
      const int want = row.ours == Ours::notes ? row.sig : 0;
      ::_exit(code == 0 && TerminationRequested() == want ? 7 : 8);
    }
    ASSERT_TRUE(Eventually([] { return std::filesystem::exists("PID"); }));
    // An ignored one stays ignored for the command, as exec leaves it; a handled or default one
    // is the command's to have at its default.
    const unsigned long long ignored = std::stoull(t.Read("SIGNORED"), nullptr, 16);
    EXPECT_EQ((ignored >> (row.sig - 1)) & 1, row.ours == Ours::ignores ? 1u : 0u)
        << t.Read("SIGNORED");
    ::kill(caller, row.sig);
    if (row.ours != Ours::ignores) {
      EXPECT_TRUE(Eventually([] { return std::filesystem::exists("GOT"); }));
      int early = 0;
      EXPECT_EQ(::waitpid(caller, &early, WNOHANG), 0) << "ours acted before the command ended";
    }
    std::filesystem::remove("PID");
    int status = 0;
    ASSERT_EQ(::waitpid(caller, &status, 0), caller);
    if (row.ours == Ours::dies) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.sig) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    }
    const char* name = row.sig == SIGTERM ? "TERM\n" : "HUP\n";
    EXPECT_EQ(t.Read("GOT"), row.ours == Ours::ignores ? "" : name);
  }
}

TEST(OutputPortTest, PrintfFormatsLongTexts) {
  // Around the length formatted on the stack, and well past it.
  for (std::size_t n : {0u, 251u, 252u, 253u, 300u, 5000u}) {
    BufferPort port;
    std::string longtext(n, 'x');
    port.Printf("@%u, %s", 7u, longtext.c_str());
    EXPECT_EQ(port.text, "@7, " + longtext) << n;
  }
}

}  // namespace
}  // namespace platform
