// Times korvex on generated networks against `cat` copying the same bytes into a new file, in
// interleaved rounds (korvex, then cat, case after case), and prints the medians side by side:
//   - the complete update (`korvex /U`) on 65535 nodes x 200 groups, the same tree with every
//     name in lower case, and 1000 nodes x 200 groups;
//   - beside each, two floors timed in this process: the same packets appended with one open,
//     write and close each, and with the system calls korvex makes for a packet and no other
//     work (what is left above them is korvex's own);
//   - the peak memory of `/U` beside that of `korvex /?`;
//   - in a pseudo-terminal of 80x25: start to the menu, the exit from the bar, and the menu's
//     Complete Net Update on the big network (402 files: the group lists).
// Every process is waited for with a blocking wait4, so no time is rounded to a polling step.
// Usage: bench_update [runs] [korvex-binary]      bench_update --tree DIR [nodes] [groups]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "packet/node_record.h"
#include "packet/spool_inspect.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "settings/records.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool Write(const fs::path& p, std::span<const std::uint8_t> bytes) {
  std::string error;
  if (platform::WriteWholeFile(p.string(), bytes, error)) return true;
  std::fprintf(stderr, "bench_update: %s\n", error.c_str());
  return false;
}

bool WriteText(const fs::path& p, const std::string& text) {
  std::string error;
  if (platform::WriteText(p.string(), text, error)) return true;
  std::fprintf(stderr, "bench_update: %s\n", error.c_str());
  return false;
}

// A network of `nodes` nodes in `groups` listed groups, node lists of about 2 KB each.
bool MakeNetwork(const fs::path& root, int nodes, int groups) {
  fs::create_directories(root / "NET");
  settings::NetSettings net;
  net.node_number = 1;
  net.sysop_name = "Bench Sysop";
  net.network_name = "BENCHNET";
  net.network_dir = "NET\\";
  net.editor_command = "/bin/true";
  settings::MethodPasswords passwords;
  settings::SetPassword(passwords, 1, "bench-update-password");
  if (!Write(root / "KORVEX.DAT", settings::EncodeNetSettings(net)) ||
      !Write(root / "KORVEX.CFG", settings::EncodeMethodPasswords(passwords)) ||
      !WriteText(root / "KORVEX.INI", "SWINFG=15\nSWINBG=1\n")) {
    return false;
  }
  // What the menu reads besides: the host's configuration and its list of networks.
  settings::HostConfig host;
  host.data_dir = "DATA\\";
  host.gfiles_dir = "GFILES\\";
  host.sysop_name = net.sysop_name;
  settings::NetworkRecord record;
  record.name = net.network_name;
  record.directory = net.network_dir;
  record.node_number = net.node_number;
  fs::create_directories(root / "DATA");
  fs::create_directories(root / "GFILES");
  if (!Write(root / "CONFIG.DAT", settings::EncodeHostConfig(host)) ||
      !Write(root / "DATA" / "NETWORKS.DAT", settings::EncodeNetworkRecord(record))) {
    return false;
  }

  std::vector<std::uint8_t> directory;
  directory.reserve(static_cast<std::size_t>(nodes) * packet::kNodeRecordSize);
  for (int n = 1; n <= nodes; ++n) {
    packet::NodeRecord r;
    r.node_number = static_cast<std::uint16_t>(n);
    r.phone = "555-555-5555";
    r.name = "Bench system " + std::to_string(n);
    r.group = static_cast<std::uint8_t>(1 + n % groups);
    r.speed = 14400;
    auto b = packet::EncodeNodeRecord(r);
    directory.insert(directory.end(), b.begin(), b.end());
  }
  if (!Write(root / "NET" / "BBSDATA.NET", directory)) return false;

  std::string group_list = "BENCHNET group list\n:Areas\n";
  for (int g = 1; g <= groups; ++g) group_list += std::to_string(g) + " Region\n";
  if (!WriteText(root / "NET" / "BBSLIST.0", group_list)) return false;
  for (int g = 0; g <= groups; ++g) {
    std::string list, connect;
    for (int i = 0; list.size() < 2000; ++i) {
      int node = g * 300 + i + 1;
      char line[100];
      std::snprintf(line, sizeof line,
                    "@%-5d     *555-555-%04d #14400 <|>!$/?+=\\_~ [%-6d] \"Bench system %d\"\n",
                    node, node % 10000, node, node);
      list += line;
    }
    for (int i = 0; connect.size() < 2000; ++i) {
      char line[48];
      std::snprintf(line, sizeof line, "@%d =1,2,3,4,5,6,7,8,9,10\n", g * 300 + i + 1);
      connect += line;
    }
    if (g > 0 && !WriteText(root / "NET" / ("BBSLIST." + std::to_string(g)), list)) return false;
    if (!WriteText(root / "NET" / ("CONNECT." + std::to_string(g)), connect)) return false;
  }
  return WriteText(root / "NET" / "BBSLIST.NET", "All lists are sent per group.\n") &&
         WriteText(root / "NET" / "CONNECT.NET", "@1 =2,3,4\n");
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every name under `root` in lower case, as DOS trees copied to Linux often are.
void LowerCaseNames(const fs::path& root) {
  std::vector<fs::path> paths;
  for (const auto& e : fs::recursive_directory_iterator(root)) paths.push_back(e.path());
  // Deepest first, so a directory is renamed after what it holds.
  std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
    return a.string().size() > b.string().size();
  });
  for (const fs::path& p : paths) {
    fs::path to = p.parent_path() / Lower(p.filename().string());
    if (to != p) fs::rename(p, to);
  }
}

