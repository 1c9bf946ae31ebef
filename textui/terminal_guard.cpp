#include "textui/terminal_guard.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/signals.h"

namespace textui {
namespace {

// Signals that end the process: put the terminal back, then die of the signal as before.
constexpr std::array<int, 5> kEndingSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT};
// Faults: put the terminal back, then let the previous handler (a sanitizer's, say) report.
constexpr std::array<int, 4> kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

volatile std::sig_atomic_t g_armed = 0;
bool g_handlers_installed = false;
bool g_atexit_registered = false;
int g_fd = -1;
termios g_saved_modes{};
char g_restore_text[256];
std::size_t g_restore_length = 0;
struct sigaction g_previous[NSIG];

void OnEndingSignal(int sig) {
  RestoreTerminalNow();
  // A run that said how it ends when interrupted ends so (work files removed, its status);
  // an abort still dies of its signal.
  if (sig != SIGABRT) platform::EndInterruptedNow();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

void OnFault(int sig, siginfo_t* info, void*) {
  RestoreTerminalNow();
  sigaction(sig, &g_previous[sig], nullptr);
  // A fault sent by kill() would not come again on return.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

void AtExit() {
  RestoreTerminalNow();
}

void InstallHandlers() {
  if (g_handlers_installed) return;
  platform::TerminationHandlersReplaced();
  for (int sig : kEndingSignals) {
    // A termination signal the run was started with ignored (nohup) is not meant for it and
    // stays ignored; an abort still comes through here.
    if (sigaction(sig, nullptr, &g_previous[sig]) == 0 && sig != SIGABRT &&
        (g_previous[sig].sa_flags & SA_SIGINFO) == 0 && g_previous[sig].sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
  for (int sig : kFaultSignals) {
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, &g_previous[sig]);
  }
  g_handlers_installed = true;
}

void RemoveHandlers() {
  if (!g_handlers_installed) return;
  for (int sig : kEndingSignals) sigaction(sig, &g_previous[sig], nullptr);
  for (int sig : kFaultSignals) sigaction(sig, &g_previous[sig], nullptr);
  g_handlers_installed = false;
}

}  // namespace

void SetTerminalGuardRestoreText(std::string_view restore_text) {
  const std::sig_atomic_t was_armed = g_armed;
  g_armed = 0;
  g_restore_length = std::min(restore_text.size(), sizeof g_restore_text - 1);
  // An empty view may have no data at all.
  if (g_restore_length > 0) std::memcpy(g_restore_text, restore_text.data(), g_restore_length);
  g_armed = was_armed;
}

bool ArmTerminalGuard(int fd, std::string_view restore_text) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return false;
  g_armed = 0;
  g_fd = fd;
  g_saved_modes = modes;
  SetTerminalGuardRestoreText(restore_text);
  InstallHandlers();
  if (!g_atexit_registered) g_atexit_registered = std::atexit(AtExit) == 0;
  g_armed = 1;
  return true;
}

void RestoreTerminalNow() {
  if (!g_armed) return;
  g_armed = 0;
  const int saved_errno = errno;
  std::size_t done = 0;
  while (done < g_restore_length) {
    const ssize_t n = write(g_fd, g_restore_text + done, g_restore_length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  tcsetattr(g_fd, TCSANOW, &g_saved_modes);
  errno = saved_errno;
}

void DisarmTerminalGuard() {
  g_armed = 0;
  RemoveHandlers();
}

bool TerminalGuardArmed() {
  return g_armed != 0;
}

}  // namespace textui
