/*
 * Checks how the whole-net and group sends choose their destinations, word their progress and
 * append to the P99.NET spool. Plain tests cover the helpers that turn node records, or the raw
 * bytes of BBSDATA.NET, into destination lists. The BatchSendTest cases build a small network on
 * disk, run a send against a buffered console, then compare the console text exactly and split the
 * spool back into packets. Where a send must fail, they look at the error text and at the spool
 * staying absent or empty. One test needs a mounted file system with whole-second timestamps and
 * is skipped where none can be mounted.
 */
#include "packet/fan_out.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/dos_path.h"
#include "platform/tests/temp_dir.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/coarse_mount.h"
#include "tests/fixtures/fixed_clock.h"
#include "tests/fixtures/spool_packets.h"
#include "tests/fixtures/update_reference.h"

namespace {

using fixtures::BytesOf;

// Node 7 stands twice in the directory and must come out twice, in its places: the lists follow
// the records and are neither sorted nor made unique. A group or node that is not there gives an
// empty list, a count of 0 or a null pointer, not an error.
TEST(Destinations, DirectoryOrderWithDuplicatesAndOwnNode) {
  auto nodes = fixtures::Nodes({{1, 1}, {7, 2}, {12, 1}, {7, 2}, {300, 200}});
  EXPECT_EQ(packet::AllNodes(nodes), (std::vector<std::uint16_t>{1, 7, 12, 7, 300}));
  EXPECT_EQ(packet::GroupMembers(nodes, 1), (std::vector<std::uint16_t>{1, 12}));
  EXPECT_EQ(packet::GroupMembers(nodes, 200), (std::vector<std::uint16_t>{300}));
  EXPECT_TRUE(packet::GroupMembers(nodes, 3).empty());
  EXPECT_EQ(packet::CountNode(nodes, 7), 2u);
  EXPECT_EQ(packet::CountNode(nodes, 8), 0u);
  ASSERT_NE(packet::FindNode(nodes, 12), nullptr);
  EXPECT_EQ(packet::FindNode(nodes, 12)->group, 1);
  EXPECT_EQ(packet::FindNode(nodes, 13), nullptr);
}

// Two ways lead from directory bytes to a destination list: picking out the node numbers alone, or
// decoding whole records first. Both must give the same nodes and the same encoded bytes, so a
// caller may use either. Node 65535 checks the top of the 16-bit range.
TEST(Destinations, TheNumbersAloneMatchTheDecodedDirectory) {
  const auto nodes = fixtures::Nodes({{1, 1}, {7, 2}, {65535, 3}, {7, 2}});
  platform::Bytes bytes;
  for (const packet::NodeRecord& r : nodes) {
    const auto record = packet::EncodeNodeRecord(r);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  // A whole record is 68 bytes, so 67 is the longest tail that still has to be dropped. Its bytes
  // are not zero, so a reader that took them for a record would show a fifth node.
  bytes.resize(bytes.size() + 67, 0x01);  // a trailing partial record is no node
  const auto decoded = packet::DecodeNodeDirectory(bytes);
  ASSERT_EQ(decoded.size(), 4u);
  EXPECT_EQ(decoded[2].node_number, 65535);
  EXPECT_EQ(decoded[1].name, nodes[1].name);
  EXPECT_EQ(packet::NodeNumbersOfDirectory(bytes), packet::AllNodes(decoded));
  const packet::DestinationList from_numbers =
      packet::NetDestinations(packet::NodeNumbersOfDirectory(bytes));
  const packet::DestinationList from_records = packet::NetDestinations(decoded);
  EXPECT_EQ(from_numbers.nodes, from_records.nodes);
  EXPECT_EQ(from_numbers.encoded, from_records.encoded);
  EXPECT_EQ(from_numbers.progress, "@1, @7, @65535, @7.");
  // A group's text puts a space after each node, the last included, while the whole net's has
  // commas and a closing full stop. The encoded list is two bytes a node, low byte first, so 7
  // becomes 07 00.
  EXPECT_EQ(packet::GroupDestinations(decoded, 2).progress, "@7 @7 ");
  EXPECT_EQ(packet::GroupDestinations(decoded, 2).encoded,
            (platform::Bytes{0x07, 0x00, 0x07, 0x00}));
}

// An empty list gives empty text in both forms; the whole-net form must not leave a lone full stop
// behind.
TEST(Destinations, ProgressTexts) {
  const std::vector<std::uint16_t> three{1, 7, 12}, one{65535}, none;
  EXPECT_EQ(packet::ProgressToAll(three), "@1, @7, @12.");
  EXPECT_EQ(packet::ProgressToAll(one), "@65535.");
  EXPECT_EQ(packet::ProgressToAll(none), "");
  EXPECT_EQ(packet::ProgressToGroup(three), "@1 @7 @12 ");
  EXPECT_EQ(packet::ProgressToGroup(none), "");
}

// Keeps a network on disk in which we are node 7 and method 10 has a password. Call Make before
// any send, since it writes the tree and fills the settings the sends take; a test may then
// rewrite single files in the tree.
class BatchSendTest : public ::testing::Test {
 protected:
  void Make(std::vector<packet::NodeRecord> nodes) {
    fixtures::NetworkSpec spec;
    spec.own_node = 7;
    spec.nodes = std::move(nodes);
    spec.passwords = fixtures::Passwords({{10, "net-update"}});
    s = fixtures::MakeNetwork(tree, spec);
  }
  // Splits whatever the spool holds now into packets. A spool that does not split cleanly fails
  // the test here with its reason, and the packets are still returned so that later checks can add
  // detail.
  std::vector<fixtures::Packet> Spool() {
    std::vector<fixtures::Packet> packets;
    std::string error;
    EXPECT_TRUE(fixtures::SplitSpool(tree.ReadBytes("NET/P99.NET"), packets, error)) << error;
    return packets;
  }
  // Builds the packet a send should have appended, with a payload made by the reference encryption
  // of the fixtures and not by the code under test. Node 7, password and method 10 must agree with
  // what Make sets up.
  fixtures::Packet Expected(std::vector<std::uint16_t> to, const std::string& name,
                            const std::string& data) {
    return fixtures::FileUpdateToAll(
        7, std::move(to), fixtures::ReferenceUpdatePayload("net-update", 10, name, BytesOf(data)));
  }
  fixtures::FixedClock clock;
  fixtures::BbsTree tree;
  settings::SettingsInForce s;
  platform::BufferPort console;
};

// The list includes node 7, which is our own: a whole-net send does not leave the sender out, and
// the count of 3 systems includes it.
TEST_F(BatchSendTest, FileToThreeNodes) {
  Make(fixtures::Nodes({{1, 1}, {7, 2}, {12, 1}}));
  tree.WriteFile("NET/WWIVNEWS.NET", "news of the week");
  packet::BatchSendFile(console, s, "WWIVNEWS.NET");
  EXPECT_EQ(console.text,
            "\r\nSending the file 'WWIVNEWS.NET' to @1, @7, @12.\nSent 'WWIVNEWS.NET' to 3 "
            "Systems\n");
  auto packets = Spool();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_TRUE(fixtures::SamePacket(
      packets[0], Expected({1, 7, 12}, "WWIVNEWS.NET", "news of the week"), clock.now()));
}

TEST_F(BatchSendTest, TrailingPartialRecordIsIgnored) {
  Make({});
  // Replaces the empty directory from Make with three whole records followed by ten stray bytes,
  // which must add neither a destination nor an error.
  tree.WriteNodeDirectory("NET\\", fixtures::Nodes({{4, 1}, {5, 1}, {6, 2}}), "0123456789");
  tree.WriteFile("NET/CONNECT.0", "c0");
  packet::BatchSendConnect(console, s, 0);
  EXPECT_EQ(console.text, "\r\nSending CONNECT.0 To @4, @5, @6.\nSent CONNECT.0 to 3 Systems\n");
  auto packets = Spool();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_TRUE(
      fixtures::SamePacket(packets[0], Expected({4, 5, 6}, "CONNECT.0", "c0"), clock.now()));
}

TEST(NodeDirectory, AFullDirectoryKeepsItsNodesWhateverPartialRecordFollows) {
  // 65535 records is the most a destination list can carry; bytes after the last whole record
  // are no record, however large the directory is.
  platform::Bytes full;
  // Room for one record more than the loop writes, so the buffer of over 4 MB is not moved while
  // it grows.
  full.reserve(65536 * packet::kNodeRecordSize);
  for (std::uint32_t i = 0; i < 65535; ++i) {
    packet::NodeRecord r;
    // Numbers run from 1 to 65535, so the cast does not wrap and the last record can be told by
    // its number.
    r.node_number = static_cast<std::uint16_t>(i + 1);
    r.group = static_cast<std::uint8_t>(i % 7);
    const auto record = packet::EncodeNodeRecord(r);
    full.insert(full.end(), record.begin(), record.end());
  }
  const struct {
    const char* why;
    std::size_t extra;  // bytes after the 65535 whole records
    bool read;
  } cases[] = {
      {"exactly 65535 records", 0, true},
      {"a trailing partial record of 10 bytes", 10, true},
      {"a trailing partial record of 67 bytes", 67, true},
      {"a 65536th whole record", 68, false},
  };
  fixtures::BbsTree tree;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    platform::Bytes bytes = full;
    // The tail is filled with 0x5A. With 68 extra bytes it amounts to one more whole record, the
    // 65536th, and both readers must refuse the directory; 10 or 67 bytes are ignored.
    bytes.resize(full.size() + c.extra, 0x5A);
    tree.WriteBytes("NET/BBSDATA.NET", bytes);
    std::vector<std::uint16_t> numbers;
    std::vector<packet::NodeRecord> records;
    std::string numbers_error, records_error;
    // The numbers-only reader and the full reader are held to the same limit, each with its own
    // error text, so neither can accept a directory the other refuses.
    EXPECT_EQ(packet::ReadNodeNumbers("NET\\", numbers, numbers_error), c.read) << numbers_error;
    EXPECT_EQ(packet::ReadNodeDirectory("NET\\", records, records_error), c.read) << records_error;
    if (c.read) {
      ASSERT_EQ(numbers.size(), 65535u);
      EXPECT_EQ(numbers.back(), 65535);
      ASSERT_EQ(records.size(), 65535u);
      EXPECT_EQ(records.back().node_number, 65535);
      EXPECT_EQ(records.back().group, 65534 % 7);
    } else {
      EXPECT_NE(numbers_error.find("BBSDATA.NET"), std::string::npos) << numbers_error;
      EXPECT_NE(records_error.find("BBSDATA.NET"), std::string::npos) << records_error;
    }
  }
}

TEST(WholeNetList, ANodeDirectoryRewrittenWithinItsTimestampsTickIsReadAgain) {
  // The whole net's list is kept while BBSDATA.NET's state stays. Where timestamps keep whole
  // seconds, the network software's rewrite in the second of a send leaves that state as it was.
  fixtures::CoarseTimestampMount coarse;
  if (!coarse.ok()) GTEST_SKIP() << "no ext2 image can be mounted here (root and a loop device)";
  const std::string mount = coarse.path().string();
  // Has to come before the tree is built, so that the tree's temporary directory lands on the
  // coarse mount. The tree is declared later and so destroyed first, before the variable is
  // restored and the mount goes away.
  const platform::testing::ScopedEnv on_mount("TMPDIR", mount.c_str());
  fixtures::FixedClock clock;
  fixtures::BbsTree tree;
  fixtures::NetworkSpec spec;
  spec.own_node = 7;
  spec.passwords = fixtures::Passwords({{10, "net-update"}});
  // Both directory writes have to fall in the same second for their timestamps to be equal, so the
  // test begins at the start of one.
  fixtures::CoarseTimestampMount::StartOfSecond();
  spec.nodes = fixtures::Nodes({{1, 1}, {7, 2}, {12, 1}});
  const settings::SettingsInForce s = fixtures::MakeNetwork(tree, spec);
  tree.WriteFile("NET/WWIVNEWS.NET", "news");
  platform::BufferPort console;
  packet::BatchSendFile(console, s, "WWIVNEWS.NET");
  // One node renumbered in place: the same size, the same inode, the same second.
  tree.WriteNodeDirectory("NET\\", fixtures::Nodes({{1, 1}, {7, 2}, {13, 1}}));
  // Waits 25 ms beyond the time for which a listing counts as fresh, so that the second send has
  // to look at the directory again. The wait must stay short enough for the rewrite to share its
  // second with the first write.
  std::this_thread::sleep_for(std::chrono::milliseconds(platform::kListingFreshForMs + 25));
  packet::BatchSendFile(console, s, "WWIVNEWS.NET");
  std::vector<fixtures::Packet> packets;
  std::string error;
  ASSERT_TRUE(fixtures::SplitSpool(tree.ReadBytes("NET/P99.NET"), packets, error)) << error;
  ASSERT_EQ(packets.size(), 2u) << console.text;
  EXPECT_EQ(packets[0].destinations, (std::vector<std::uint16_t>{1, 7, 12}));
  // Node 12 became 13 between the sends. A list kept from the first send would show 12 here.
  EXPECT_EQ(packets[1].destinations, (std::vector<std::uint16_t>{1, 7, 13})) << console.text;
}

// BBSLIST.3 concerns group 3, nodes 30 and 31, yet nodes 1 and 40 of other groups get it too. The
// number picks the file, not the destinations.
TEST_F(BatchSendTest, GroupListGoesToEveryNodeNotOnlyTheGroup) {
  Make(fixtures::Nodes({{1, 1}, {30, 3}, {40, 4}, {31, 3}}));
  tree.WriteFile("NET/BBSLIST.3", "@30 ...\r\n");
  packet::BatchSendBbsList(console, s, 3);
  EXPECT_EQ(console.text,
            "\r\nSending BBSLIST.3 To @1, @30, @40, @31.\nSent BBSLIST.3 to 4 Systems\n");
  auto packets = Spool();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_TRUE(fixtures::SamePacket(
      packets[0], Expected({1, 30, 40, 31}, "BBSLIST.3", "@30 ...\r\n"), clock.now()));
}

TEST_F(BatchSendTest, EmptyDirectoryAndSingleNode) {
  Make({});
  tree.WriteFile("NET/BBSLIST.NET", "lists");
  packet::BatchSendFile(console, s, "BBSLIST.NET");
  // No packet to nobody: it would go to system 0, our own BBS.
  EXPECT_EQ(console.text,
            "\r\nSending the file 'BBSLIST.NET' to \r\n!! ERROR:  No systems in BBSDATA.NET - "
            "nothing was sent !!\r\n");
  EXPECT_TRUE(Spool().empty());
  // The directory gains its first node between two sends with the same settings, and the second
  // send must see it. The port only appends, so its text is cleared before the next exact
  // comparison.
  tree.WriteNodeDirectory("NET\\", fixtures::Nodes({{9, 1}}));
  console.text.clear();
  packet::BatchSendFile(console, s, "BBSLIST.NET");
  EXPECT_EQ(console.text,
            "\r\nSending the file 'BBSLIST.NET' to @9.\nSent 'BBSLIST.NET' to 1 Systems\n");
  auto packets = Spool();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].destinations, (std::vector<std::uint16_t>{9}));
}

