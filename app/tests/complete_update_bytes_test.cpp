// The complete update on a generated network, with the clock held still: the spool and the
// console must hold exactly the bytes computed here from the inputs, by code of the tests'
// own, however the program gets there (kept directory listings, kept node lists, one-sweep
// scrambling), in an exact-case tree, in the same tree again, and with every name in lower case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/batch_switches.h"
#include "packet/send.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "platform/format.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/fixed_clock.h"
#include "tests/fixtures/spool_packets.h"
#include "tests/fixtures/update_reference.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The fixture's settings and the reference payload both take this password, under number 10, so
// the program and the test scramble with the same key text.
constexpr const char* kPassword = "bytes-pw";
constexpr int kGroups = 12;

// The destination list as the console shows it while sending: {1, 2, 4} gives "@1, @2, @4.", with
// a full stop in place of the last comma.
std::string Progress(const std::vector<std::uint16_t>& nodes) {
  std::string out;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    out += platform::Format(i + 1 < nodes.size() ? "@%u, " : "@%u.", unsigned{nodes[i]});
  }
  return out;
}

// Repeatable filler. Its i * 131 part alone would repeat every 256 bytes; mixing in i >> 3
// stretches that to 2048, so a block dropped or sent twice shows up. Another seed shifts the
// pattern, so one file's bytes are not taken for another's.
Bytes Filled(std::size_t n, unsigned seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i)
    b[i] = static_cast<std::uint8_t>((i * 131 + seed * 7) ^ (i >> 3));
  return b;
}

// Paths are gathered before the first rename, so the walk never runs over a tree that is changing
// under it. The root keeps its own name.
void LowerCaseEverything(const fs::path& root) {
  std::vector<fs::path> paths;
  for (const auto& e : fs::recursive_directory_iterator(root)) paths.push_back(e.path());
  // Longest path first: an entry's path is longer than its directory's, so it is renamed while the
  // path gathered for it still holds.
  std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
    return a.string().size() > b.string().size();
  });
  for (const fs::path& p : paths) {
    std::string name = p.filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name != p.filename().string()) fs::rename(p, p.parent_path() / name);
  }
}

class CompleteUpdateBytes : public ::testing::Test {
 protected:
  CompleteUpdateBytes() {
    fixtures::NetworkSpec spec;
    spec.own_node = 1;
    std::vector<packet::NodeRecord> nodes;
    // Numbers run on by one but skip two after each multiple of 7: 1 to 7, 10 to 14, 17 to 21 and
    // so on up to 1498. The gaps keep a node's number from being mistaken for its place in the
    // list.
    for (std::uint16_t n = 1; n <= 1500; n = static_cast<std::uint16_t>(n + (n % 7 == 0 ? 3 : 1))) {
      packet::NodeRecord r;
      r.node_number = n;
      r.group = static_cast<std::uint8_t>(1 + n % kGroups);
      r.name = "System " + std::to_string(n);
      r.phone = "555-" + std::to_string(n);
      nodes.push_back(r);
      all.push_back(n);
    }
    spec.nodes = nodes;
    spec.passwords = fixtures::Passwords({{10, kPassword}});
    s = fixtures::MakeNetwork(tree, spec);

    // Group 99 is listed but gets no files, so both of its lists must be reported as not found.
    std::string groups = "Generated net\r\n:Areas\r\n";
    for (int g = 1; g <= kGroups; ++g) groups += std::to_string(g) + " Area\r\n";
    groups += "99 Not on disk\r\n";
    Put("BBSLIST.0", Bytes(groups.begin(), groups.end()));
    Put("CONNECT.0", Filled(700, 1));
    // Sizes at the edges of the scramble and of the payload limit, one too big, one missing.
    const std::size_t sizes[] = {0, 1, 4, 5, 6, 7, 32643, 32644, 2000, 3, 65, 1024};
    for (int g = 1; g <= kGroups; ++g) {
      Put("BBSLIST." + std::to_string(g), Filled(sizes[g - 1], static_cast<unsigned>(g)));
      // CONNECT.9 is the missing file, while BBSLIST.9 exists: one half of a pair must go out
      // without the other.
      if (g != 9)
        Put("CONNECT." + std::to_string(g),
            Filled(static_cast<std::size_t>(100 + 37 * g), static_cast<unsigned>(100 + g)));
    }
    Put("BBSLIST.NET", Filled(300, 77));
    Put("CONNECT.NET", Filled(10, 78));
  }

  // Expect looks only at `files`, so a file written to the tree by another route would be expected
  // as not found.
  void Put(const std::string& name, const Bytes& b) {
    tree.WriteBytes("NET/" + name, b);
    files[name] = b;
  }

