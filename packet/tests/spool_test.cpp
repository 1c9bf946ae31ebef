/*
 * Tests how packets are laid out, appended to the spool NET/P99.NET, and cut away when the end of
 * the spool is torn. A packet is a 24-byte little-endian header, two bytes per destination, then
 * the payload, and the next packet follows with nothing between. The header and AssemblePacket are
 * checked in memory; SendPacket and CutTornTail work on files in a BbsTree. The failure cases
 * compare files before and after the call, since a refused or failed operation must not change
 * them. Tests that check the sent time construct a FixedClock before building a packet.
 */
#include "packet/spool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "packet/packet_header.h"
#include "packet/send.h"
#include "packet/tests/random_bytes.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/fixed_clock.h"
#include "tests/fixtures/full_disk.h"
#include "tests/fixtures/spool_packets.h"

namespace {

using fixtures::BytesOf;

// Method 10 marks a file update. The destination list is passed to AssemblePacket and SendPacket
// separately, so the one address serves packets with no destinations, one or many; fields not set
// here keep their defaults.
packet::PacketAddress FileUpdate(std::uint16_t own) {
  packet::PacketAddress a;
  a.to_user = 1;
  a.from_system = own;
  a.main_type = 9;
  a.minor_type = 99;
  a.method = 10;
  return a;
}

TEST(PacketHeader, BuildsEveryFieldAndStampsTheTime) {
  fixtures::FixedClock clock;
  // from_user is not among the arguments and comes out as 1. The values passed differ from each
  // other, so two fields swapped in the builder would fail below.
  packet::PacketHeader h = packet::BuildPacketHeader(3, 4, 5, 6, 7, 8, 65535, 99);
  EXPECT_EQ(h.to_system, 3);
  EXPECT_EQ(h.to_user, 4);
  EXPECT_EQ(h.from_system, 5);
  EXPECT_EQ(h.from_user, 1);
  EXPECT_EQ(h.main_type, 6);
  EXPECT_EQ(h.minor_type, 7);
  EXPECT_EQ(h.list_len, 8);
  EXPECT_EQ(h.length, 65535u);
  EXPECT_EQ(h.method, 99);
  EXPECT_EQ(h.sent_time, clock.now());
}

TEST(PacketHeader, EncodesAtTheFixedOffsets) {
  packet::PacketHeader h;
  // The bytes of the 16-bit fields and of the time all differ, so a swapped byte order or a
  // shifted offset shows in the comparison.
  h.to_system = 0x0102;
  h.to_user = 0x0304;
  h.from_system = 0x0506;
  h.from_user = 0x0708;
  h.main_type = 0x090A;
  h.minor_type = 0x0B0C;
  h.list_len = 0x0D0E;
  h.sent_time = 0x11121314;
  h.length = 0x0000FFFE;
  h.method = 0x1718;
  auto b = packet::EncodePacketHeader(h);
  // Seven 16-bit fields put sent_time at offset 14 and length at 18. Offset 14 is no multiple of
  // four, so a struct with the usual alignment, copied straight from memory, would have two
  // padding bytes there and not match.
  const std::uint8_t want[24] = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07,
                                 0x0A, 0x09, 0x0C, 0x0B, 0x0E, 0x0D, 0x14, 0x13,
                                 0x12, 0x11, 0xFE, 0xFF, 0x00, 0x00, 0x18, 0x17};
  EXPECT_TRUE(std::equal(b.begin(), b.end(), want));
  // Decoding is checked by encoding its result again: a field read from the wrong place would
  // change the bytes.
  packet::PacketHeader back = packet::DecodePacketHeader(b);
  EXPECT_EQ(packet::EncodePacketHeader(back), b);
}

