// The spool under the conditions of a real host, against the real korvex on a generated network
// of many nodes and groups: termination signals at random moments, SIGKILL and the run after
// it, a file-size limit, standard output to a pipe closed early, runs that share the tree, a
// rollback while another run appends, a transmission while a system is added, and a menu send
// while batch runs send. Every case reads the spool back with the tests' own reader and
// recognises every packet by its payload, computed here from the files and the password.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "commands/context.h"
#include "commands/file_sends.h"
#include "nodelist/bbs_list.h"
#include "nodelist/gc_updates.h"
#include "packet/update_decryption.h"
#include "platform/format.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/run_program.h"
#include "tests/fixtures/spool_packets.h"
#include "tests/fixtures/update_reference.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kKorvex = fs::path(KORVEX_BINARY_DIR) / "korvex";
const std::string kPassword = "HostConditionsPassword";
// Big enough that a destination list is many pages (a write a signal could cut at a page) and a
// run lasts long enough to be hit at random; small enough for the whole table in seconds.
constexpr int kNodes = 65000;
constexpr int kGroups = 40;
// /U: BBSLIST.0, CONNECT.0, both lists of every group, BBSLIST.NET, CONNECT.NET.
constexpr std::size_t kUpdatePackets = 4 + 2 * kGroups;

// A child run of korvex, with the dispositions a user's shell gives.
struct Child {
  pid_t pid = -1;
  int output = -1;  // read end of its standard output
};

struct ChildOptions {
  std::uint64_t file_size_limit = 0;  // RLIMIT_FSIZE, as `ulimit -f` sets it
  // The output pipe full before the run starts (of '#'), as a reader that has stopped for a
  // while leaves it: the run's first write waits without a byte taken.
  bool output_full = false;
  bool nonblocking_output = false;  // its standard output shared in non-blocking mode
  std::vector<int> ignored = {};    // signals it starts with ignored, as nohup leaves SIGHUP
  std::vector<int> blocked = {};    // signals it starts with blocked, by the mask it inherits
};