double SecondsSince(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Run {
  double seconds = 0;
  long max_rss_kb = 0;
  int status = 0;
};

// Runs argv in `dir` with stdin from /dev/null and stdout to `out` (a file, created anew), and
// waits for it with wait4.
Run Spawn(const fs::path& dir, const std::vector<std::string>& args, const std::string& out) {
  Run r;
  auto start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    int in = ::open("/dev/null", O_RDONLY);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  struct rusage ru {};
  int status = 0;
  while (::wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  r.seconds = SecondsSince(start);
  r.max_rss_kb = ru.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (r.status != 0 && r.status != 1)
    std::fprintf(stderr, "bench_update: %s ended with %d\n", args[0].c_str(), r.status);
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One case's times, a round at a time: korvex, cat, and the two floors.
struct Samples {
  std::vector<double> korvex, cat;
  std::vector<double> bare;   // one open, write and close per packet
  std::vector<double> calls;  // korvex's system calls per packet, no other work
  std::uintmax_t bytes = 0;
  long rss_kb = 0;       // the most `/U` took
  long help_rss_kb = 0;  // the most `korvex /?` took, spawned just before it
};

// The median of a[i] / b[i]: each round's ratio, so a stretch of a busy machine weighs on both
// sides of it alike.
double MedianRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return Median(r);
}

// The packets of a spool korvex wrote, header, list and payload apart.
struct SpoolPackets {
  platform::Bytes bytes;
  std::vector<packet::SpoolPacketAt> at;
};

bool ReadPackets(const fs::path& spool, SpoolPackets& out) {
  std::string error;
  if (!platform::ReadWholeFile(spool.string(), out.bytes, error)) {
    std::fprintf(stderr, "bench_update: %s\n", error.c_str());
    return false;
  }
  out.at.clear();
  packet::SpoolWalkEnd end;
  const bool walked = packet::WalkSpool(
      out.bytes.size(), packet::BytesReader(out.bytes),
      [&](const packet::SpoolPacketAt& p) {
        out.at.push_back(p);
        return true;
      },
      end, error);
  return walked && end.fault == packet::SpoolFault::none;
}

// The packets appended to `to` with one open, write and close each.
double BareFloor(const SpoolPackets& s, const fs::path& to) {
  const auto start = Clock::now();
  for (const packet::SpoolPacketAt& p : s.at) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, s.bytes.data() + p.offset, p.end() - p.offset) < 0) {
      std::perror("bench_update: floor");
    }
    if (fd >= 0) ::close(fd);
  }
  return SecondsSince(start);
}