TEST(AssemblePacket, ThreeDestinationsThenThePayload) {
  fixtures::FixedClock clock;
  std::vector<std::uint16_t> nodes{1, 7, 12};
  auto payload = BytesOf("payload bytes");
  platform::Bytes out;
  std::string error;
  ASSERT_TRUE(
      packet::AssemblePacket(FileUpdate(2), packet::EncodeDestinations(nodes), payload, out, error))
      << error;
  // Three destinations take 6 bytes and the text 13, so the packet is 24 + 6 + 13 = 43 bytes.
  ASSERT_EQ(out.size(), 24 + 6 + payload.size());
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 24, out.begin() + 30),
            (std::vector<std::uint8_t>{0x01, 0x00, 0x07, 0x00, 0x0C, 0x00}));
  std::vector<fixtures::Packet> packets;
  ASSERT_TRUE(fixtures::SplitSpool(out, packets, error)) << error;
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_TRUE(
      fixtures::SamePacket(packets[0], fixtures::FileUpdateToAll(2, nodes, payload), clock.now()));
}

TEST(AssemblePacket, RefusesWhatTheHeaderCannotDescribe) {
  platform::Bytes out;
  std::string error;
  // The header's length field is 32 bits wide, yet a payload is refused from 65536 bytes on. The
  // pair stands on either side of that limit.
  std::vector<std::uint8_t> biggest(65535, 0x41), too_big(65536, 0x41);
  EXPECT_TRUE(packet::AssemblePacket(FileUpdate(1), {}, biggest, out, error)) << error;
  EXPECT_EQ(out.size(), 24u + 65535u);
  EXPECT_FALSE(packet::AssemblePacket(FileUpdate(1), {}, too_big, out, error));
  EXPECT_NE(error.find("65536"), std::string::npos) << error;

  // The limit is on the count of destinations, not on their bytes: 65535 of them encode to 131070
  // bytes and still pass, with an empty payload. One more would not fit the 16-bit list_len.
  std::vector<std::uint16_t> most(65535, 7), too_many(65536, 7);
  EXPECT_TRUE(
      packet::AssemblePacket(FileUpdate(1), packet::EncodeDestinations(most), {}, out, error))
      << error;
  EXPECT_FALSE(
      packet::AssemblePacket(FileUpdate(1), packet::EncodeDestinations(too_many), {}, out, error));
  EXPECT_NE(error.find("destinations"), std::string::npos) << error;
}

TEST(Spool, FirstPacketCreatesItAndTheSecondFollowsDirectly) {
  fixtures::FixedClock clock;
  fixtures::BbsTree tree;
  // SendPacket creates the spool file but not its directory; without this line the first send
  // would fail.
  tree.MakeDir("NET");
  std::string error;
  auto first = BytesOf("first"), second = BytesOf("second!");
  platform::BufferPort out;
  const auto to_five = packet::EncodeDestinations(std::vector<std::uint16_t>{5});
  ASSERT_TRUE(packet::SendPacket(out, packet::Voice::status, "NET\\",
                                 {FileUpdate(1), to_five, first}, "Sending to ", "@5."))
      << out.text;
  // The lower-case directory must reach the same spool. An empty destination list adds no bytes,
  // and with no progress texts given a successful send prints nothing, so out.text still holds
  // just the first call's line.
  ASSERT_TRUE(packet::SendPacket(out, packet::Voice::status, "net\\", {FileUpdate(1), {}, second}))
      << out.text;
  EXPECT_EQ(out.text, "Sending to @5.");
  auto spool = tree.ReadBytes("NET/P99.NET");
  // The packets are 24 + 2 + 5 = 31 and 24 + 7 = 31 bytes, 62 in total; a separator or padding
  // between them would break the sum.
  ASSERT_EQ(spool.size(), 24 + 2 + first.size() + 24 + second.size());
  std::vector<fixtures::Packet> packets;
  ASSERT_TRUE(fixtures::SplitSpool(spool, packets, error)) << error;
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_TRUE(
      fixtures::SamePacket(packets[0], fixtures::FileUpdateToAll(1, {5}, first), clock.now()));
  EXPECT_TRUE(
      fixtures::SamePacket(packets[1], fixtures::FileUpdateToAll(1, {}, second), clock.now()));
}

