// Pending updates sent through the real sender: the packets in P99.NET are computed here from
// the inputs with the fixtures' own reference encoding.
#include <gtest/gtest.h>

#include "nodelist/gc_updates.h"
#include "nodelist/tests/scripted_user.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/fixed_clock.h"
#include "tests/fixtures/spool_packets.h"
#include "tests/fixtures/update_reference.h"

namespace nodelist {
namespace {

// A small network with nodes 1, 7 and 12 and one listed group, 3, whose pending update is
// therefore BBSLIST.515. Settings are assigned in the constructor body, once the tree they are
// made from exists.
struct Net {
  fixtures::FixedClock clock;
  fixtures::BbsTree tree;
  settings::SettingsInForce settings;
  Net() {
    fixtures::NetworkSpec spec;
    spec.nodes = fixtures::Nodes({{1, 1}, {7, 3}, {12, 2}});
    spec.passwords = fixtures::Passwords({{10, "filepass"}});
    settings = fixtures::MakeNetwork(tree, spec);
    tree.WriteDosLines("NET\\BBSLIST.0", {"Groups", ":A", "3 South"});
  }
  // Uses EXPECT because ASSERT macros cannot be used in a function that returns a value. If
  // splitting fails the test is marked failed, yet the packets found so far are still returned.
  std::vector<fixtures::Packet> Spool() {
    std::vector<fixtures::Packet> packets;
    std::string error;
    EXPECT_TRUE(fixtures::SplitSpool(tree.ReadBytes("NET\\P99.NET"), packets, error)) << error;
    return packets;
  }
  // The recipients, the password and its number 10 repeat what the constructor sets up; change
  // them together.
  fixtures::Packet Expected(const std::string& name, const std::string& data) {
    return fixtures::FileUpdateToAll(
        settings.net.node_number, {1, 7, 12},
        fixtures::ReferenceUpdatePayload("filepass", 10, name, fixtures::BytesOf(data)));
  }
};

TEST(TransmitThroughSpoolTest, PendingUpdateAndConnectListGoToEveryNode) {
  Net net;
  const std::string pending = fixtures::DosText("@7        .\n");
  const std::string connect = fixtures::DosText("@7 connect\n");
  net.tree.WriteFile("NET\\BBSLIST.515", pending);
  net.tree.WriteFile("NET\\CONNECT.3", connect);
  platform::BufferPort status;
  testing::ScriptedUser user;
  // The user has no scripted answers, so any yes/no question during the transmission fails the
  // test.
  TransmitPendingUpdates({status, user, net.settings}, false);

  auto packets = net.Spool();
  // The count is checked first because both packets are indexed below, the pending update before
  // the connect list.
  ASSERT_EQ(packets.size(), 2u) << status.text;
  EXPECT_TRUE(
      fixtures::SamePacket(packets[0], net.Expected("BBSLIST.515", pending), net.clock.now()));
  EXPECT_TRUE(
      fixtures::SamePacket(packets[1], net.Expected("CONNECT.3", connect), net.clock.now()));
  EXPECT_FALSE(net.tree.Exists("NET\\BBSLIST.515"));
}

TEST(TransmitThroughSpoolTest, ATooBigPendingUpdateStaysForALaterRun) {
  Net net;
  const std::string pending(40000, 'x');  // more than one update can carry
  net.tree.WriteFile("NET\\BBSLIST.515", pending);
  platform::BufferPort status;
  testing::ScriptedUser user;
  TransmitPendingUpdates({status, user, net.settings}, false);
  // An update that was not sent must stay byte for byte, or its lines would be lost to the next
  // transmission.
  EXPECT_EQ(net.tree.ReadFile("NET\\BBSLIST.515"), pending);
  EXPECT_NE(status.text.find("BBSLIST.515 was not sent, it stays for the next transmission"),
            std::string::npos)
      << status.text;
  EXPECT_TRUE(net.Spool().empty()) << "no CONNECT.3 either, so nothing at all";
}

}  // namespace
}  // namespace nodelist