// Three failures in turn: the file to send is missing, the directory is missing, and the spool
// cannot be written. Each must name the file at fault, and none may claim that anything was sent.
TEST_F(BatchSendTest, NothingIsSentWhenAFileIsMissingOrUnwritable) {
  Make(fixtures::Nodes({{1, 1}}));
  tree.WriteFile("NET/FBACKHDR.NET", "hdr");

  packet::BatchSendBbsList(console, s, 4);
  EXPECT_EQ(console.text, "\r\n!! ERROR:  File BBSLIST.4 Not found !!\r\n");

  tree.Remove("NET/BBSDATA.NET");
  console.text.clear();
  packet::BatchSendFile(console, s, "FBACKHDR.NET");
  EXPECT_NE(console.text.find("BBSDATA.NET"), std::string::npos) << console.text;
  EXPECT_EQ(console.text.find("Sent "), std::string::npos) << console.text;
  EXPECT_FALSE(tree.Exists("NET/P99.NET"));

  tree.WriteNodeDirectory("NET\\", fixtures::Nodes({{1, 1}}));
  // A directory standing where the spool belongs makes opening it for writing fail, whatever
  // rights the test runs with.
  tree.MakeDir("NET/P99.NET");
  console.text.clear();
  packet::BatchSendFile(console, s, "FBACKHDR.NET");
  EXPECT_NE(console.text.find("P99.NET"), std::string::npos) << console.text;
  EXPECT_EQ(console.text.find("Sent "), std::string::npos) << console.text;
}