// The system calls korvex makes for each packet of a complete update, with nothing computed:
// the open, fstat, read and close of a node list; the look at the spool; the open, lock,
// fstat, writev of header, list and payload, fstat and close of the append; the file's line
// with its progress list and the "Sent" line on stdout (/dev/null, as korvex's); and a line
// in a log kept open.
double CallsFloor(const SpoolPackets& s, const fs::path& net_dir, const fs::path& to) {
  const std::string progress(513 * 1024, '.');  // "@65535, " a node at the most
  const std::string line(90, ' ');               // as long as a log line
  std::vector<std::uint8_t> file(64 * 1024);
  const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const fs::path log_path = net_dir / "FLOOR.LOG";
  // The node lists as the tree spells them.
  std::vector<fs::path> lists;
  for (const auto& e : fs::directory_iterator(net_dir)) {
    const std::string name = Lower(e.path().filename().string());
    if (name.starts_with("bbslist.") || name.starts_with("connect.")) lists.push_back(e.path());
  }
  if (lists.empty()) lists.push_back(net_dir / "BBSLIST.0");
  const auto start = Clock::now();
  const int log = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  std::size_t n = 0;
  for (const packet::SpoolPacketAt& p : s.at) {
    const fs::path& list = lists[n++ % lists.size()];
    struct stat st {};
    const int in = ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
    if (in >= 0) {
      ::fstat(in, &st);
      if (::read(in, file.data(), file.size()) < 0) std::perror("bench_update: floor read");
      ::close(in);
    }
    ::stat(to.c_str(), &st);
    const std::size_t listed = std::min(progress.size(), std::size_t{8} * p.header.list_len);
    const struct iovec said[2] = {{const_cast<char*>(line.data()), 40},
                                  {const_cast<char*>(progress.data()), listed}};
    if (::writev(out, said, 2) < 0) std::perror("bench_update: floor console");
    const int fd = ::open(to.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX | LOCK_NB);
      ::fstat(fd, &st);
      auto* base = const_cast<std::uint8_t*>(s.bytes.data());
      const struct iovec pieces[3] = {
          {base + p.offset, packet::kPacketHeaderSize},
          {base + p.list_offset(), p.payload_offset() - p.list_offset()},
          {base + p.payload_offset(), p.end() - p.payload_offset()}};
      if (::writev(fd, pieces, 3) < 0) std::perror("bench_update: floor append");
      ::fstat(fd, &st);
      ::close(fd);
    }
    if (::write(out, line.data(), 30) < 0 || ::write(log, line.data(), line.size()) < 0) {
      std::perror("bench_update: floor lines");
    }
  }
  ::close(log);
  const double seconds = SecondsSince(start);
  ::close(out);
  fs::remove(log_path);
  return seconds;
}

// One round: `korvex /U`, cat copying what it appended, and the two floors appending the same
// packets.
void Round(const fs::path& root, const std::string& korvex, Samples& s) {
  fs::path net_dir = fs::exists(root / "NET") ? root / "NET" : root / "net";
  for (const auto& e : fs::directory_iterator(net_dir)) {
    if (Lower(e.path().filename().string()) == "p99.net") fs::remove(e.path());
  }
  // What the program takes to show its help, from this process as it is now: a child's peak
  // memory counts what its parent holds when it forks.
  s.help_rss_kb = std::max(s.help_rss_kb, Spawn(root, {korvex, "/?"}, "/dev/null").max_rss_kb);
  Run r = Spawn(root, {korvex, "/U"}, "/dev/null");
  s.korvex.push_back(r.seconds);
  s.rss_kb = std::max(s.rss_kb, r.max_rss_kb);
  fs::path spool = net_dir / "P99.NET";
  s.bytes = fs::file_size(spool);
  s.cat.push_back(Spawn(root, {"cat", spool.string()}, (root / "COPY.BIN").string()).seconds);
  fs::remove(root / "COPY.BIN");
  // Read anew each round and dropped before the next spawn, which would copy it.
  SpoolPackets packets;
  if (!ReadPackets(spool, packets)) return;
  const fs::path floor = net_dir / "FLOOR.NET";
  s.bare.push_back(BareFloor(packets, floor));
  fs::remove(floor);
  s.calls.push_back(CallsFloor(packets, net_dir, floor));
  fs::remove(floor);
}

