// Generates a network of 65535 nodes and 200 listed groups (node lists of about 2 KB) in a
// temporary directory, runs `korvex /U` there and compares its wall time with copying as
// many bytes as it appended to P99.NET with cat. Usage: bench_update [runs] [korvex-binary]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "packet/node_record.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "settings/records.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 65535;
constexpr int kGroups = 200;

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

bool MakeNetwork(const fs::path& root) {
  fs::create_directories(root / "NET");
  settings::NetSettings net;
  net.node_number = 1;
  net.sysop_name = "Bench Sysop";
  net.network_name = "BENCHNET";
  net.network_dir = "NET\\";
  settings::MethodPasswords passwords;
  settings::SetPassword(passwords, 1, "bench-update-password");
  if (!Write(root / "KORVEX.DAT", settings::EncodeNetSettings(net)) ||
      !Write(root / "KORVEX.CFG", settings::EncodeMethodPasswords(passwords))) {
    return false;
  }

  std::vector<std::uint8_t> directory;
  directory.reserve(static_cast<std::size_t>(kNodes) * packet::kNodeRecordSize);
  for (int n = 1; n <= kNodes; ++n) {
    packet::NodeRecord r;
    r.node_number = static_cast<std::uint16_t>(n);
    r.phone = "555-555-5555";
    r.name = "Bench system " + std::to_string(n);
    r.group = static_cast<std::uint8_t>(1 + n % kGroups);
    r.speed = 14400;
    auto b = packet::EncodeNodeRecord(r);
    directory.insert(directory.end(), b.begin(), b.end());
  }
  if (!Write(root / "NET" / "BBSDATA.NET", directory)) return false;

  std::string group_list = "BENCHNET group list\n:Areas\n";
  for (int g = 1; g <= kGroups; ++g) group_list += std::to_string(g) + " Region\n";
  if (!WriteText(root / "NET" / "BBSLIST.0", group_list)) return false;
  for (int g = 0; g <= kGroups; ++g) {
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
      connect += "@" + std::to_string(g * 300 + i + 1) + " =1,2,3,4,5,6,7,8,9,10\n";
    }
    if (g > 0 && !WriteText(root / "NET" / ("BBSLIST." + std::to_string(g)), list)) return false;
    if (!WriteText(root / "NET" / ("CONNECT." + std::to_string(g)), connect)) return false;
  }
  return WriteText(root / "NET" / "BBSLIST.NET", "All lists are sent per group.\n") &&
         WriteText(root / "NET" / "CONNECT.NET", "@1 =2,3,4\n");
}

double Seconds(const std::string& command) {
  auto start = std::chrono::steady_clock::now();
  int status = platform::RunCommandLine(command);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status < 0 || (status != 0 && status != 1)) {
    std::fprintf(stderr, "bench_update: '%s' ended with status %d\n", command.c_str(), status);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  if (runs < 1) runs = 1;
  fs::path korvex =
      argc > 2 ? fs::path(argv[2]) : fs::read_symlink("/proc/self/exe").parent_path() / "korvex";
  korvex = fs::absolute(korvex);
  if (!fs::exists(korvex)) {
    std::fprintf(stderr, "bench_update: no korvex binary at %s\n", korvex.c_str());
    return 1;
  }

  std::string templ = (fs::temp_directory_path() / "korvex-bench-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) {
    std::perror("bench_update: mkdtemp");
    return 1;
  }
  fs::path root = templ;
  if (!MakeNetwork(root)) {
    fs::remove_all(root);
    return 1;
  }

  const std::string q_root = platform::ShellQuote(root.string());
  const std::string spool = (root / "NET" / "P99.NET").string();
  double best_update = 1e9, best_copy = 1e9;
  std::uintmax_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    fs::remove(spool);
    best_update =
        std::min(best_update, Seconds("cd " + q_root + " && " +
                                      platform::ShellQuote(korvex.string()) + " /U > /dev/null"));
    bytes = fs::file_size(spool);
    fs::remove(root / "COPY.BIN");
    best_copy = std::min(best_copy, Seconds("cat " + platform::ShellQuote(spool) + " > " +
                                            platform::ShellQuote((root / "COPY.BIN").string())));
  }

  std::printf("complete update, %d nodes, %d groups: %llu bytes appended to P99.NET\n", kNodes,
              kGroups, static_cast<unsigned long long>(bytes));
  std::printf("  korvex /U     %8.3f s (best of %d)\n", best_update, runs);
  std::printf("  cat floor     %8.3f s\n", best_copy);
  std::printf("  ratio         %8.2f x (goal: within 2x)\n", best_update / best_copy);
  fs::remove_all(root);
  return 0;
}