TEST(Spool, FailedAppendLeavesTheSpoolAsItWas) {
  struct Case {
    const char* why;
    // Puts the obstacle into a fresh tree before the send. The case without a network directory
    // leaves the tree empty.
    void (*prepare)(const fixtures::BbsTree&);
    bool needs_permissions;
  };
  const Case cases[] = {
      {"a directory where the spool should be",
       [](const fixtures::BbsTree& t) { t.MakeDir("NET/P99.NET"); }, false},
      {"no network directory at all", [](const fixtures::BbsTree&) {}, false},
      {"a read-only spool",
       [](const fixtures::BbsTree& t) {
         t.WriteFile("NET/P99.NET", "old packets");
         // The permissions change has to come after the write, since the file is read-only from
         // here on.
         std::filesystem::permissions(t.Host("NET/P99.NET"), std::filesystem::perms::owner_read);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.needs_permissions && ::geteuid() == 0) continue;  // root writes anyway
    for (packet::Voice voice : {packet::Voice::status, packet::Voice::console}) {
      fixtures::BbsTree tree;
      c.prepare(tree);
      // Taken after prepare, so the comparison at the end covers whatever the obstacle left at
      // that path.
      std::string before = tree.ReadFile("NET/P99.NET");
      platform::BufferPort out;
      const auto to_one = packet::EncodeDestinations(std::vector<std::uint16_t>{1});
      EXPECT_FALSE(packet::SendPacket(out, voice, "NET\\", {FileUpdate(1), to_one, BytesOf("x")},
                                      "Sending to ", "@1."));
      // The progress was printed, so a status line ends before the error line.
      const std::string frame_start = voice == packet::Voice::status
                                          ? "Sending to @1.\n  !! ERROR:  "
                                          : "Sending to @1.\r\n!! ERROR:  ";
      // Status lines end in a bare newline and console lines in a carriage return and newline. The
      // reason between the two frame parts is left open, except that it must name P99.NET.
      const std::string frame_end = voice == packet::Voice::status ? " - nothing was sent !!\n"
                                                                   : " - nothing was sent !!\r\n";
      EXPECT_EQ(out.text.substr(0, frame_start.size()), frame_start) << out.text;
      // Stops the test before the subtraction below could wrap around on a text shorter than the
      // frame.
      ASSERT_GE(out.text.size(), frame_end.size());
      EXPECT_EQ(out.text.substr(out.text.size() - frame_end.size()), frame_end) << out.text;
      EXPECT_NE(out.text.find("P99.NET"), std::string::npos) << out.text;
      EXPECT_EQ(tree.ReadFile("NET/P99.NET"), before);
    }
  }
}

TEST(Spool, APacketTheHeaderCannotDescribeIsRefusedBeforeAnythingIsPrinted) {
  fixtures::BbsTree tree;
  tree.MakeDir("NET");
  // One byte over the limit, 65536 in all, which is the number the error texts must show.
  const platform::Bytes too_big(packet::kMaxPacketPayload + 1, 0x41);
  struct Case {
    packet::Voice voice;
    // Says that the caller has left text on the current line, so the error must begin with a line
    // break of its own. The break follows the voice: "\n" for status, "\r\n" for console.
    bool mid_line;
    const char* starts;
  };
  const Case cases[] = {
      {packet::Voice::status, false, "  !! ERROR:  The payload of 65536 bytes"},
      {packet::Voice::status, true, "\n  !! ERROR:  The payload of 65536 bytes"},
      {packet::Voice::console, true, "\r\n!! ERROR:  The payload of 65536 bytes"}};
  for (const Case& c : cases) {
    platform::BufferPort out;
    EXPECT_FALSE(packet::SendPacket(out, c.voice, "NET\\", {FileUpdate(1), {}, too_big},
                                    "Sending to ", "@1.", c.mid_line));
    // rfind with position 0 can match at the start alone, so this means "begins with". The size is
    // checked before the progress text is printed and before the spool is opened, hence no
    // "Sending" and no P99.NET.
    EXPECT_EQ(out.text.rfind(c.starts, 0), 0u) << out.text;
    EXPECT_EQ(out.text.find("Sending"), std::string::npos) << out.text;
    EXPECT_FALSE(tree.Exists("NET/P99.NET"));
  }
}

// A whole packet, then a header whose length has its high bits set and `tail_bytes` after it in
// all: the torn tail is the rest of the spool, whatever its size.
struct TornAfterBadHeader {
  // What must remain of the spool after a cut; its size is also the offset where the tail begins.
  std::vector<std::uint8_t> whole;
  std::vector<std::uint8_t> spool;
  // Copies the bytes from the bad header to the end, which is what P99.BAD has to receive.
  std::vector<std::uint8_t> Tail() const {
    return std::vector<std::uint8_t>(spool.begin() + static_cast<std::ptrdiff_t>(whole.size()),
                                     spool.end());
  }
};
// tail_bytes includes the 24-byte bad header and must not be less than that, because the unsigned
// subtraction for the random part would wrap around. The seed makes the random bytes repeatable.
TornAfterBadHeader MakeTornAfterBadHeader(std::size_t tail_bytes, unsigned seed) {
  TornAfterBadHeader t;
  t.whole = fixtures::EncodePacket(fixtures::MakePacket(0, 1, 1, 20, 0, 0, {1, 7}, {'!'}));
  packet::PacketHeader bad = packet::BuildPacketHeader(7, 1, 1, 20, 0, 0, 0x0300, 0);
  // 0x00050010 is 327696, far above the 65535 a payload may have. Its low half alone is 16, so
  // code that looked at only 16 bits would take the header for that of a small packet and go on
  // reading inside the tail.
  bad.length = 0x00050010;
  const auto header = packet::EncodePacketHeader(bad);
  t.spool = t.whole;
  t.spool.insert(t.spool.end(), header.begin(), header.end());
  const std::vector<std::uint8_t> rest = packet_test::RandomBytes(tail_bytes - header.size(), seed);
  t.spool.insert(t.spool.end(), rest.begin(), rest.end());
  return t;
}

// The tail is measured against kCutPiece to reach the edges of a copy done piece by piece: a
// half-filled last piece, no remainder at all, and a last piece of a single byte. Existing
// contents of P99.BAD must stay in front of the new tail.
TEST(CutTornTail, ATailOfManyPiecesMovesToTheBadFileByteForByte) {
  const struct {
    const char* why;
    std::size_t tail;
    const char* bad_before;  // null: no P99.BAD
  } cases[] = {
      {"two and a half pieces into a new P99.BAD", packet::kCutPiece * 5 / 2, nullptr},
      {"two and a half pieces after what P99.BAD held", packet::kCutPiece * 5 / 2, "older"},
      {"exactly two pieces", packet::kCutPiece * 2, "older"},
      {"one piece and a byte", packet::kCutPiece + 1, nullptr},
  };
  unsigned seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fixtures::BbsTree tree;
    tree.MakeDir("NET");
    const TornAfterBadHeader torn = MakeTornAfterBadHeader(c.tail, seed++);
    tree.WriteBytes("NET/P99.NET", torn.spool);
    if (c.bad_before != nullptr) tree.WriteFile("NET/P99.BAD", c.bad_before);
    // On success cut receives the number of bytes moved and at the offset where the tail began,
    // which is the new size of P99.NET.
    std::uint64_t cut = 0, at = 0;
    std::string error;
    ASSERT_TRUE(packet::CutTornTail("NET\\", cut, at, error)) << error;
    EXPECT_EQ(cut, c.tail);
    EXPECT_EQ(at, torn.whole.size());
    EXPECT_EQ(tree.ReadBytes("NET/P99.NET"), torn.whole);
    std::vector<std::uint8_t> bad = fixtures::BytesOf(c.bad_before != nullptr ? c.bad_before : "");
    const std::vector<std::uint8_t> tail = torn.Tail();
    bad.insert(bad.end(), tail.begin(), tail.end());
    EXPECT_TRUE(tree.ReadBytes("NET/P99.BAD") == bad) << "P99.BAD is not what it held and the tail";
  }
}

