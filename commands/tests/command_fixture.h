// A temporary network for the command tests: BBSDATA.NET from {node, group} pairs, the spool
// read back into packets, a scripted user and the texts the tests expect, built here from the
// inputs.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/context.h"
#include "platform/output_port.h"
#include "settings/records.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/fixed_clock.h"
#include "tests/fixtures/spool_packets.h"
#include "tests/fixtures/update_reference.h"

namespace commands_test {

using NodeGroups = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

inline constexpr const char* kUpdatePassword = "Upd8-Secret";
inline constexpr const char* kNetMailPassword = "AllSysopsKey";
inline constexpr const char* kGroup3MailPassword = "G3key";

// The user at the screen: the editor writes `body` into MAIL2.TMP, or nothing at all.
class ScriptedUser : public commands::UserPort {
 public:
  ScriptedUser(const fixtures::BbsTree& tree, std::string network_dir)
      : tree_(tree), dir_(std::move(network_dir)) {}
  bool AskYesNo(const commands::YesNoQuestion&) override { return false; }
  void EditFile(const std::string& name, int column, int row) override {
    events.push_back("edit " + name + " " + std::to_string(column) + "," + std::to_string(row));
    if (body) tree_.WriteFile(dir_ + name, *body);
    if (while_editing) while_editing();
  }
  void ReopenMainWindows() override { events.push_back("reopen"); }

  std::optional<std::string> body;
  std::vector<std::string> events;
  // What else happens before the editor ends (another run, say).
  std::function<void()> while_editing;

 private:
  const fixtures::BbsTree& tree_;
  std::string dir_;
};

class CommandTest : public ::testing::Test {
 public:
  // Our node is 1; the network is TESTNET in NET\.
  void MakeNet(const NodeGroups& node_groups) {
    fixtures::NetworkSpec spec;
    for (auto [node, group] : node_groups) {
      packet::NodeRecord r = fixtures::Nodes({{node, group}}).front();
      spec.nodes.push_back(r);
    }
    spec.passwords = fixtures::Passwords(
        {{10, kUpdatePassword}, {511, kNetMailPassword}, {259, kGroup3MailPassword}});
    s = fixtures::MakeNetwork(tree, spec);
  }

  std::vector<fixtures::Packet> Spool() {
    std::vector<fixtures::Packet> packets;
    std::string error;
    EXPECT_TRUE(fixtures::SplitSpool(tree.ReadBytes("NET\\P99.NET"), packets, error)) << error;
    return packets;
  }

  fixtures::FixedClock clock;
  fixtures::BbsTree tree;
  settings::SettingsInForce s;
  platform::BufferPort status;
  ScriptedUser user{tree, "NET\\"};
};

// The nodes a send to everyone lists, and those of one group, in directory order.
inline std::vector<std::uint16_t> AllOf(const NodeGroups& nodes) {
  std::vector<std::uint16_t> out;
  for (auto [node, group] : nodes) out.push_back(node);
  return out;
}
inline std::vector<std::uint16_t> GroupOf(const NodeGroups& nodes, unsigned g) {
  std::vector<std::uint16_t> out;
  for (auto [node, group] : nodes) {
    if (group == g) out.push_back(node);
  }
  return out;
}

// "@1, @7." and "@1 @7 ".
inline std::string CommaList(const std::vector<std::uint16_t>& nodes) {
  std::string out;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    out += '@';
    out += std::to_string(nodes[i]);
    out += i + 1 < nodes.size() ? ", " : ".";
  }
  return out;
}
inline std::string BlankList(const std::vector<std::uint16_t>& nodes) {
  std::string out;
  for (std::uint16_t n : nodes) out.append("@").append(std::to_string(n)).append(" ");
  return out;
}

// What the encryption shows for one file: its line, the turning spinner, "Done!".
inline std::string EncryptingLines(const std::string& name) {
  return "  Encrypting '" + name + "'.../\b\xC4\b\\\b\xB3\b/\bDone!\n";
}

using fixtures::MakePacket;

// Writes beyond `limit` bytes fail for this process while the guard lives, even for root.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit r = old_;
    r.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_{};
};

}  // namespace commands_test
