/*
 * Runs the commands that send files and new-file notices against a temporary network and compares
 * what they leave behind with values built from the same inputs. A test makes the node directory,
 * writes the file to send, calls a command, then checks the spool and the status text. The
 * parameterised test covers sends to the net or a group; the tests after it cover single nodes,
 * refusals, a failing spool write and the notices. The loops reset the spool and the status text
 * for each row, since both outlive a row.
 */
#include "commands/file_sends.h"

#include <functional>

#include "commands/tests/command_fixture.h"

namespace commands_test {
namespace {

// Node 7 is listed twice, so group 2 has the recipients 7 and 7, and the whole net has five
// recipients from four nodes. Node 1 is our own and shares group 1 with node 12.
const NodeGroups kNodes = {{1, 1}, {7, 2}, {12, 1}, {7, 2}, {30, 4}};

struct SendCase {
  const char* why;
  NodeGroups nodes;
  // The order counts: the test takes a kind up to connect_to_net as one that sends a node list, so
  // a new node-list kind must not come after it.
  enum Kind {
    group_bbslist,
    group_connect,
    bbslist_to_net,
    connect_to_net,
    file_to_net,
    file_to_group
  } kind;
  // For the node-list kinds this is also the file's extension, even when the send goes to the
  // whole net; file_to_net does not read it.
  std::uint16_t group;
  std::string file;  // for the named-file kinds
};

// GoogleTest finds this by argument-dependent lookup and shows the reason in a failure in place of
// the struct's raw bytes.
void PrintTo(const SendCase& c, std::ostream* os) {
  *os << c.why;
}

class FileSendTest : public CommandTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(FileSendTest, AppendsOnePacketWithTheEncryptedFile) {
  const SendCase& c = GetParam();
  MakeNet(c.nodes);
  const bool node_list = c.kind <= SendCase::connect_to_net;
  const bool bbslist = c.kind == SendCase::group_bbslist || c.kind == SendCase::bbslist_to_net;
  const bool to_group = c.kind == SendCase::group_bbslist || c.kind == SendCase::group_connect ||
                        c.kind == SendCase::file_to_group;
  const std::string name =
      node_list ? std::string(bbslist ? "BBSLIST." : "CONNECT.") + std::to_string(c.group) : c.file;
  const std::string contents = "Contents of " + name + "\r\n@1 node line\r\n";
  tree.WriteFile("NET\\" + name, contents);

  bool sent = false;
  switch (c.kind) {
    case SendCase::group_bbslist:
      sent = commands::SendGroupBbsList(status, s, c.group);
      break;
    case SendCase::group_connect:
      sent = commands::SendGroupConnect(status, s, c.group);
      break;
    case SendCase::bbslist_to_net:
      sent = commands::SendBbsListToNet(status, s, c.group);
      break;
    case SendCase::connect_to_net:
      sent = commands::SendConnectToNet(status, s, c.group);
      break;
    case SendCase::file_to_net:
      sent = commands::SendFileToNet(status, s, name);
      break;
    case SendCase::file_to_group:
      sent = commands::SendFileToGroup(status, s, name, c.group);
      break;
  }
  ASSERT_TRUE(sent) << c.why << "\n" << status.text;

  // With kNodes, group 1 gives {1, 12}, group 2 gives {7, 7} and the whole net {1, 7, 12, 7, 30},
  // in directory order.
  std::vector<std::uint16_t> dest = to_group ? GroupOf(c.nodes, c.group) : AllOf(c.nodes);
  auto packets = Spool();
  ASSERT_EQ(packets.size(), 1u) << c.why;
  fixtures::Packet want = fixtures::FileUpdateToAll(
      1, dest,
      fixtures::ReferenceUpdatePayload(kUpdatePassword, 10, name, fixtures::BytesOf(contents)));
  EXPECT_TRUE(fixtures::SamePacket(packets[0], want, clock.now())) << c.why;