// Fills a pipe through its write end; how many bytes it took.
std::size_t FillPipe(int write_end) {
  const int flags = ::fcntl(write_end, F_GETFL);
  ::fcntl(write_end, F_SETFL, flags | O_NONBLOCK);
  const std::string filler(4096, '#');
  std::size_t total = 0;
  for (;;) {
    const ssize_t n = ::write(write_end, filler.data(), filler.size());
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  ::fcntl(write_end, F_SETFL, flags);
  return total;
}

Child Start(const fs::path& dir, const std::vector<std::string>& args,
            const ChildOptions& options = {}) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  if (options.output_full) FillPipe(pipe_fds[1]);
  if (options.nonblocking_output) ::fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK);
  fixtures::ArgumentVector argv = fixtures::MakeArgumentVector(kKorvex, args);
  pid_t pid = ::fork();
  if (pid == 0) {
    fixtures::GiveShellSignalDispositions();
    for (int sig : options.ignored) ::signal(sig, SIG_IGN);
    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : options.blocked) sigaddset(&mask, sig);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    ::close(pipe_fds[0]);
    ::setenv("LC_ALL", "C", 1);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    if (options.file_size_limit != 0) {
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    ::execv(argv.pointers[0], argv.pointers.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  return {pid, pipe_fds[0]};
}

struct Ended {
  bool by_signal = false;
  int code = -1;  // exit status, or the signal
  std::string output;
};

// Reads the output to its end, or only `keep` bytes and then closes the pipe; waits.
Ended Finish(Child& c, std::size_t keep = std::string::npos) {
  Ended e;
  char buf[65536];
  while (c.output >= 0) {
    const std::size_t want = std::min(sizeof buf, keep - e.output.size());
    ssize_t n = ::read(c.output, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) e.output.append(buf, static_cast<std::size_t>(n));
    if (n <= 0 || e.output.size() >= keep) {
      ::close(c.output);
      c.output = -1;
    }
  }
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  e.by_signal = WIFSIGNALED(status);
  e.code = e.by_signal ? WTERMSIG(status) : WEXITSTATUS(status);
  return e;
}

// Reads the output in the background so a chatty run never blocks on its pipe.
class Drain {
 public:
  explicit Drain(Child& c, std::string first = {})
      : thread_([this, &c, first] {
          ended_ = Finish(c);
          ended_.output.insert(0, first);
        }) {}
  Ended Join() {
    thread_.join();
    return ended_;
  }

 private:
  Ended ended_;
  std::thread thread_;
};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The run's first words (at most 256 bytes), waited for: before them it has not begun.
std::string FirstWords(Child& c) {
  char first[256];
  ssize_t got;
  while ((got = ::read(c.output, first, sizeof first)) < 0 && errno == EINTR) {
  }
  return std::string(first, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
}

// Reads the output until it holds `text` or `timeout` passes; what was read stays in `got`.
bool ReadUntil(Child& c, const std::string& text, std::string& got,
               std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  char buf[65536];
  while (got.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{c.output, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(c.output, buf, sizeof buf);
    if (n == 0) return false;
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

class HostConditions : public ::testing::Test {
 protected:
  HostConditions() {
    fixtures::NetworkSpec spec;
    spec.own_node = 1;
    for (int n = 1; n <= kNodes; ++n) {
      packet::NodeRecord r = fixtures::Nodes({{static_cast<std::uint16_t>(n), 1}}).front();
      r.group = static_cast<std::uint8_t>(1 + n % kGroups);
      spec.nodes.push_back(r);
      all_nodes.push_back(static_cast<std::uint16_t>(n));
    }
    spec.passwords = fixtures::Passwords({{10, kPassword}});
    s = fixtures::MakeNetwork(tree, spec);
    std::vector<std::string> group_list = {"Group list", ":A"};
    for (int g = 1; g <= kGroups; ++g) group_list.push_back(std::to_string(g) + " Region");
    tree.WriteDosLines("NET/BBSLIST.0", group_list);
    AddFile("BBSLIST.0", tree.ReadFile("NET/BBSLIST.0"));
    AddFile("CONNECT.0", "@1 =2,3\r\n");
    for (int g = 1; g <= kGroups; ++g) {
      std::string list, connect;
      for (int i = 0; i < 20; ++i) {
        const int node = g * 100 + i;
        list +=
            platform::Format("@%d    *555-555-0000 #14400 [%d] \"System %d\"\r\n", node, g, node);
        connect += platform::Format("@%d =1,2,3,4\r\n", node);
      }
      AddFile("BBSLIST." + std::to_string(g), list);
      AddFile("CONNECT." + std::to_string(g), connect);
    }
    AddFile("BBSLIST.NET", "Every list goes out per group.\r\n");
    AddFile("CONNECT.NET", "@1 =2\r\n");
    AddFile("WWIVNEWS.NET", "News of the network.\r\n");
    AddFile("NETWORKS.LST", "The networks.\r\n");
  }

  void AddFile(const std::string& name, const std::string& text) {
    tree.WriteFile("NET/" + name, text);
    const auto bytes = fixtures::BytesOf(text);
    const auto payload = fixtures::ReferenceUpdatePayload(kPassword, 10, name, bytes);
    payload_names[std::string(payload.begin(), payload.end())] = name;
  }

  // The spool as whole packets, each a file update of ours to every node whose payload is one
  // of the files' (its name in `names`); false with the reason otherwise.
  ::testing::AssertionResult WellFormed(const std::vector<std::uint8_t>& spool,
                                        std::vector<std::string>* names = nullptr) {
    std::vector<fixtures::Packet> packets;
    std::string error;
    if (!fixtures::SplitSpool(spool, packets, error)) {
      return ::testing::AssertionFailure() << "the spool does not split: " << error;
    }
    for (std::size_t i = 0; i < packets.size(); ++i) {
      const fixtures::Packet& p = packets[i];
      auto it = payload_names.find(std::string(p.payload.begin(), p.payload.end()));
      if (p.main_type != 9 || p.minor_type != 99 || p.method != 10 || p.from_system != 1 ||
          p.to_system != 0 || p.destinations != all_nodes || it == payload_names.end()) {
        return ::testing::AssertionFailure() << "packet " << i << " is not one of our updates";
      }
      if (names != nullptr) names->push_back(it->second);
    }
    return ::testing::AssertionSuccess();
  }

  std::vector<std::uint8_t> Spool() const { return tree.ReadBytes("NET/P99.NET"); }

  std::size_t Packets() {
    std::vector<std::string> names;
    EXPECT_TRUE(WellFormed(Spool(), &names));
    return names.size();
  }

  bool WorkFilesLeft() const { return tree.Exists("NET/NET.TMP") || tree.Exists("NET/NET2.TMP"); }

  // How long one /U takes here, for timing signals into the middle of a run: from its start,
  // or from its first words for signals timed from them (under the sanitizers the start before
  // those words is a large part of the run, and a moment measured from the start would often
  // come after the end).
  double UpdateSeconds(bool from_first_words = false) {
    auto start = Clock::now();
    Child c = Start(tree.root(), {"/U"});
    if (from_first_words) {
      FirstWords(c);
      start = Clock::now();
    }
    Ended e = Finish(c);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(Packets(), kUpdatePackets);
    tree.Remove("NET/P99.NET");
    return seconds;
  }

  fixtures::BbsTree tree;
  settings::SettingsInForce s;
  std::vector<std::uint16_t> all_nodes;
  std::map<std::string, std::string> payload_names;  // payload bytes -> file name
};

TEST_F(HostConditions, TerminationSignalsAtRandomMomentsEndTheRunBetweenWholePackets) {
  const double seconds = std::min(UpdateSeconds(true), UpdateSeconds(true));
  std::mt19937 random(20261222);
  std::uniform_real_distribution<double> moment(0.05 * seconds, 0.7 * seconds);
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
    int hits = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
      const double delay = moment(random);
      SCOPED_TRACE(std::string(::strsignal(sig)) + " after " + std::to_string(delay) + " s");
      tree.Remove("NET/P99.NET");
      Child c = Start(tree.root(), {"/U"});
      // Timed from its first words: before them the program has not begun (loading, start-up).
      Drain drain(c, FirstWords(c));
      std::this_thread::sleep_for(std::chrono::duration<double>(delay));
      ::kill(c.pid, sig);
      Ended e = drain.Join();
      ASSERT_FALSE(e.by_signal) << "died of the signal instead of ending at a boundary";
      std::vector<std::string> names;
      EXPECT_TRUE(WellFormed(Spool(), &names));
      // Every packet the run reported sent is there, and nothing it did not report.
      EXPECT_EQ(names.size(), Count(e.output, "\nSent "));
      EXPECT_FALSE(WorkFilesLeft());
      if (e.code == 1 && names.size() == kUpdatePackets) continue;  // the run was done first
      ++hits;
      EXPECT_EQ(e.code, 2);
      EXPECT_NE(e.output.find("\r\nInterrupted\r\n"), std::string::npos);
    }
    EXPECT_GE(hits, 3) << ::strsignal(sig) << ": most signals should come while the run sends";
  }
}

TEST_F(HostConditions, AfterSigkillTheNextRunNeverAppendsBehindATornTail) {
  const double seconds = UpdateSeconds();
  std::mt19937 random(9);
  std::uniform_real_distribution<double> moment(0.05 * seconds, 0.95 * seconds);
  // SIGKILL at random moments, then one torn for certain: a cut inside a packet's list.
  for (int attempt = 0; attempt <= 8; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    tree.Remove("NET/P99.NET");
    Child c = Start(tree.root(), {"/U"});
    Drain drain(c);
    if (attempt < 8) {
      std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
      ::kill(c.pid, SIGKILL);
      drain.Join();
    } else {
      drain.Join();
      std::vector<std::uint8_t> cut = Spool();
      cut.resize(cut.size() - 3000);
      tree.WriteBytes("NET/P99.NET", cut);
    }
    const std::vector<std::uint8_t> left = Spool();
    std::vector<fixtures::Packet> packets;
    std::string why;
    const bool whole = fixtures::SplitSpool(left, packets, why);
    // Where the torn packet begins, by the tests' own walk.
    std::size_t boundary = 0;
    for (const fixtures::Packet& p : packets) boundary += fixtures::EncodePacket(p).size();
    if (!whole) {
      packets.clear();
      boundary = 0;
      const auto u16 = [&left](std::size_t at) -> std::size_t {
        return static_cast<std::size_t>(left[at] | left[at + 1] << 8);
      };
      for (std::size_t at = 0; at + 24 <= left.size();) {
        const std::size_t size = 24 + 2 * u16(at + 12) + u16(at + 18);
        if (at + size > left.size()) break;
        at += size;
        boundary = at;
      }
    }

    Child next = Start(tree.root(), {"/W", "/N"});
    Ended e = Finish(next);
    // A refused send is a failed item of the run.
    EXPECT_EQ(e.code, whole ? 1 : 2);
    if (whole) {
      std::vector<std::string> names;
      EXPECT_TRUE(WellFormed(Spool(), &names));
      ASSERT_FALSE(names.empty());
      ASSERT_GE(names.size(), 2u);
      EXPECT_EQ(names[names.size() - 2], "WWIVNEWS.NET");
      EXPECT_EQ(names.back(), "NETWORKS.LST");
      EXPECT_EQ(names.size(), packets.size() + 2);
    } else {
      EXPECT_EQ(Spool(), left) << "appended behind a torn tail";
      EXPECT_NE(e.output.find("!! ERROR:  P99.NET ends inside a packet at offset " +
                              std::to_string(boundary) + ": nothing was sent !!"),
                std::string::npos)
          << e.output;
      EXPECT_EQ(e.output.find("@1, "), std::string::npos) << "no progress for nothing";
      EXPECT_EQ(Count(e.output, "offers to cut the torn end off into P99.BAD"), 1u) << e.output;
    }
  }
}

TEST_F(HostConditions, AFileSizeLimitFailsThePacketThatMeetsItAndTheRunGoesOn) {
  // The limit falls inside the update: every packet before it whole, then every one refused.
  const std::uint64_t packet_size = 24 + 2 * kNodes + 200;
  const std::uint64_t limit = packet_size * 10 + packet_size / 2;
  Child c = Start(tree.root(), {"/U", "/W"}, {limit});
  Ended e = Finish(c);
  EXPECT_FALSE(e.by_signal) << "killed by signal " << e.code;
  EXPECT_EQ(e.code, 2) << "the packet that met the limit failed";
  std::vector<std::string> names;
  EXPECT_TRUE(WellFormed(Spool(), &names));
  EXPECT_GE(names.size(), 9u);
  EXPECT_LT(names.size(), kUpdatePackets);
  EXPECT_LE(Spool().size(), limit);
  EXPECT_EQ(names.size(), Count(e.output, "\nSent "));
  EXPECT_NE(e.output.find("File too large"), std::string::npos);
  // The last switch still ran, and said why its packet did not go out.
  EXPECT_NE(e.output.rfind("WWIVNEWS.NET"), std::string::npos);
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(HostConditions, AClosedOutputPipeDoesNotStopTheSends) {
  Child c = Start(tree.root(), {"/U"});
  Ended e = Finish(c, 10);
  EXPECT_FALSE(e.by_signal) << "killed by signal " << e.code;
  EXPECT_EQ(e.code, 1);
  EXPECT_EQ(Packets(), kUpdatePackets);
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(HostConditions, ATerminationSignalEndsARunWhoseOutputNobodyReads) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(::strsignal(sig));
    tree.Remove("NET/P99.NET");
    Child c = Start(tree.root(), {"/U"});
    // Nothing is read: once the pipe is full, the run waits in a write to it.
    int queued = 0, before = -1;
    for (int i = 0; i < 200 && (queued == 0 || queued != before); ++i) {
      before = queued;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      ::ioctl(c.output, FIONREAD, &queued);
    }
    ASSERT_GT(queued, 0) << "the run wrote nothing";
    ::kill(c.pid, sig);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 200 && ended == 0; ++i) {
      ended = ::waitpid(c.pid, &status, WNOHANG);
      if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (ended == 0) {
      ::kill(c.pid, SIGKILL);
      ::waitpid(c.pid, &status, 0);
    }
    ::close(c.output);
    ASSERT_NE(ended, 0) << "still waiting for its reader 5 s after the signal";
    ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_TRUE(WellFormed(Spool()));
    EXPECT_LT(Packets(), kUpdatePackets);
    EXPECT_FALSE(WorkFilesLeft());
  }
}

// Another program of the session may have left the shared standard output non-blocking: a
// full pipe then refuses a write instead of waiting, and the text must wait all the same.
TEST_F(HostConditions, ANonBlockingOutputLosesNoText) {
  ChildOptions options;
  options.nonblocking_output = true;
  Child c = Start(tree.root(), {"/U"}, options);
  // Read late, so the pipe is full while the run writes.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Ended e = Finish(c);
  EXPECT_FALSE(e.by_signal);
  EXPECT_EQ(e.code, 1);
  EXPECT_EQ(Packets(), kUpdatePackets);
  EXPECT_EQ(Count(e.output, "\nSent "), kUpdatePackets);
  EXPECT_NE(e.output.find("\nSent 'CONNECT.NET' to 65000 Systems\n"), std::string::npos);

  // The same for a listing of the spool, which is the whole point of its run.
  Child listing = Start(tree.root(), {"--inspect", "--json"}, options);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  e = Finish(listing);
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(Count(e.output, "\n"), kUpdatePackets + 1);
  EXPECT_NE(e.output.find(platform::Format("{\"summary\":true,\"packets\":%zu,", kUpdatePackets)),
            std::string::npos);
}

// `nohup korvex /U` starts with hang-ups ignored, a script's background job with interrupts
// ignored: that signal is not meant for the run, which goes on to its end; the others still
// end it.
TEST_F(HostConditions, ASignalTheRunWasStartedWithIgnoredStaysIgnored) {
  for (int sig : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(::strsignal(sig));
    tree.Remove("NET/P99.NET");
    ChildOptions options;
    options.ignored = {sig};
    Child c = Start(tree.root(), {"/U"}, options);
    // Nothing more is read until the signals are sent: the run waits on its full pipe, well
    // before its end.
    FirstWords(c);
    for (int i = 0; i < 3; ++i) {
      ::kill(c.pid, sig);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Ended e = Finish(c);
    EXPECT_FALSE(e.by_signal) << "died of signal " << e.code;
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.output.find("Interrupted"), std::string::npos);
    EXPECT_EQ(Packets(), kUpdatePackets);
    EXPECT_FALSE(WorkFilesLeft());
  }
  // A termination it was not started ignoring still ends it at the next item.
  tree.Remove("NET/P99.NET");
  ChildOptions options;
  options.ignored = {SIGHUP};
  Child c = Start(tree.root(), {"/U"}, options);
  FirstWords(c);
  ::kill(c.pid, SIGTERM);
  Ended e = Finish(c);
  EXPECT_EQ(e.code, 2);
  EXPECT_NE(e.output.find("\r\nInterrupted\r\n"), std::string::npos);
  EXPECT_LT(Packets(), kUpdatePackets);
}

TEST_F(HostConditions, ConcurrentUpdatesSpoolEveryPacketOfEveryRun) {
  for (int runs : {2, 4}) {
    SCOPED_TRACE(std::to_string(runs) + " runs");
    tree.Remove("NET/P99.NET");
    std::vector<Child> children;
    for (int i = 0; i < runs; ++i) children.push_back(Start(tree.root(), {"/U"}));
    std::vector<std::unique_ptr<Drain>> drains;
    for (Child& c : children) drains.push_back(std::make_unique<Drain>(c));
    for (auto& d : drains) EXPECT_EQ(d->Join().code, 1);
    EXPECT_EQ(Packets(), kUpdatePackets * static_cast<std::size_t>(runs));
  }
}

TEST_F(HostConditions, ARollbackTakesBackOnlyItsOwnBytesWhileAnotherRunAppends) {
  // One run meets a file-size limit, rolling back every packet past it, while another appends
  // freely: the second run's packets all stay.
  const std::uint64_t packet_size = 24 + 2 * kNodes + 200;
  Child limited = Start(tree.root(), {"/U", "/U"}, {packet_size * 30});
  Child free_run = Start(tree.root(), {"/U", "/U"});
  Drain a(limited), b(free_run);
  Ended ea = a.Join(), eb = b.Join();
  EXPECT_FALSE(ea.by_signal);
  EXPECT_NE(ea.output.find("File too large"), std::string::npos);
  EXPECT_EQ(Count(eb.output, "\nSent "), 2 * kUpdatePackets);
  std::vector<std::string> names;
  EXPECT_TRUE(WellFormed(Spool(), &names));
  EXPECT_EQ(names.size(), Count(ea.output, "\nSent ") + Count(eb.output, "\nSent "));
}

TEST_F(HostConditions, ALineAddedWhileTheTransmissionRunsIsNeverLost) {
  // Another run adds systems to group 1 while this one transmits its pending update, over and
  // over; every added line is either in a packet that went out or still pending.
  const std::string pending = "NET/BBSLIST.513";
  constexpr int kLines = 300;
  pid_t adder = ::fork();
  if (adder == 0) {
    for (int i = 0; i < kLines; ++i) {
      std::string error;
      if (!nodelist::AppendPendingUpdate("NET\\", 1, platform::Format("@%d added\n", 20000 + i),
                                         error)) {
        ::_exit(1);
      }
      ::usleep(2000);  // spread over many transmissions
    }
    ::_exit(0);
  }
  platform::BufferPort status;
  class NoQuestions : public commands::UserPort {
    bool AskYesNo(const commands::YesNoQuestion&) override { return true; }
    void EditFile(const std::string&, int, int) override {}
    void ReopenMainWindows() override {}
  } user;
  int status_code = 0;
  for (int round = 0; round < 200; ++round) {
    status.text.clear();
    nodelist::TransmitPendingUpdates({status, user, s}, false);
    if (::waitpid(adder, &status_code, WNOHANG) == adder) {
      adder = -1;
      break;
    }
  }
  if (adder > 0) ::waitpid(adder, &status_code, 0);
  ASSERT_TRUE(WIFEXITED(status_code) && WEXITSTATUS(status_code) == 0);

  std::string seen = tree.ReadFile(pending);
  std::vector<fixtures::Packet> packets;
  std::string error;
  ASSERT_TRUE(fixtures::SplitSpool(Spool(), packets, error)) << error;
  std::size_t pending_packets = 0;
  for (const fixtures::Packet& p : packets) {
    const packet::OpenedUpdate opened = packet::OpenUpdatePayload(s.passwords, p.method, p.payload);
    ASSERT_TRUE(opened.opens) << opened.problem;
    if (opened.file_name != "BBSLIST.513") continue;
    ++pending_packets;
    seen.append(opened.data.begin(), opened.data.end());
  }
  EXPECT_GT(pending_packets, 1u) << "the adds never met a transmission";
  for (int i = 0; i < kLines; ++i) {
    const std::string line = platform::Format("@%d added\r\n", 20000 + i);
    EXPECT_EQ(Count(seen, line), 1u) << line;
  }
}

TEST_F(HostConditions, AMenuSendAmidBatchSendsSendsItsOwnFile) {
  // The menu's send (driven here, in this process) of WWIVNEWS.NET, over and over, while batch
  // runs send NETWORKS.LST into the same tree: each packet carries the file its run encrypted.
  std::vector<Child> children;
  for (int i = 0; i < 2; ++i) {
    children.push_back(Start(tree.root(), {"/N", "/N", "/N", "/N", "/N", "/N", "/N", "/N"}));
  }
  std::vector<std::unique_ptr<Drain>> drains;
  for (Child& c : children) drains.push_back(std::make_unique<Drain>(c));
  platform::BufferPort status;
  std::size_t menu_sent = 0;
  for (int i = 0; i < 12; ++i) {
    if (commands::SendFileToNet(status, s, "WWIVNEWS.NET")) ++menu_sent;
  }
  std::size_t batch_sent = 0;
  for (auto& d : drains) batch_sent += Count(d->Join().output, "\nSent ");
  EXPECT_EQ(menu_sent, 12u) << status.text;
  EXPECT_EQ(batch_sent, 16u);
  std::vector<std::string> names;
  ASSERT_TRUE(WellFormed(Spool(), &names));
  EXPECT_EQ(std::count(names.begin(), names.end(), "WWIVNEWS.NET"), 12);
  EXPECT_EQ(std::count(names.begin(), names.end(), "NETWORKS.LST"), 16);
}

// The network software, or anything else, holding the spool's lock: the run waits for it. A
// moment's hold is waited for without a word; a longer one is said, once, and a termination
// signal still ends the wait with nothing appended.
TEST_F(HostConditions, ASpoolLockHeldElsewhereIsWaitedForAndALongWaitIsSaid) {
  const std::string waiting = "\nWaiting for NET\\P99.NET: another program holds its lock...";
  tree.WriteFile("NET/P99.NET", "");
  const fs::path spool = tree.root() / "NET" / "P99.NET";
  struct Case {
    const char* name;
    int hold_ms;  // released after this long; 0: once the wait is said
    int signal;   // sent once the wait is said, instead of a release
  } cases[] = {
      {"a moment", 150, 0},
      {"until said", 0, 0},
      {"ended by SIGTERM", 0, SIGTERM},
      {"ended by SIGHUP", 0, SIGHUP},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    tree.WriteFile("NET/P99.NET", "");
    const int holder = ::open(spool.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    Child c = Start(tree.root(), {"/W"});
    std::string first;
    if (k.hold_ms > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(k.hold_ms));
    } else {
      ASSERT_TRUE(ReadUntil(c, waiting, first, std::chrono::seconds(20))) << first;
      EXPECT_TRUE(Spool().empty()) << "nothing is appended while the lock is held elsewhere";
    }
    if (k.signal != 0) {
      ::kill(c.pid, k.signal);
    } else {
      ::close(holder);
    }
    Ended e = Finish(c);
    e.output.insert(0, first);
    if (k.signal != 0) ::close(holder);
    EXPECT_FALSE(e.by_signal) << "killed by signal " << e.code;
    EXPECT_EQ(Count(e.output, waiting), k.hold_ms > 0 ? 0u : 1u) << e.output;
    if (k.signal != 0) {
      EXPECT_EQ(e.code, 2) << e.output;
      EXPECT_TRUE(Spool().empty());
      EXPECT_NE(e.output.find("Couldn't append to NET\\P99.NET: the run was stopped while it "
                              "waited for the file's lock - nothing was sent"),
                std::string::npos)
          << e.output;
    } else {
      EXPECT_EQ(e.code, 1) << e.output;
      EXPECT_EQ(Packets(), 1u);
    }
    EXPECT_FALSE(WorkFilesLeft());
  }
}

// The notice of a long wait may itself wait, on an output nobody reads: a termination signal
// then ends the notice's write and the wait for the lock alike, though the lock stays held.
TEST_F(HostConditions, ATerminationSignalDuringALockWaitsNoticeEndsTheWait) {
  tree.WriteFile("NET/P99.NET", "");
  const fs::path spool = tree.root() / "NET" / "P99.NET";
  const int holder = ::open(spool.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  Child c = Start(tree.root(), {"/W"});
  // What comes before the wait is read; then the pipe is filled, well before the notice.
  std::string before;
  char buf[4096];
  for (pollfd p{c.output, POLLIN, 0}; ::poll(&p, 1, 300) > 0; p.revents = 0) {
    const ssize_t n = ::read(c.output, buf, sizeof buf);
    if (n <= 0) break;
    before.append(buf, static_cast<std::size_t>(n));
  }
  const int filler =
      ::open(platform::Format("/proc/self/fd/%d", c.output).c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(filler, 0);
  FillPipe(filler);
  ::close(filler);
  // The quiet second of the wait is over: the notice's write waits for room.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(c.pid, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 200 && ended == 0; ++i) {
    ended = ::waitpid(c.pid, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ::close(holder);
  Ended late;
  if (ended == 0) late = Finish(c);
  ::close(c.output);
  ASSERT_NE(ended, 0) << "still waiting for the lock 5 s after the signal: " << before
                      << late.output.substr(
                             std::min(late.output.find_first_not_of('#'), late.output.size()));
  ASSERT_TRUE(WIFEXITED(status)) << "died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_TRUE(Spool().empty());
  EXPECT_FALSE(WorkFilesLeft());
}

// A run started with SIGTERM blocked by the mask it inherits never acts on it: a SIGTERM that
// stays pending while it waits for the spool's lock leaves the wait going, and the file is
// sent once the lock is free.
TEST_F(HostConditions, ASignalTheRunWasStartedWithBlockedDoesNotEndALockWait) {
  const std::string waiting = "\nWaiting for NET\\P99.NET: another program holds its lock...";
  tree.WriteFile("NET/P99.NET", "");
  const fs::path spool = tree.root() / "NET" / "P99.NET";
  const int holder = ::open(spool.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  ChildOptions options;
  options.blocked = {SIGTERM};
  Child c = Start(tree.root(), {"/W"}, options);
  // Sent in the quiet first second of the wait, or before it: it stays pending all the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(c.pid, SIGTERM);
  std::string first;
  const bool said = ReadUntil(c, waiting, first, std::chrono::seconds(10));
  ::close(holder);
  Ended e = Finish(c);
  e.output.insert(0, first);
  ASSERT_TRUE(said) << e.output;
  EXPECT_FALSE(e.by_signal) << "died of signal " << e.code;
  EXPECT_EQ(e.code, 1) << e.output;
  EXPECT_EQ(e.output.find("stopped while it waited"), std::string::npos) << e.output;
  EXPECT_EQ(Packets(), 1u);
  EXPECT_FALSE(WorkFilesLeft());
}

// A termination signal while the output waits for a slow reader (a pager, a pipe read a little
// late): the text being written still goes out, so that no file's line and no line saying a
// file was sent is lost; the run then ends as interrupted.
TEST_F(HostConditions, ATerminationSignalDuringASlowReadersWaitLosesNoLine) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(sig));
    tree.Remove("NET/P99.NET");
    ChildOptions options;
    options.output_full = true;
    Child c = Start(tree.root(), {"/U"}, options);
    // Time for the run to reach its first write, which waits for room in the pipe.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(c.pid, sig);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Ended e = Finish(c);
    ASSERT_FALSE(e.by_signal) << "killed by signal " << e.code;
    EXPECT_EQ(e.code, 2);
    const std::string output = e.output.substr(e.output.find_first_not_of('#'));
    EXPECT_NE(output.find("\r\nInterrupted\r\n"), std::string::npos);
    std::vector<std::string> names;
    ASSERT_TRUE(WellFormed(Spool(), &names));
    ASSERT_GE(names.size(), 1u);
    EXPECT_EQ(Count(output, "\nSending "), names.size()) << output.substr(0, 200);
    EXPECT_EQ(Count(output, "\nSent "), names.size()) << "every packet appended is said";
    // Each file's line lists every node before its "Sent" line.
    EXPECT_EQ(Count(output, platform::Format("@%d.\nSent ", kNodes)), names.size());
    EXPECT_FALSE(WorkFilesLeft());
  }
}

}  // namespace
