#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/output_port.h"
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