  std::string sending =
      node_list ? "  Sending " + name + " To " : "  Sending the file '" + name + "' to ";
  std::string label = node_list ? name : "'" + name + "'";
  // The two list forms end differently: a group's list keeps its last blank before the newline, as
  // in "@7 @7 ", while the net's ends in a full stop. The count includes duplicates, so that group
  // reads 2 Systems.
  std::string want_status = EncryptingLines(name) + sending +
                            (to_group ? BlankList(dest) : CommaList(dest)) + "\n  Sent " + label +
                            " to " + std::to_string(dest.size()) + " Systems\n";
  EXPECT_EQ(status.text, want_status) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Sends, FileSendTest,
    ::testing::Values(SendCase{"group list to its members only, a duplicate kept", kNodes,
                               SendCase::group_bbslist, 2, ""},
                      SendCase{"group connect list, our own node among the members", kNodes,
                               SendCase::group_connect, 1, ""},
                      SendCase{"a group's list goes to every node, not just the group", kNodes,
                               SendCase::bbslist_to_net, 4, ""},
                      SendCase{"CONNECT.0 to every node", kNodes, SendCase::connect_to_net, 0, ""},
                      SendCase{"one node: the list ends with the full stop",
                               {{5, 3}},
                               SendCase::file_to_net,
                               0,
                               "WWIVNEWS.NET"},
                      SendCase{"a named file to every node, duplicates twice", kNodes,
                               SendCase::file_to_net, 0, "NETWORKS.LST"},
                      SendCase{"a named file to one group", kNodes, SendCase::file_to_group, 1,
                               "DE257.EXE"}));

class FileSendFailureTest : public CommandTest {};

// A packet to nobody would be addressed to system 0, which the network software hands to our
// own BBS: none is appended, and the status window says why.
TEST_F(FileSendFailureTest, NobodyToSendToAppendsNothing) {
  struct Case {
    const char* why;
    NodeGroups nodes;
    bool group;
    const char* said;
  };
  const Case cases[] = {
      {"empty directory",
       {},
       false,
       "  !! ERROR:  No systems in BBSDATA.NET - nothing was sent !!\n"},
      {"a group without members", kNodes, true, "  no systems in group 9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    tree.Remove("NET\\P99.NET");
    MakeNet(c.nodes);
    status.text.clear();
    // The file exists in both cases, so the refusal can only come from the lack of recipients.
    tree.WriteFile("NET\\CONNECT.9", "@1 node line\r\n");
    const bool sent = c.group ? commands::SendGroupConnect(status, s, 9)
                              : commands::SendConnectToNet(status, s, 9);
    EXPECT_FALSE(sent);
    EXPECT_TRUE(Spool().empty());
    // The encryption lines come first: the lack of recipients shows after the file is encrypted,
    // and nothing reaches the spool.
    EXPECT_EQ(status.text, EncryptingLines("CONNECT.9") + c.said);
  }
}

// Node 5 has two records, so the search reports two matches, yet one packet goes out.
TEST_F(FileSendFailureTest, SendFileToNodeSearchesThenSendsWithoutAList) {
  MakeNet({{5, 1}, {9, 2}, {5, 3}});
  tree.WriteFile("NET\\FBACKHDR.NET", "header text");
  ASSERT_TRUE(commands::SendFileToNode(status, s, "FBACKHDR.NET", 5)) << status.text;

  auto packets = Spool();
  ASSERT_EQ(packets.size(), 1u);
  fixtures::Packet want = fixtures::FileUpdateToAll(
      1, {},
      fixtures::ReferenceUpdatePayload(kUpdatePassword, 10, "FBACKHDR.NET",
                                       fixtures::BytesOf("header text")));
  // A single recipient stands in the header, with the node list left empty.
  want.to_system = 5;
  EXPECT_TRUE(fixtures::SamePacket(packets[0], want, clock.now()));
  EXPECT_EQ(status.text, "  Searching for system @5...Found it!\nFound it!\n" +
                             EncryptingLines("FBACKHDR.NET") +
                             "  Sending the file 'FBACKHDR.NET' to @5.\n  Sent 'FBACKHDR.NET' "
                             "to @5\n");
  // Just 24 bytes besides the payload: a node list would have made the spool longer.
  EXPECT_EQ(tree.ReadBytes("NET\\P99.NET").size(), 24 + packets[0].payload.size());
}

TEST_F(FileSendFailureTest, NothingIsAppendedWhenTheSendCannotBeMade) {
  struct Row {
    const char* why;
    // Runs after the row's network and spool are made, so it can replace or remove them.
    std::function<void(CommandTest&)> arrange;
    std::function<bool(platform::OutputPort&, const settings::SettingsInForce&)> send;
    std::string want_status;  // exact, or a part of it when `part` is set
    bool part;
  };
  const std::string big(32644, 'x');
  std::vector<Row> rows = {
      {"node-list file missing", [](CommandTest&) {},
       [](auto& out, auto& st) { return commands::SendGroupBbsList(out, st, 4); },
       "  !! ERROR:  File BBSLIST.4 Not found !!\n", false},
      {"node-list file missing, net-wide", [](CommandTest&) {},
       [](auto& out, auto& st) { return commands::SendConnectToNet(out, st, 2); },
       "  !! ERROR:  File CONNECT.2 Not found !!\n", false},
      {"named file missing all the same", [](CommandTest&) {},
       [](auto& out, auto& st) { return commands::SendFileToNet(out, st, "NOFILE.TXT"); },
       "\nAborted!\n", true},
      {"one byte over the update limit",
       [big](CommandTest& t) { t.tree.WriteFile("NET\\BIG.DAT", big); },
       [](auto& out, auto& st) { return commands::SendFileToGroup(out, st, "BIG.DAT", 1); },
       "\n'BIG.DAT' is too big to send through the network!\n", true},
      {"node not in the directory: not even encrypted",
       [](CommandTest& t) { t.tree.WriteFile("NET\\A.TXT", "a"); },
       [](auto& out, auto& st) { return commands::SendFileToNode(out, st, "A.TXT", 8); },
       "  Searching for system @8...Couldn't find it!\n  Sorry, That Is An Invalid Node "
       "Number!!!\n",
       false},
      // A packet to system 0 without a list would come back to our own BBS.
      {"node 0, though a record carries it: no system",
       [](CommandTest& t) {
         t.tree.WriteFile("NET\\A.TXT", "a");
         // Rebuilds the directory with a real record for node 0, so the refusal is a rule of the
         // lookup and not a missing record.
         t.MakeNet({{1, 1}, {0, 2}});
       },
       [](auto& out, auto& st) { return commands::SendFileToNode(out, st, "A.TXT", 0); },
       "  Searching for system @0...Couldn't find it!\n  Sorry, That Is An Invalid Node "
       "Number!!!\n",
       false},
      {"node directory missing",
       [](CommandTest& t) {
         t.tree.WriteFile("NET\\A.TXT", "a");
         // Removed after MakeNet, so the settings still name the network and the reading of the
         // directory is what fails.
         t.tree.Remove("NET\\BBSDATA.NET");
       },
       [](auto& out, auto& st) { return commands::SendFileToNet(out, st, "A.TXT"); }, "BBSDATA.NET",
       true},
      {"node directory missing, one node",
       [](CommandTest& t) {
         t.tree.WriteFile("NET\\A.TXT", "a");
         t.tree.Remove("NET\\BBSDATA.NET");
       },
       [](auto& out, auto& st) { return commands::SendFileToNode(out, st, "A.TXT", 1); },
       "BBSDATA.NET", true},
  };
  for (const Row& r : rows) {
    tree.Remove("NET\\P99.NET");
    MakeNet({{1, 1}, {7, 2}});
    // Not a real packet: the text is compared byte for byte at the end of the row and is not split
    // into packets.
    tree.WriteFile("NET\\P99.NET", "earlier packets");
    r.arrange(*this);
    status.text.clear();
    EXPECT_FALSE(r.send(status, s)) << r.why;
    if (r.part) {
      EXPECT_NE(status.text.find(r.want_status), std::string::npos) << r.why << "\n" << status.text;
    } else {
      EXPECT_EQ(status.text, r.want_status) << r.why;
    }
    EXPECT_EQ(tree.ReadFile("NET\\P99.NET"), "earlier packets") << r.why;
  }
}

TEST_F(FileSendFailureTest, AFailedSpoolWriteLeavesTheSpoolAsItWas) {
  MakeNet({{1, 1}, {7, 2}});
  // A send before it: the work files were written then and wait in memory since.
  tree.WriteFile("NET\\FIRST.LST", "first");
  ASSERT_TRUE(commands::SendFileToNet(status, s, "FIRST.LST")) << status.text;
  tree.WriteFile("NET\\SUBS.LST", "sub list");
  // The spool already fills the limit set below, so any growth fails, while the much smaller work
  // files can still be written.
  const std::string earlier(4096, 'E');
  tree.WriteFile("NET\\P99.NET", earlier);
  bool sent;
  {
    // The guard ignores SIGXFSZ, so a write past the limit returns an error instead of ending the
    // process; the block lifts the limit before the checks.
    FileSizeLimit limit(earlier.size());
    sent = commands::SendFileToNet(status, s, "SUBS.LST");
  }
  EXPECT_FALSE(sent);
  EXPECT_EQ(tree.ReadFile("NET\\P99.NET"), earlier);
  EXPECT_NE(status.text.find("P99.NET"), std::string::npos) << status.text;
  // The status text still holds the report of FIRST.LST, so the search names the second file.
  EXPECT_EQ(status.text.find("Sent 'SUBS.LST'"), std::string::npos) << status.text;
  // The work files are what this send's encryption made, as if written every time.
  EXPECT_EQ(tree.ReadFile("NET\\NET.TMP"), "sub list");
  // The contents add 8 bytes to the 124; left over from "first" the size would be 129.
  EXPECT_EQ(tree.ReadFile("NET\\NET2.TMP").size(), 124u + 8);
}

TEST_F(FileSendFailureTest, TheNewFileNoticeGoesWhereTheFileWent) {
  // Group 0 holds nodes 1 and 12 but not 7, so a group send mistaken for a net send would show a
  // third recipient.
  MakeNet({{1, 0}, {7, 2}, {12, 0}});
  struct Row {
    const char* why;
    std::function<bool()> announce;
    // The notice travels as plain text; the group row expects 1000 where the other two expect 99,
    // and the node row has no list.
    fixtures::Packet want;
    std::string want_status;
  };
  const std::string text = "Got New DE256.EXE For TESTNET";
  std::vector<Row> rows = {
      {"every node", [&] { return commands::AnnounceNewFileToNet(status, s, "DE256.EXE"); },
       MakePacket(0, 1, 1, 15, 99, 0, {1, 7, 12}, fixtures::BytesOf(text)),
       "  Sending SSM to @1, @7, @12.\n  Sent SSM to 3 Systems\n"},
      {"group 0 is a group here, not the whole net",
       [&] { return commands::AnnounceNewFileToGroup(status, s, "DE256.EXE", 0); },
       MakePacket(0, 1, 1, 15, 1000, 0, {1, 12}, fixtures::BytesOf(text)),
       "  Sending SSM to @1 @12 \n  Sent SSM to 2 Systems\n"},
      {"one node", [&] { return commands::AnnounceNewFileToNode(status, s, "DE256.EXE", 7); },
       MakePacket(7, 1, 1, 15, 99, 0, {}, fixtures::BytesOf(text)),
       "  Sending SSM to @7...done!\n"},
  };
  for (const Row& r : rows) {
    tree.Remove("NET\\P99.NET");
    status.text.clear();
    ASSERT_TRUE(r.announce()) << r.why;
    auto packets = Spool();
    ASSERT_EQ(packets.size(), 1u) << r.why;
    EXPECT_TRUE(fixtures::SamePacket(packets[0], r.want, clock.now())) << r.why;
    EXPECT_EQ(status.text, r.want_status) << r.why;
  }
  EXPECT_EQ(commands::GotNewText("WWIVNEWS.NET", "TESTNET"), "Got New WWIVNEWS.NET For TESTNET");
}

}  // namespace
}  // namespace commands_test