TEST_F(BatchSendTest, EncryptionFailureIsShownWithoutTheProgress) {
  Make(fixtures::Nodes({{1, 1}}));
  // At 32644 bytes the file is too long to send once encrypted. The exact text shows that the
  // refusal comes before any progress is printed, and no spool is created.
  tree.WriteFile("NET/BBSLIST.2", std::string(32644, 'x'));
  packet::BatchSendBbsList(console, s, 2);
  EXPECT_EQ(console.text, "\n'BBSLIST.2' is too big to send through the network!\n\nAborted!\n");
  EXPECT_FALSE(tree.Exists("NET/P99.NET"));
}

TEST_F(BatchSendTest, EachVoiceFramesAnUnreadableDirectoryItsOwnWay) {
  // The one file send serves both modes: the console names the file before the directory is
  // read and shows no encryption progress; the status window reads first and says why.
  Make(fixtures::Nodes({{1, 1}}));
  tree.WriteFile("NET/A.TXT", "data");
  tree.Remove("NET/BBSDATA.NET");
  struct Case {
    packet::Voice voice;
    const char* sending;
    const char* starts;
    const char* ends;
  };
  const Case cases[] = {
      {packet::Voice::console, "\r\nSending the file 'A.TXT' to ",
       "\r\nSending the file 'A.TXT' to \r\n!! ERROR:  ", " - nothing was sent !!\r\n"},
      {packet::Voice::status, "  Sending the file 'A.TXT' to ", "  Encrypting 'A.TXT'...",
       " - nothing was sent !!\n"},
  };
  for (const Case& c : cases) {
    platform::BufferPort out;
    EXPECT_FALSE(
        packet::SendFileUpdate(out, c.voice, s, "A.TXT", packet::Reach{}, c.sending, "'A.TXT'"));
    const std::string& text = out.text;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
    // Must stop the test when the text is too short: the subtraction below is unsigned and would
    // wrap, and substr would throw.
    ASSERT_GE(text.size(), std::string(c.ends).size());
    EXPECT_EQ(text.substr(text.size() - std::string(c.ends).size()), c.ends) << text;
    EXPECT_NE(text.find("BBSDATA.NET"), std::string::npos) << text;
    if (c.voice == packet::Voice::status) {
      // The status voice has finished encrypting, hence Done!, before the directory is read. The
      // failure follows at once, and the line that announces the sending is not shown.
      EXPECT_NE(text.find("Done!\n  !! ERROR:  "), std::string::npos) << text;
      EXPECT_EQ(text.find("Sending"), std::string::npos) << text;
    }
    EXPECT_FALSE(tree.Exists("NET/P99.NET"));
  }
}

}  // namespace