  // What the spool and the console must hold after one complete update.
  void Expect(Bytes& spool, std::string& console) const {
    const auto send = [&](const std::string& name, const std::string& sending,
                          const std::string& label) {
      auto it = files.find(name);
      if (it == files.end()) {
        console += "\r\n!! ERROR:  File " + name + " Not found !!\r\n";
        return;
      }
      // Group 7's list, at 32643 bytes, is the largest that still goes; group 8's, one byte
      // longer, is refused and adds nothing to the spool.
      if (it->second.size() > 32643) {
        console += "\n'" + name + "' is too big to send through the network!\n\nAborted!\n";
        return;
      }
      console += sending;
      console += Progress(all);
      console += platform::Format("\nSent %s to %zu Systems\n", label.c_str(), all.size());
      fixtures::Packet p = fixtures::FileUpdateToAll(
          1, all, fixtures::ReferenceUpdatePayload(kPassword, 10, name, it->second));
      // The packet carries the time of sending, so the bytes can be compared only with this set to
      // the fixed clock's value.
      p.sent_time = fixtures::kFixedNetTime;
      Bytes b = fixtures::EncodePacket(p);
      spool.insert(spool.end(), b.begin(), b.end());
    };
    const auto file = [&](const std::string& name) {
      send(name, "\r\nSending the file '" + name + "' to ", "'" + name + "'");
    };
    const auto list = [&](const std::string& name) {
      send(name, "\r\nSending " + name + " To ", name);
    };
    file("BBSLIST.0");
    file("CONNECT.0");
    // Groups go in the order BBSLIST.0 names them, each with BBSLIST before CONNECT; packets and
    // messages follow that order.
    for (int g : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99}) {
      list("BBSLIST." + std::to_string(g));
      list("CONNECT." + std::to_string(g));
    }
    file("BBSLIST.NET");
    file("CONNECT.NET");
  }

  // Reads the spool under whichever case its name has on disk. A directory that cannot be listed
  // gives an empty result, which the comparison then reports.
  Bytes Spool(const std::string& dir) const {
    Bytes b;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(tree.root() / dir, ec)) {
      std::string n = e.path().filename().string();
      if (n == "P99.NET" || n == "p99.net") b = tree.ReadBytes(dir + "/" + n);
    }
    return b;
  }

  fixtures::FixedClock clock;
  fixtures::BbsTree tree;
  settings::SettingsInForce s;
  std::vector<std::uint16_t> all;
  std::map<std::string, Bytes> files;
};

TEST_F(CompleteUpdateBytes, SpoolAndConsoleAreTheComputedBytesInEveryKindOfTree) {
  Bytes want_spool;
  std::string want_console;
  Expect(want_spool, want_console);
  // Without this, an empty expectation would match a run that sent nothing.
  ASSERT_GT(want_spool.size(), 0u);

  // The order matters: names are lowered once and not restored, so the exact-case runs come first.
  // The test leaves `s` as it is, so the settings name the directory the same way in all four.
  const struct {
    const char* why;
    bool lower_case;
    const char* net_dir;
  } cases[] = {
      {"exact-case tree", false, "NET"},
      {"the same tree again", false, "NET"},
      {"every name in lower case", true, "net"},
      {"the lower-case tree again", false, "net"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case is a run of its own, which starts knowing nothing of the tree.
    platform::ForgetDirectoryListings();
    if (c.lower_case) LowerCaseEverything(tree.root());
    // Sends append to the spool, so what the case before left must go first. The error code lets
    // the name that is absent pass.
    for (const char* spool : {"P99.NET", "p99.net"}) {
      std::error_code ec;
      fs::remove(tree.root() / c.net_dir / spool, ec);
    }
    platform::BufferPort console;
    app::RunCompleteUpdate(console, s);
    EXPECT_EQ(console.text, want_console);
    // Compared as a plain truth value, so a mismatch prints two sizes instead of many thousands of
    // bytes.
    EXPECT_TRUE(Spool(c.net_dir) == want_spool)
        << "spool of " << Spool(c.net_dir).size() << " bytes, " << want_spool.size() << " expected";
  }
}

TEST_F(CompleteUpdateBytes, KeptNodeListFollowsEveryChangeOfTheDirectory) {
  // The menu's sends keep the net's list between files; a changed BBSDATA.NET, even one of the
  // same size written within the same second, must be read again.
  const auto sent_to = [&] {
    platform::BufferPort status;
    EXPECT_TRUE(packet::SendFileUpdate(status, packet::Voice::status, s, "CONNECT.NET",
                                       packet::Reach{}, "  Sending ", "'CONNECT.NET'"));
    std::vector<fixtures::Packet> packets;
    std::string error;
    EXPECT_TRUE(fixtures::SplitSpool(tree.ReadBytes("NET/P99.NET"), packets, error)) << error;
    // The spool grows with each call, so the last packet is the one just sent.
    return packets.empty() ? std::vector<std::uint16_t>{} : packets.back().destinations;
  };
  EXPECT_EQ(sent_to(), all);
  // The second send, with nothing changed in between, must reach the same nodes whether or not the
  // list was read again.
  EXPECT_EQ(sent_to(), all);
  std::vector<packet::NodeRecord> nodes;
  for (std::uint16_t n : all) {
    packet::NodeRecord r;
    // Every number moves up by one while the count of records stays the same, so the number of
    // nodes alone cannot show the change.
    r.node_number = static_cast<std::uint16_t>(n + 1);
    nodes.push_back(r);
  }
  tree.WriteNodeDirectory("NET\\", nodes);
  std::vector<std::uint16_t> moved;
  for (std::uint16_t n : all) moved.push_back(static_cast<std::uint16_t>(n + 1));
  EXPECT_EQ(sent_to(), moved);
  // In place, as the node editor writes a record: the same size and inode.
  std::string error;
  // Node number 7, low byte first, over the start of the first record. The sixth record already
  // holds 7 (6 + 1), so the expected list has it twice, in record order.
  const std::uint8_t seven[2] = {7, 0};
  ASSERT_TRUE(platform::WriteAt("NET\\BBSDATA.NET", 0, seven, error)) << error;
  moved[0] = 7;
  EXPECT_EQ(sent_to(), moved);
  // With the directory gone the send must fail and name the file, not go out to the nodes
  // remembered from before.
  tree.Remove("NET/BBSDATA.NET");
  platform::BufferPort status;
  EXPECT_FALSE(packet::SendFileUpdate(status, packet::Voice::status, s, "CONNECT.NET",
                                      packet::Reach{}, "  Sending ", "'CONNECT.NET'"));
  EXPECT_NE(status.text.find("BBSDATA.NET"), std::string::npos) << status.text;
}

}  // namespace
