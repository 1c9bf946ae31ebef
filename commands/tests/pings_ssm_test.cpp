/*
 * Runs the ping and SSM commands on a scratch tree and checks what each one leaves behind: the
 * packet in NET\P99.NET, the status text, the send log and NET\SUBS.INF. Most tests are tables
 * whose rows hold a callable and its expected result; the loop resets the state a row depends on,
 * calls the command through the fixture, then compares. MakeNet writes the node directory the
 * commands look up, so it has to run before the send. The later tests cover failures, where the
 * spool and SUBS.INF must keep their earlier contents.
 */
#include "commands/pings_ssm.h"

#include <filesystem>
#include <functional>

#include "commands/tests/command_fixture.h"
#include "platform/send_log.h"

namespace commands_test {
namespace {

class PingSsmTest : public CommandTest {};

// The payload of a ping is this single byte, so a ping to one node takes 24 + 1 = 25 bytes in the
// spool.
const std::vector<std::uint8_t> kPing = {'!'};

TEST_F(PingSsmTest, NetWidePacketsListEveryNodeOrTheGroup) {
  struct Row {
    const char* why;
    NodeGroups nodes;
    // The callable gets the fixture as CommandTest&, not as the derived test class, so status and
    // s must be public members there: protected access through a base reference would not compile.
    std::function<bool(CommandTest&)> send;
    // Expected packet and status, from the nodes.
    std::function<fixtures::Packet(const NodeGroups&)> want;
    std::function<std::string(const NodeGroups&)> want_status;
  };
  // Pairs of node and group. Node 7 is in the directory twice, and duplicates are kept: a send to
  // all lists four destinations, a send to group 2 lists 7 and 7.
  const NodeGroups mixed = {{1, 1}, {7, 2}, {12, 1}, {7, 2}};
  std::vector<Row> rows = {
      {"ping to every node, duplicates twice", mixed,
       [](CommandTest& t) { return commands::PingNet(t.status, t.s); },
       [](const NodeGroups& n) { return MakePacket(0, 1, 1, 20, 0, 0, AllOf(n), kPing); },
       [](const NodeGroups& n) {
         return "  Sending Ping to " + CommaList(AllOf(n)) + "\n  Sent Ping to " +
                std::to_string(n.size()) + " Systems\n";
       }},
      {"SSM to all: minor 99, the given sender", mixed,
       [](CommandTest& t) { return commands::SendSsm(t.status, t.s, "Hello all", 0, 77); },
       [](const NodeGroups& n) {
         // The sender 77 differs from the 1 used in the other rows, which shows that the last
         // argument of SendSsm reaches the packet.
         return MakePacket(0, 1, 77, 15, 99, 0, AllOf(n), fixtures::BytesOf("Hello all"));
       },
       [](const NodeGroups& n) {
         return "  Sending SSM to " + CommaList(AllOf(n)) + "\n  Sent SSM to " +
                std::to_string(n.size()) + " Systems\n";
       }},
      {"SSM to a group: minor 1000, members only", mixed,
       [](CommandTest& t) { return commands::SendSsm(t.status, t.s, "Group two", 2, 1); },
       [](const NodeGroups& n) {
         return MakePacket(0, 1, 1, 15, 1000, 0, GroupOf(n, 2), fixtures::BytesOf("Group two"));
       },
       [](const NodeGroups& n) {
         // The group form separates its nodes with BlankList where the net-wide form uses
         // CommaList. The count of 2 is the doubled node 7, so it counts records, not distinct
         // systems.
         return "  Sending SSM to " + BlankList(GroupOf(n, 2)) + "\n  Sent SSM to 2 Systems\n";
       }},
  };
  for (const Row& r : rows) {
    // The spool has to start empty for each row, or the packet of the row before would still be
    // there and the count of one below would fail.
    tree.Remove("NET\\P99.NET");
    MakeNet(r.nodes);
    status.text.clear();
    ASSERT_TRUE(r.send(*this)) << r.why << "\n" << status.text;
    auto packets = Spool();
    // Fatal on purpose, as packets[0] is read next and an empty spool would make that read
    // invalid.
    ASSERT_EQ(packets.size(), 1u) << r.why;
    EXPECT_TRUE(fixtures::SamePacket(packets[0], r.want(r.nodes), clock.now())) << r.why;
    EXPECT_EQ(status.text, r.want_status(r.nodes)) << r.why;
    // Header, list, payload and nothing else: no terminator after the text.
    EXPECT_EQ(tree.ReadBytes("NET\\P99.NET").size(),
              24 + 2 * packets[0].destinations.size() + packets[0].payload.size())
        << r.why;
  }
}

// Nobody to send to: no packet for system 0 (our own BBS), and the reason said.
TEST_F(PingSsmTest, NobodyToSendToAppendsNothing) {
  struct Row {
    const char* why;
    NodeGroups nodes;
    std::function<bool(CommandTest&)> send;
    std::string want_status;
  };
  const NodeGroups mixed = {{1, 1}, {7, 2}, {12, 1}, {7, 2}};
  const std::vector<Row> rows = {
      {"ping, empty directory",
       {},
       [](CommandTest& t) { return commands::PingNet(t.status, t.s); },
       "  !! ERROR:  No systems in BBSDATA.NET - nothing was sent !!\n"},
      {"ping entire net, empty directory: no SUBS.INF either",
       {},
       [](CommandTest& t) { return commands::PingEntireNet(t.status, t.s); },
       "  !! ERROR:  No systems in BBSDATA.NET - nothing was sent !!\n"},
      {"SSM to all, empty directory",
       {},
       [](CommandTest& t) { return commands::SendSsm(t.status, t.s, "x", 0, 1); },
       "  !! ERROR:  No systems in BBSDATA.NET - nothing was sent !!\n"},
      {"SSM to a group without members", mixed,
       [](CommandTest& t) { return commands::SendSsm(t.status, t.s, "x", 6, 1); },
       "  no systems in group 6\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    tree.Remove("NET\\P99.NET");
    MakeNet(r.nodes);
    status.text.clear();
    EXPECT_FALSE(r.send(*this));
    EXPECT_TRUE(Spool().empty());
    // Nothing in this loop removes SUBS.INF, so a file created by one row would also fail the rows
    // after it. PingEntireNet may touch it only once a ping has gone out.
    EXPECT_FALSE(tree.Exists("NET\\SUBS.INF"));
    EXPECT_EQ(status.text, r.want_status);
  }
}

TEST_F(PingSsmTest, OneNodeSendsLookUpTheNodeFirst) {
  struct Row {
    const char* why;
    std::function<bool(CommandTest&)> send;
    bool sent;
    // Compared only when sent is true; the refused rows leave it empty.
    fixtures::Packet want;
    std::string want_status;
  };
  std::vector<Row> rows = {
      {"ping a listed node", [](CommandTest& t) { return commands::PingNode(t.status, t.s, 9); },
       true, MakePacket(9, 1, 1, 20, 0, 0, {}, kPing),
       "  Searching for system @9...Found it!\nFound it!\n  Sending ping to @9...Sent\n"},
      {"ping a node that is not listed",
       [](CommandTest& t) { return commands::PingNode(t.status, t.s, 4); },
       false,
       {},
       "  Searching for system @4...Couldn't find it!\n  Sorry, that is an invalid node "
       "number!\n"},
      {"SSM to a listed node",
       [](CommandTest& t) { return commands::SendSsmToNode(t.status, t.s, "Hi there", 3); }, true,
       MakePacket(3, 1, 1, 15, 99, 0, {}, fixtures::BytesOf("Hi there")),
       "  Sending SSM to @3...done!\n"},
      {"SSM to a node that is not listed ends after its first line",
       [](CommandTest& t) { return commands::SendSsmToNode(t.status, t.s, "Hi", 4); },
       false,
       {},
       "  Sending SSM to @4"},
      // A record may carry 0, but a packet to system 0 without a list comes to our own BBS.
      {"ping to node 0 names no system",
       [](CommandTest& t) { return commands::PingNode(t.status, t.s, 0); },
       false,
       {},
       "  Searching for system @0...Couldn't find it!\n  Sorry, that is an invalid node "
       "number!\n"},
      {"SSM to node 0 names no system",
       [](CommandTest& t) { return commands::SendSsmToNode(t.status, t.s, "Hi", 0); },
       false,
       {},
       "  Sending SSM to @0"},
  };
  for (const Row& r : rows) {
    tree.Remove("NET\\P99.NET");
    // Node 9 is listed twice, which is why the expected ping status says "Found it!" two times
    // although only one packet is spooled. Node 0 is really in the directory here, so its two rows
    // prove that it is refused despite having a record.
    MakeNet({{9, 1}, {3, 2}, {9, 5}, {0, 4}});
    status.text.clear();
    EXPECT_EQ(r.send(*this), r.sent) << r.why;
    EXPECT_EQ(status.text, r.want_status) << r.why;
    if (!r.sent) {
      // Stricter than an empty spool: a refused send must not even create the file.
      EXPECT_FALSE(tree.Exists("NET\\P99.NET")) << r.why;
      continue;
    }
    auto packets = Spool();
    ASSERT_EQ(packets.size(), 1u) << r.why;
    EXPECT_TRUE(fixtures::SamePacket(packets[0], r.want, clock.now())) << r.why;
  }
}

// The log line says where each went: a group's members are not told apart from the net's.
TEST_F(PingSsmTest, TheLogNamesTheGroupOrNodeEachWentTo) {
  struct Row {
    const char* why;
    std::function<bool(CommandTest&)> send;
    // The byte count is the 24-byte header, two bytes for each listed destination, and the
    // payload. "abc" to group 2 gives 24 + 4 + 3 = 31. A send to one node carries its number in
    // the header and has no list, so "abc" to node 3 gives 24 + 3 = 27, though destinations still
    // reads 1.
    std::string logged;
  };
  const std::vector<Row> rows = {
      {"group SSM", [](CommandTest& t) { return commands::SendSsm(t.status, t.s, "abc", 2, 1); },
       "sent: group SSM to group 2; destinations: 2; bytes: 31"},
      {"the new-file notice to group 1",
       [](CommandTest& t) { return commands::SendSsmToGroup(t.status, t.s, "abcd", 1, 1); },
       "sent: group SSM to group 1; destinations: 1; bytes: 30"},
      {"SSM to one node",
       [](CommandTest& t) { return commands::SendSsmToNode(t.status, t.s, "abc", 3); },
       "sent: SSM to @3; destinations: 1; bytes: 27"},
      {"ping to one node", [](CommandTest& t) { return commands::PingNode(t.status, t.s, 9); },
       "sent: ping to @9; destinations: 1; bytes: 25"},
  };
  // Group 2 holds nodes 3 and 7, group 1 only node 9, which gives the destination counts of 2 and
  // 1 in the rows.
  MakeNet({{9, 1}, {3, 2}, {7, 2}});
  platform::SetSendLogPath("KORVEX.LOG");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    // The log grows from row to row, so its old size marks where this row's line begins.
    const std::size_t before = tree.Exists("KORVEX.LOG") ? tree.ReadFile("KORVEX.LOG").size() : 0;
    ASSERT_TRUE(r.send(*this)) << status.text;
    const std::string log = tree.ReadFile("KORVEX.LOG");
    // The first 20 characters of the new line are skipped, not compared. This check must be fatal,
    // because substr throws when its start lies beyond the end of the string.
    ASSERT_GT(log.size(), before + 20);
    EXPECT_EQ(log.substr(before + 20), r.logged + "\n");
  }
  platform::SetSendLogPath("");
}

TEST_F(PingSsmTest, PingOfTheWholeNetEmptiesSubsInfOnlyWhenItWentOut) {
  MakeNet({{1, 1}, {2, 1}});
  tree.WriteFile("NET\\SUBS.INF", "old answers\r\nmore\r\n");
  ASSERT_TRUE(commands::PingEntireNet(status, s)) << status.text;
  // Emptied means one bare line end, not a file of zero bytes.
  EXPECT_EQ(tree.ReadFile("NET\\SUBS.INF"), "\r\n");
  EXPECT_EQ(Spool().size(), 1u);

  tree.WriteFile("NET\\SUBS.INF", "old answers\r\n");
  // With the directory gone the ping fails, so the old answers must survive. The spool still
  // counts one packet, the one from the first half.
  tree.Remove("NET\\BBSDATA.NET");
  status.text.clear();
  EXPECT_FALSE(commands::PingEntireNet(status, s));
  EXPECT_EQ(tree.ReadFile("NET\\SUBS.INF"), "old answers\r\n");
  EXPECT_NE(status.text.find("BBSDATA.NET"), std::string::npos) << status.text;
  EXPECT_EQ(Spool().size(), 1u);
}

TEST_F(PingSsmTest, SubsInfThatIsALinkIsNotWrittenThrough) {
  MakeNet({{1, 1}, {2, 1}});
  tree.WriteFile("OUTSIDE.TXT", "outside\r\n");
  // A relative link target is resolved from the directory holding the link, so from NET it leads
  // to OUTSIDE.TXT at the root of the tree.
  std::filesystem::create_symlink("../OUTSIDE.TXT", tree.Host("NET/SUBS.INF"));
  // The ping is spooled before SUBS.INF is opened, so false here does not mean that nothing was
  // sent; a caller that retries would send a second ping.
  EXPECT_FALSE(commands::PingEntireNet(status, s));
  EXPECT_EQ(tree.ReadFile("OUTSIDE.TXT"), "outside\r\n");
  EXPECT_NE(status.text.find("Couldn't create NET\\SUBS.INF: a symbolic link is in the way"),
            std::string::npos)
      << status.text;
  EXPECT_EQ(Spool().size(), 1u) << "the ping itself went out";
}

TEST_F(PingSsmTest, MissingDirectoryOrFailedSpoolWriteAppendsNothing) {
  MakeNet({{1, 1}, {2, 1}});
  // Filler rather than a real packet, so the spool is compared as raw bytes below instead of being
  // parsed with Spool().
  const std::string earlier(300, 'E');
  tree.WriteFile("NET\\P99.NET", earlier);
  std::vector<std::pair<const char*, std::function<bool()>>> sends = {
      {"PingNet", [&] { return commands::PingNet(status, s); }},
      {"PingNode", [&] { return commands::PingNode(status, s, 2); }},
      {"SendSsm", [&] { return commands::SendSsm(status, s, "text", 0, 1); }},
      {"SendSsm group", [&] { return commands::SendSsm(status, s, "text", 1, 1); }},
      {"SendSsmToNode", [&] { return commands::SendSsmToNode(status, s, "text", 2); }},
  };
  for (auto& [what, send] : sends) {
    status.text.clear();
    bool sent;
    {
      // The limit equals the present size of the spool, 300 bytes, so any append must fail. The
      // inner braces end the limit before the checks run.
      FileSizeLimit limit(earlier.size());
      sent = send();
    }
    EXPECT_FALSE(sent) << what;
    EXPECT_EQ(tree.ReadFile("NET\\P99.NET"), earlier) << what;
    EXPECT_NE(status.text.find("P99.NET"), std::string::npos) << what << "\n" << status.text;
    // The search is for the finished form only; a progress line with "Sending" does not contain
    // "Sent" and may remain.
    EXPECT_EQ(status.text.find("Sent"), std::string::npos) << what << "\n" << status.text;
  }
  // No size limit applies in this second pass, so the missing directory alone has to stop each
  // send. The status must name that file, which sets this case apart from a node that is simply
  // not listed.
  tree.Remove("NET\\BBSDATA.NET");
  for (auto& [what, send] : sends) {
    status.text.clear();
    EXPECT_FALSE(send()) << what;
    EXPECT_EQ(tree.ReadFile("NET\\P99.NET"), earlier) << what;
    EXPECT_NE(status.text.find("BBSDATA.NET"), std::string::npos) << what << "\n" << status.text;
  }
}

TEST(SsmTextTest, TypedMessagesCarryTheirPrefix) {
  struct Row {
    std::function<std::string(std::string_view)> make;
    std::string label;
    char colour;
  };
  for (const Row& r : {Row{commands::NetworkSsmText, "[Network SSM]:", '2'},
                       Row{commands::GroupSsmText, "[Group SSM]:", '5'}}) {
    // The \x03 is kept apart from the digit after it because a hex escape takes in as many hex
    // digits as follow: "\x034" would be the single character '4'.
    std::string want = std::string(1, '\x03') + "4" + r.label + '\x03' + r.colour + "  " + "Hi!";
    EXPECT_EQ(r.make("Hi!"), want) << r.label;
  }
  // An empty message still gets the whole prefix: two colour codes of 2 characters, the label and
  // two spaces. That is 4 + 14 + 2 = 20 here and 4 + 12 + 2 = 18 for the group label.
  EXPECT_EQ(commands::NetworkSsmText("").size(), 20u);
  EXPECT_EQ(commands::GroupSsmText("").size(), 18u);
}

}  // namespace
}  // namespace commands_test
