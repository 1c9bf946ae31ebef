#include "platform/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/tests/temp_dir.h"
#include "tests/fixtures/lock_holder.h"
#include "tests/fixtures/self_signal.h"

namespace platform {
namespace {

using testing::TempDir;

std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Runs `body` in a child with default dispositions; how the child ended.
struct Ending {
  bool by_signal = false;
  int code = -1;  // the exit status or the signal
};
template <typename Body>
Ending InChild(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) ::signal(sig, SIG_DFL);
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
  return {false, WEXITSTATUS(status)};
}

std::string Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DeferTermination, EachSignalWaitsForTheHoldAndThenActs) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(sig));
    TempDir t;
    // Default disposition: the process dies, but only once the write in the hold is done.
    Ending died = InChild([sig] {
      {
        DeferTermination hold;
        ::kill(::getpid(), sig);
        DeferTermination nested;  // an inner hold does not let it through
        std::string error;
        AppendWhole("OUT", AsBytes("whole"), error);
      }
      std::string error;
      AppendWhole("OUT", AsBytes(" after"), error);
    });
    EXPECT_TRUE(died.by_signal);
    EXPECT_EQ(died.code, sig);
    EXPECT_EQ(Read("OUT"), "whole");

    // Noted: the run goes on to its boundary and asks.
    Ending noted = InChild([sig] {
      NoteTermination();
      int inside = -1;
      {
        DeferTermination hold;
        ::kill(::getpid(), sig);
        inside = TerminationRequested();
      }
      ::_exit(inside == 0 && TerminationRequested() == sig ? 7 : 8);
    });
    EXPECT_FALSE(noted.by_signal);
    EXPECT_EQ(noted.code, 7);

    // Noted at first, then other handlers in their place (a screen's terminal guard): the holds
    // block the signals again.
    Ending replaced = InChild([sig] {
      NoteTermination();
      TerminationHandlersReplaced();
      ::signal(sig, SIG_DFL);
      {
        DeferTermination hold;
        ::kill(::getpid(), sig);
        std::string error;
        AppendWhole("OUT2", AsBytes("whole"), error);
      }
      std::string error;
      AppendWhole("OUT2", AsBytes(" after"), error);
    });
    EXPECT_TRUE(replaced.by_signal);
    EXPECT_EQ(Read("OUT2"), "whole");
  }
}

// A wait for a lock another program holds, inside a hold: nothing is written yet, and a
// termination signal ends the wait, in the quiet first second or after the notice, whether the
// hold blocks the signal or notes it for its end.
TEST(DeferTermination, ASignalEndsALockWaitInsideAHold) {
  const struct {
    bool noted;
    long delay_ms;  // the signal comes this long after the wait began
  } cases[] = {{false, 300}, {false, 1300}, {true, 300}, {true, 1300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.noted ? "noted" : "blocked") + " after " +
                 std::to_string(c.delay_ms) + " ms");
    TempDir t;
    { std::ofstream("SPOOL"); }
    const pid_t holder = fixtures::HoldLockInChild("SPOOL", 4);
    ASSERT_GT(holder, 0);
    const auto start = std::chrono::steady_clock::now();
    const Ending e = InChild([&c] {
      if (c.noted) NoteTermination();
      if (!fixtures::SignalSelfAfter(SIGTERM, c.delay_ms)) ::_exit(9);
      std::string error;
      bool appended = false;
      {
        DeferTermination hold;
        appended = AppendWhole("SPOOL", AsBytes("x"), error);
      }
      ::_exit(!appended && error.find("stopped while it waited") != std::string::npos ? 7 : 8);
    });
    const auto took = std::chrono::steady_clock::now() - start;
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    if (c.noted) {
      EXPECT_FALSE(e.by_signal);
      EXPECT_EQ(e.code, 7) << "appended, or stopped without saying so";
    } else {
      // Acted on at the hold's end.
      EXPECT_TRUE(e.by_signal);
      EXPECT_EQ(e.code, SIGTERM);
    }
    EXPECT_EQ(Read("SPOOL"), "");
    EXPECT_LT(took, std::chrono::milliseconds(c.delay_ms + 1500)) << "waited for the holder";
  }
}