// korvex in a pseudo-terminal of 80x25.
class PtyRun {
 public:
  PtyRun(const fs::path& dir, const std::string& korvex) {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    start_ = Clock::now();
    pid_ = ::forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LANG", "C.UTF-8", 1);
      ::unsetenv("LC_ALL");
      ::unsetenv("LC_CTYPE");
      ::execl(korvex.c_str(), korvex.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return pid_ > 0; }

  // Reads until the terminal has been quiet for `quiet_ms`; the time of the last byte, in
  // seconds since `from`.
  double UntilQuiet(Clock::time_point from, int quiet_ms) {
    Clock::time_point last = from;
    for (;;) {
      struct pollfd p {
        fd_, POLLIN, 0
      };
      int n = ::poll(&p, 1, quiet_ms);
      if (n <= 0 || !ReadSome()) break;
      last = Clock::now();
    }
    return std::chrono::duration<double>(last - from).count();
  }
  // The same, once `done` holds: quiet stretches before it do not end the wait.
  template <typename Done>
  double UntilQuietAfter(Clock::time_point from, int quiet_ms, Done done) {
    Clock::time_point last = from;
    for (;;) {
      struct pollfd p {
        fd_, POLLIN, 0
      };
      int n = ::poll(&p, 1, 20);
      if (n > 0) {
        if (!ReadSome()) break;
        last = Clock::now();
        continue;
      }
      if (Clock::now() - last >= std::chrono::milliseconds(quiet_ms) && done()) break;
      if (Clock::now() - from > std::chrono::seconds(60)) break;
    }
    return std::chrono::duration<double>(last - from).count();
  }
  double SinceStart(int quiet_ms) { return UntilQuiet(start_, quiet_ms); }

  void Type(const std::string& keys) {
    if (::write(fd_, keys.data(), keys.size()) < 0) std::perror("bench_update: write");
  }
  // Seconds from now until the program has ended (blocking wait), draining its output.
  double UntilExit() {
    auto from = Clock::now();
    int status = 0;
    for (;;) {
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) break;
      struct pollfd p {
        fd_, POLLIN, 0
      };
      if (::poll(&p, 1, 1000) > 0 && ReadSome()) continue;
      // Nothing more to read: the rest is the wait itself.
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    reaped_ = true;
    return SecondsSince(from);
  }
  const std::string& text() const { return text_; }
  std::size_t reads() const { return reads_; }
  std::size_t Count(const std::string& what) const {
    std::size_t n = 0;
    for (std::size_t at = text_.find(what); at != std::string::npos; at = text_.find(what, at + 1))
      ++n;
    return n;
  }

 private:
  // One read of what the program drew; false at its end.
  bool ReadSome() {
    char buf[65536];
    const ssize_t got = ::read(fd_, buf, sizeof buf);
    if (got <= 0) return false;
    text_.append(buf, static_cast<std::size_t>(got));
    ++reads_;
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  Clock::time_point start_;
  std::string text_;
  std::size_t reads_ = 0;
};

constexpr int kQuietMs = 400;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--tree") {
    int nodes = argc > 3 ? std::atoi(argv[3]) : 65535;
    int groups = argc > 4 ? std::atoi(argv[4]) : 200;
    return MakeNetwork(argv[2], nodes, groups) ? 0 : 1;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each case as soon as it is measured
  int runs = argc > 1 ? std::atoi(argv[1]) : 7;
  if (runs < 1) runs = 1;
  fs::path korvex_path =
      argc > 2 ? fs::path(argv[2]) : fs::read_symlink("/proc/self/exe").parent_path() / "korvex";
  korvex_path = fs::absolute(korvex_path);
  if (!fs::exists(korvex_path)) {
    std::fprintf(stderr, "bench_update: no korvex binary at %s\n", korvex_path.c_str());
    return 1;
  }
  const std::string korvex = korvex_path.string();

  std::string templ = (fs::temp_directory_path() / "korvex-bench-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) {
    std::perror("bench_update: mkdtemp");
    return 1;
  }
  const fs::path root = templ;
  const fs::path big = root / "big", lower = root / "lower", small = root / "small";
  if (!MakeNetwork(big, 65535, 200) || !MakeNetwork(lower, 65535, 200) ||
      !MakeNetwork(small, 1000, 200)) {
    fs::remove_all(root);
    return 1;
  }
  LowerCaseNames(lower);

  std::printf(
      "%d interleaved rounds, medians (ratios: the median of each round's ratio); korvex %s\n\n",
      runs, korvex.c_str());
  // The cases take turns round by round, so a busy stretch of the machine falls on all alike.
  Samples exact, low, few;
  for (int i = 0; i < runs; ++i) {
    Round(big, korvex, exact);
    Round(lower, korvex, low);
    Round(small, korvex, few);
  }
  std::printf("%-34s %12s %9s %9s %7s %s\n", "case", "bytes", "korvex", "cat", "ratio", "goal");
  const auto line = [](const char* name, const Samples& p, const char* goal) {
    std::printf("%-34s %12ju %7.4f s %7.4f s %6.2fx %s\n", name, p.bytes, Median(p.korvex),
                Median(p.cat), MedianRatio(p.korvex, p.cat), goal);
    std::printf("  floor: open, write, close a packet          %7.4f s %16.2fx\n", Median(p.bare),
                MedianRatio(p.bare, p.cat));
    std::printf("  floor: korvex's calls for it, no other work %7.4f s %16.2fx\n",
                Median(p.calls), MedianRatio(p.calls, p.cat));
  };
  line("/U 65535 x 200", exact, "<= 1.5x (2x at least)");
  line("/U 65535 x 200, lower-case tree", low, "");
  std::printf("%-34s %12s %7.4f s %21.2fx of exact case (goal <= 1.10x)\n", "", "",
              Median(low.korvex), MedianRatio(low.korvex, exact.korvex));
  line("/U 1000 x 200", few, "<= 3x");

  const long help_kb = exact.help_rss_kb;
  std::printf("\npeak memory: /U %ld KB, /? %ld KB, difference %ld KB (goal <= 2048 KB)\n",
              exact.rss_kb, help_kb, exact.rss_kb - help_kb);

  // The menu, in a pseudo-terminal; a run ends when the terminal has been quiet for a while,
  // and its time is that of the last byte drawn.
  std::vector<double> start_ms, exit_ms, update_s;
  std::size_t reads = 0;
  for (int i = 0; i < runs; ++i) {
    {
      PtyRun k(big, korvex);
      if (!k.ok()) break;
      start_ms.push_back(1000 * k.SinceStart(kQuietMs));
      k.Type("q");
      exit_ms.push_back(1000 * k.UntilExit());
    }
    fs::remove(big / "NET" / "P99.NET");
    {
      PtyRun k(big, korvex);
      k.SinceStart(kQuietMs);
      // The pull-down drops what was typed ahead of it: its item goes in once it is drawn.
      for (int tries = 0; tries < 10; ++tries) {
        const std::size_t at = k.text().size();
        k.Type("e");
        k.UntilQuiet(Clock::now(), 200);
        if (k.text().find("Complete Net ", at) != std::string::npos) break;
        k.Type("\x1b");  // whatever took the key, back to the bar
        k.UntilQuiet(Clock::now(), 1200);
      }
      std::size_t before = k.text().size();
      const std::size_t reads_before = k.reads();
      auto from = Clock::now();
      k.Type("u");
      const fs::path spool = big / "NET" / "P99.NET";
      // The menu's item sends the group lists without the two .NET files: it is done when the
      // spool has stopped growing.
      std::uintmax_t seen = 0;
      update_s.push_back(k.UntilQuietAfter(from, kQuietMs, [&] {
        std::error_code ec;
        const std::uintmax_t now = fs::file_size(spool, ec);
        const bool still = now > 0 && now == seen;
        seen = now;
        return still;
      }));
      (void)before;
      reads = k.reads() - reads_before;
    }
  }
  std::printf("\nin an 80x25 pseudo-terminal (xterm-256color, C.UTF-8), 200-group network:\n");
  std::printf("  start to menu              %8.1f ms  (goal < 20 ms)\n", Median(start_ms));
  std::printf("  exit from the bar          %8.1f ms  (goal < 40 ms)\n", Median(exit_ms));
  std::printf(
      "  menu Complete Net Update   %8.3f s   (goal < 0.5 s); the terminal was written\n"
      "                                         %zu times while it ran (402 files)\n",
      Median(update_s), reads);
  fs::remove_all(root);
  return 0;
}
