/*
 * Checks that an armed guard puts a terminal back, in its modes and with its restoring text,
 * however the process ends. Each row forks a child that arms the guard on a pseudo-terminal, makes
 * it raw and leaves in one way; the parent waits for it and then inspects the terminal. The parent
 * keeps its own slave descriptor open throughout, which is how it can read the modes after the
 * child is gone.
 */
#include "textui/terminal_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace textui {
namespace {

// A pseudo-terminal whose slave starts in its normal (canonical, echoing) modes.
struct Pty {
  int master = -1, slave = -1;
  // On any failure slave stays -1, which the test checks before using it. O_NOCTTY keeps the
  // pseudo-terminal from becoming the controlling terminal of the test process.
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const char* name = ptsname(master);
    if (name != nullptr) slave = open(name, O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  // Collects what was written to the slave until nothing more comes for 100 ms, or until the
  // master reports an error.
  std::string Drain() const {
    std::string out;
    char buf[512];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 100) > 0 && (p.revents & POLLIN) != 0) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
};

bool Canonical(int fd) {
  // Zeroed first, so if tcgetattr fails the answer is false.
  termios t{};
  tcgetattr(fd, &t);
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
}

enum class WayOut { sigterm, sighup, sigint, abort_call, exit_call, disarmed_exit, ignored_hangup };

// In a child: arm the guard on the pty, go raw as curses would, then leave the given way.
[[noreturn]] void RunChild(int fd, WayOut how) {
  // Has to come before arming, so that the guard finds the hang-up already ignored, as under
  // nohup.
  if (how == WayOut::ignored_hangup) signal(SIGHUP, SIG_IGN);
  if (!ArmTerminalGuard(fd, "<restored>")) _exit(90);
  termios raw{};
  tcgetattr(fd, &raw);
  // Clears ICANON and ECHO, the two flags Canonical looks at, so a terminal that was not put back
  // is noticed.
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
  switch (how) {
    case WayOut::sigterm:
      raise(SIGTERM);
      break;
    case WayOut::sighup:
      raise(SIGHUP);
      break;
    case WayOut::sigint:
      raise(SIGINT);
      break;
    case WayOut::abort_call:
      std::abort();
    case WayOut::exit_call:
      std::exit(3);
    case WayOut::disarmed_exit:
      DisarmTerminalGuard();
      std::exit(4);
    case WayOut::ignored_hangup:
      // raise returns here because the signal is ignored. _exit then skips the exit handlers, so
      // the row tests the signal path alone.
      raise(SIGHUP);
      _exit(5);
  }
  _exit(91);  // the signal should have ended us
}

TEST(TerminalGuardTest, PutsTheTerminalBackOnEveryWayOut) {
  struct Row {
    WayOut how;
    int signal;  // 0: a normal exit with `status`
    int status;
    bool restored;
    const char* why;
  } rows[] = {
      {WayOut::sigterm, SIGTERM, 0, true, "killed"},
      {WayOut::sighup, SIGHUP, 0, true, "the ssh connection dropped"},
      {WayOut::sigint, SIGINT, 0, true, "an interrupt that got through"},
      {WayOut::abort_call, SIGABRT, 0, true, "a failed assertion"},
      {WayOut::exit_call, 0, 3, true, "a fatal error path calling exit"},
      {WayOut::disarmed_exit, 0, 4, false, "an orderly end already put it back"},
      {WayOut::ignored_hangup, 0, 5, false, "a hang-up the run was started with ignored (nohup)"},
  };
  for (const Row& r : rows) {
    Pty pty;
    ASSERT_GE(pty.slave, 0) << "no pseudo-terminal";
    ASSERT_TRUE(Canonical(pty.slave));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // RunChild never returns, so the child cannot run the assertions below.
    if (child == 0) RunChild(pty.slave, r.how);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (r.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << r.why << ": status " << status;
      EXPECT_EQ(WTERMSIG(status), r.signal) << r.why << ": the process must still die of it";
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << r.why;
      EXPECT_EQ(WEXITSTATUS(status), r.status) << r.why;
    }
    // Read after waitpid, when the child can write nothing more.
    const std::string written = pty.Drain();
    EXPECT_EQ(written.find("<restored>") != std::string::npos, r.restored)
        << r.why << ": wrote '" << written << "'";
    EXPECT_EQ(Canonical(pty.slave), r.restored) << r.why;
  }
}

}  // namespace
}  // namespace textui
