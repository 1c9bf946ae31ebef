#include "platform/process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_path.h"

namespace platform {
namespace {

// What exec does to a caught signal, done in the child before its mask lets one in: none of
// our handlers (the interrupted ending among them) may run in the child.
void AsExecLeavesIt(int sig, const struct sigaction& ours) {
  struct sigaction action = ours;
  if ((ours.sa_flags & SA_SIGINFO) != 0 || ours.sa_handler != SIG_IGN) {
    action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
  }
  ::sigaction(sig, &action, nullptr);
}

bool Ignored(int sig) {
  struct sigaction now {};
  return ::sigaction(sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 &&
         now.sa_handler == SIG_IGN;
}

}  // namespace

int RunCommandLine(const std::string& command_line) {
  // Like system(): the child owns Ctrl-C and Ctrl-\ while we wait for it.
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  // SIGCHLD ignored (inherited from a daemon that started us) would have the child reaped
  // unseen, and the wait fail as if nothing had run.
  struct sigaction child_default {
  }, old_chld{};
  child_default.sa_handler = SIG_DFL;
  sigemptyset(&child_default.sa_mask);
  ::sigaction(SIGCHLD, &child_default, &old_chld);
  // A SIGTERM or SIGHUP that comes while the child runs is passed on to it, and acts on us
  // only once it has ended: ending at once would remove the files it may have open and leave
  // it on the terminal without us. Taken with sigwaitinfo, so no handler of ours changes.
  // One we ignore (nohup) stays ignored, for the child as well.
  sigset_t passed_on;
  sigemptyset(&passed_on);
  for (int sig : {SIGTERM, SIGHUP}) {
    if (!Ignored(sig)) sigaddset(&passed_on, sig);
  }
  sigset_t waited = passed_on, old_mask;
  sigaddset(&waited, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &waited, &old_mask);

  pid_t pid = ::fork();
  if (pid == 0) {
    AsExecLeavesIt(SIGINT, old_int);
    AsExecLeavesIt(SIGQUIT, old_quit);
    for (int sig : {SIGTERM, SIGHUP}) {
      struct sigaction ours {};
      ::sigaction(sig, nullptr, &ours);
      AsExecLeavesIt(sig, ours);
    }
    // What batch mode ignores for itself is the child's to decide: it starts as from a shell.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execl("/bin/sh", "sh", "-c", command_line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int result = -1;
  int passed = 0;  // the first signal passed on: ours once the child has ended
  if (pid > 0) {
    int status = -1;
    for (;;) {
      const int sig = ::sigwaitinfo(&waited, nullptr);
      if (sig < 0) {
        if (errno == EINTR) continue;
        // Cannot wait for signals: wait for the child alone, as before.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      if (sig == SIGCHLD) {
        // 0 while it runs (a stop says so too); the child, or -1 when it cannot be waited for.
        if (::waitpid(pid, &status, WNOHANG) != 0) break;
        continue;
      }
      if (passed == 0) passed = sig;
      ::kill(pid, sig);
    }
    if (status >= 0) {
      result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  ::sigaction(SIGCHLD, &old_chld, nullptr);
  // The program may have changed any directory.
  ForgetDirectoryListings();
  // Pending while blocked: it acts as it would have at once, as the mask is put back.
  if (passed != 0) ::raise(passed);
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  return result;
}

std::string ShellQuote(std::string_view argument) {
  std::string out = "'";
  for (char c : argument) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

}  // namespace platform