// Only a signal that will act ends a wait inside a hold: one the run ignores (nohup) stays
// pending while the hold blocks it and is dropped at its end, and one the mask the run was
// started with blocks acts never.
TEST(DeferTermination, OnlyASignalThatWillActIsPendingInAHold) {
  const struct {
    const char* name;
    int sig;
    bool ignored;        // started with it ignored
    bool start_blocked;  // started with it blocked
    bool noted;          // batch mode's handlers
    bool acts;           // it is pending in the hold, and acts once the hold ends
  } cases[] = {
      {"default", SIGTERM, false, false, false, true},
      {"noted", SIGTERM, false, false, true, true},
      {"ignored", SIGHUP, true, false, false, false},
      {"ignored, noted", SIGHUP, true, false, true, false},
      {"blocked from the start", SIGTERM, false, true, false, false},
      {"blocked from the start, noted", SIGTERM, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ending e = InChild([&c] {
      if (c.ignored) ::signal(c.sig, SIG_IGN);
      sigset_t mask;
      sigemptyset(&mask);
      if (c.start_blocked) sigaddset(&mask, c.sig);
      ::sigprocmask(SIG_SETMASK, &mask, nullptr);
      if (c.noted) NoteTermination();
      int pending = -1;
      {
        DeferTermination hold;
        ::kill(::getpid(), c.sig);
        pending = TerminationPending();
      }
      if (pending != (c.acts ? c.sig : 0)) ::_exit(8);
      ::_exit(TerminationRequested() == 0 ? 7 : 6);
    });
    if (!c.acts) {
      EXPECT_FALSE(e.by_signal) << "died of signal " << e.code;
      EXPECT_EQ(e.code, 7) << "8: reported pending; 6: noted";
    } else if (c.noted) {
      EXPECT_FALSE(e.by_signal);
      EXPECT_EQ(e.code, 6) << "8: not reported pending";
    } else {
      EXPECT_TRUE(e.by_signal) << "exit " << e.code << " (8: not reported pending)";
      EXPECT_EQ(e.code, c.sig);
    }
  }
}

TEST(DeferTermination, TheInterruptedEndingRemovesTheFilesAndExitsWithItsStatus) {
  TempDir t;
  { std::ofstream("NET2.TMP") << "work"; }
  { std::ofstream("KEEP") << "mine"; }
  Ending e = InChild([] {
    SetInterruptedEnding({"NET2.TMP", "NET.TMP"}, "", kInterruptedExitStatus);
    EndInterruptedNow();
  });
  EXPECT_FALSE(e.by_signal);
  EXPECT_EQ(e.code, kInterruptedExitStatus);
  EXPECT_FALSE(std::ifstream("NET2.TMP").good());
  EXPECT_EQ(Read("KEEP"), "mine");
}

TEST(DeferTermination, TheInterruptedEndingRemovesHeldFilesOnlyWhileTheyAreHeld) {
  struct Case {
    const char* why;
    bool cleared;  // the hold ended before the signal
  };
  for (const Case& c : {Case{"held", false}, Case{"no longer held", true}}) {
    SCOPED_TRACE(c.why);
    TempDir t;
    { std::ofstream("NET2.TMP") << "work"; }
    { std::ofstream("MAIL2.TMP") << "a message"; }
    Ending e = InChild([&c] {
      SetInterruptedEnding({"NET2.TMP"}, "", kInterruptedExitStatus);
      SetInterruptedEndingHeldFiles({"MAIL2.TMP"});
      if (c.cleared) ClearInterruptedEndingHeldFiles();
      EndInterruptedNow();
    });
    EXPECT_EQ(e.code, kInterruptedExitStatus);
    EXPECT_FALSE(std::ifstream("NET2.TMP").good());
    EXPECT_EQ(std::ifstream("MAIL2.TMP").good(), c.cleared);
  }
}

TEST(ExclusiveFileLock, AnAppendWaitsForTheLockAndARemovedFileIsBegunAgain) {
  struct Row {
    const char* why;
    bool remove;  // the holder removes the file before letting go
    const char* want;
  };
  const Row rows[] = {
      {"the holder rewrote the file in place: the append lands after that", false, "restline\r\n"},
      {"the holder removed the file: the append makes a new one, nothing is lost", true,
       "line\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempDir t;
    { std::ofstream("BBSLIST.513", std::ios::binary) << "sent\r\n"; }
    ExclusiveFileLock lock;
    std::string error;
    ASSERT_TRUE(lock.Acquire("BBSLIST.513", error)) << error;
    pid_t pid = ::fork();
    if (pid == 0) {
      // The inherited descriptor shares the lock; another run has none of ours.
      ::close(lock.fd());
      std::string e;
      ::_exit(AppendWhole("BBSLIST.513", AsBytes("line\r\n"), e) ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Bytes held;
    ASSERT_TRUE(lock.ReadAll(held, error)) << error;
    EXPECT_EQ(std::string(held.begin(), held.end()), "sent\r\n") << "the append did not wait";
    if (row.remove) {
      ASSERT_TRUE(lock.Remove(error)) << error;
    } else {
      ASSERT_TRUE(lock.Rewrite(AsBytes("rest"), error)) << error;
    }
    lock.Release();
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Read("BBSLIST.513"), row.want);
  }
}

TEST(Files, AFailedAppendTakesBackOnlyItsOwnBytesAndReportsAFileSizeLimitLikeAFullDisk) {
  TempDir t;
  { std::ofstream("P99.NET", std::ios::binary) << std::string(100, 'a'); }
  Ending e = InChild([] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{150, 150};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const std::string packet(200, 'b');
    const bool ok = AppendWhole("P99.NET", AsBytes(packet), error);
    ::_exit(!ok && error.find("File too large (the file-size limit") != std::string::npos ? 0 : 1);
  });
  EXPECT_FALSE(e.by_signal);
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(Read("P99.NET"), std::string(100, 'a'));
}

}  // namespace
}  // namespace platform
