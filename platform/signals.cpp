#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/dos_path.h"

namespace platform {
namespace {

constexpr std::array<int, 4> kTermination = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};

volatile std::sig_atomic_t g_noted = 0;
// The termination signals are only noted (NoteTermination) and no one has put other handlers
// in their place since: nothing can cut a write then, and a hold needs no mask, only to keep
// what comes during it from being noted before it ends.
bool g_only_noted = false;

// Holds under way, and a signal that came during one: it is noted when the outermost ends.
volatile std::sig_atomic_t g_hold_depth = 0;
volatile std::sig_atomic_t g_held_back = 0;
// A hold under way blocked the signals itself, and lets them through at its end: only then is
// one pending in the mask acted on. One the mask held before, or one ignored, never is.
volatile std::sig_atomic_t g_hold_blocks = 0;

void OnTermination(int sig) {
  if (g_hold_depth > 0) {
    if (g_held_back == 0) g_held_back = sig;
  } else if (g_noted == 0) {
    g_noted = sig;
  }
}

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kTermination) sigaddset(&set, sig);
  return set;
}

// The ending, in storage a signal handler may read: no allocation, no locks.
constexpr std::size_t kMaxEndingFiles = 8;
constexpr std::size_t kMaxPath = 4096;
char g_files[kMaxEndingFiles][kMaxPath];
std::size_t g_file_count = 0;
constexpr std::size_t kMaxHeldFiles = 4;
char g_held_files[kMaxHeldFiles][kMaxPath];
std::size_t g_held_count = 0;
char g_text[256];
std::size_t g_text_length = 0;
int g_status = 0;
volatile std::sig_atomic_t g_ending_set = 0;

}  // namespace

DeferTermination::DeferTermination() {
  g_hold_depth = g_hold_depth + 1;
  if (g_only_noted) return;
  const sigset_t set = TerminationSet();
  sigset_t old;
  // Only the outermost hold lets the signals through again.
  if (::sigprocmask(SIG_BLOCK, &set, &old) == 0) {
    blocked_ = sigismember(&old, SIGTERM) == 0;
    if (blocked_) g_hold_blocks = 1;
  }
}

DeferTermination::~DeferTermination() {
  g_hold_depth = g_hold_depth - 1;
  if (g_hold_depth == 0 && g_held_back != 0) {
    if (g_noted == 0) g_noted = g_held_back;
    g_held_back = 0;
  }
  if (!blocked_) return;
  g_hold_blocks = 0;
  const int saved = errno;
  const sigset_t set = TerminationSet();
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  errno = saved;
}

void NoteTermination() {
  for (int sig : kTermination) {
    // One the run was started with ignored stays so: nohup and a script's background jobs ask
    // for that, and the hang-up or interrupt then is not meant for us.
    struct sigaction given {};
    if (::sigaction(sig, nullptr, &given) == 0 && (given.sa_flags & SA_SIGINFO) == 0 &&
        given.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(sig, &action, nullptr);
  }
  g_only_noted = true;
}

void TerminationHandlersReplaced() {
  g_only_noted = false;
}

int TerminationRequested() {
  return g_noted;
}

int TerminationPending() {
  if (g_noted != 0) return g_noted;
  if (g_held_back != 0) return g_held_back;
  if (g_hold_blocks == 0) return 0;
  sigset_t pending;
  if (::sigpending(&pending) != 0) return 0;
  for (int sig : kTermination) {
    // Blocked, an ignored signal stays pending, and is dropped as the hold lets it through.
    struct sigaction now {};
    if (sigismember(&pending, sig) == 1 && ::sigaction(sig, nullptr, &now) == 0 &&
        ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_IGN)) {
      return sig;
    }
  }
  return 0;
}

bool TerminationHeld() {
  return g_hold_depth > 0;
}

void IgnoreBrokenOutputSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  IgnoreFileSizeSignal();
}

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

namespace {

template <std::size_t N>
void StorePaths(const std::vector<std::string>& names, char (&paths)[N][kMaxPath],
                std::size_t& count) {
  count = 0;
  for (const std::string& name : names) {
    if (count == N) break;
    const HostPath p = ResolveDosPath(name);
    if (!p.ok || p.path.size() >= kMaxPath) continue;
    std::memcpy(paths[count], p.path.c_str(), p.path.size() + 1);
    ++count;
  }
}

}  // namespace

void SetInterruptedEndingFiles(const std::vector<std::string>& files_to_remove) {
  DeferTermination hold;
  StorePaths(files_to_remove, g_files, g_file_count);
}

void SetInterruptedEndingHeldFiles(const std::vector<std::string>& files_to_remove) {
  DeferTermination hold;
  StorePaths(files_to_remove, g_held_files, g_held_count);
}

void ClearInterruptedEndingHeldFiles() {
  DeferTermination hold;
  g_held_count = 0;
}

void SetInterruptedEnding(const std::vector<std::string>& files_to_remove,
                          const std::string& console_text, int status) {
  DeferTermination hold;
  g_ending_set = 0;
  SetInterruptedEndingFiles(files_to_remove);
  g_text_length = std::min(console_text.size(), sizeof g_text);
  std::memcpy(g_text, console_text.data(), g_text_length);
  g_status = status;
  g_ending_set = 1;
}

bool InterruptedEndingSet() {
  return g_ending_set != 0;
}

void EndInterruptedNow() {
  if (!g_ending_set) return;
  for (std::size_t i = 0; i < g_file_count; ++i) ::unlink(g_files[i]);
  for (std::size_t i = 0; i < g_held_count; ++i) ::unlink(g_held_files[i]);
  std::size_t done = 0;
  while (done < g_text_length) {
    const ssize_t n = ::write(STDOUT_FILENO, g_text + done, g_text_length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::_exit(g_status);
}

}  // namespace platform