// A cut that cannot copy the whole tail leaves both files as they were, so that once the cause
// is gone, the cut puts the tail in P99.BAD once.
TEST(CutTornTail, ACopyThatFailsPartWayLeavesBothFilesAsTheyWere) {
  // Two and a half pieces, so that a copy can fail after one piece has already been written in
  // full.
  const std::size_t tail = packet::kCutPiece * 5 / 2;
  const std::string older = "older";
  const struct {
    // The first limit leaves room for "older" and one and a half pieces: the first piece is
    // written and the second breaks off, so the copy has to be undone. The second limit stops the
    // copy within the first piece, when P99.BAD is new. In the other two cases P99.BAD cannot be
    // opened at all.
    const char* why;
    bool bad_before;           // P99.BAD holds `older`
    std::uint64_t size_limit;  // RLIMIT_FSIZE during the cut (0: none)
    void (*prepare)(const fixtures::BbsTree&);
    const char* says;
    bool needs_permissions;
  } cases[] = {
      {"a file-size limit in the second piece", true, older.size() + packet::kCutPiece * 3 / 2,
       nullptr, "file-size limit", false},
      {"a file-size limit in the first piece, no P99.BAD before", false, packet::kCutPiece / 2,
       nullptr, "file-size limit", false},
      {"a read-only P99.BAD", true, 0,
       [](const fixtures::BbsTree& t) {
         std::filesystem::permissions(t.Host("NET/P99.BAD"), std::filesystem::perms::owner_read);
       },
       "Couldn't open", true},
      {"a directory in P99.BAD's place", false, 0,
       [](const fixtures::BbsTree& t) { t.MakeDir("NET/P99.BAD"); }, "Couldn't open", false},
  };
  unsigned seed = 11;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.needs_permissions && ::geteuid() == 0) continue;  // root writes anyway
    fixtures::BbsTree tree;
    tree.MakeDir("NET");
    const TornAfterBadHeader torn = MakeTornAfterBadHeader(tail, seed++);
    tree.WriteBytes("NET/P99.NET", torn.spool);
    if (c.bad_before) tree.WriteFile("NET/P99.BAD", older);
    // Runs after P99.BAD is written, because the read-only case changes the permissions of that
    // very file.
    if (c.prepare != nullptr) c.prepare(tree);
    // Starts at 1 so that the check for 0 below proves that a failed call resets it.
    std::uint64_t cut = 1, at = 0;
    std::string error;
    bool ok = true;
    {
      // The limit is in force only while this block runs. It must be lifted before the retry
      // below, and the optional stays empty in the cases without a limit.
      std::optional<fixtures::ScopedFullDisk> limit;
      if (c.size_limit != 0) limit.emplace(c.size_limit);
      ok = packet::CutTornTail("NET\\", cut, at, error);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(cut, 0u);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find("P99.BAD"), std::string::npos) << error;
    EXPECT_TRUE(tree.ReadBytes("NET/P99.NET") == torn.spool) << "P99.NET changed";
    // An earlier P99.BAD must be back to its old contents, and one that the copy created must be
    // gone. The case with a directory in its place matches neither branch.
    if (c.bad_before) {
      EXPECT_EQ(tree.ReadFile("NET/P99.BAD"), older);
    } else if (c.prepare == nullptr) {
      EXPECT_FALSE(tree.Exists("NET/P99.BAD")) << "the failed copy left a P99.BAD behind";
    }
    // Only a size limit goes away by itself; the other obstacles are still there, so a retry would
    // fail again.
    if (c.size_limit == 0) continue;
    ASSERT_TRUE(packet::CutTornTail("NET\\", cut, at, error)) << error;
    EXPECT_EQ(cut, tail);
    EXPECT_EQ(tree.ReadBytes("NET/P99.NET"), torn.whole);
    // Expected is the old contents and then the tail, once. Bytes left over from the failed
    // attempt would appear here in front of the tail.
    std::vector<std::uint8_t> bad = fixtures::BytesOf(c.bad_before ? older : "");
    const std::vector<std::uint8_t> moved = torn.Tail();
    bad.insert(bad.end(), moved.begin(), moved.end());
    EXPECT_TRUE(tree.ReadBytes("NET/P99.BAD") == bad) << "the tail is not in P99.BAD once";
  }
}

}  // namespace
