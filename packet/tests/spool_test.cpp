#include "packet/spool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "packet/packet_header.h"
#include "packet/send.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/fixed_clock.h"
#include "tests/fixtures/spool_packets.h"

namespace {

using fixtures::BytesOf;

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
  const std::uint8_t want[24] = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07,
                                 0x0A, 0x09, 0x0C, 0x0B, 0x0E, 0x0D, 0x14, 0x13,
                                 0x12, 0x11, 0xFE, 0xFF, 0x00, 0x00, 0x18, 0x17};
  EXPECT_TRUE(std::equal(b.begin(), b.end(), want));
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
  std::vector<std::uint8_t> biggest(65535, 0x41), too_big(65536, 0x41);
  EXPECT_TRUE(packet::AssemblePacket(FileUpdate(1), {}, biggest, out, error)) << error;
  EXPECT_EQ(out.size(), 24u + 65535u);
  EXPECT_FALSE(packet::AssemblePacket(FileUpdate(1), {}, too_big, out, error));
  EXPECT_NE(error.find("65536"), std::string::npos) << error;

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
  tree.MakeDir("NET");
  std::string error;
  auto first = BytesOf("first"), second = BytesOf("second!");
  platform::BufferPort out;
  const auto to_five = packet::EncodeDestinations(std::vector<std::uint16_t>{5});
  ASSERT_TRUE(packet::SendPacket(out, packet::Voice::status, "NET\\",
                                 {FileUpdate(1), to_five, first}, "Sending to ", "@5."))
      << out.text;
  ASSERT_TRUE(packet::SendPacket(out, packet::Voice::status, "net\\", {FileUpdate(1), {}, second}))
      << out.text;
  EXPECT_EQ(out.text, "Sending to @5.");
  auto spool = tree.ReadBytes("NET/P99.NET");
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
      std::string before = tree.ReadFile("NET/P99.NET");
      platform::BufferPort out;
      const auto to_one = packet::EncodeDestinations(std::vector<std::uint16_t>{1});
      EXPECT_FALSE(packet::SendPacket(out, voice, "NET\\", {FileUpdate(1), to_one, BytesOf("x")},
                                      "Sending to ", "@1."));
      // The progress was printed, so a status line ends before the error line.
      const std::string frame_start = voice == packet::Voice::status
                                          ? "Sending to @1.\n  !! ERROR:  "
                                          : "Sending to @1.\r\n!! ERROR:  ";
      const std::string frame_end = voice == packet::Voice::status ? " - nothing was sent !!\n"
                                                                   : " - nothing was sent !!\r\n";
      EXPECT_EQ(out.text.substr(0, frame_start.size()), frame_start) << out.text;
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
  const platform::Bytes too_big(packet::kMaxPacketPayload + 1, 0x41);
  struct Case {
    packet::Voice voice;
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
    EXPECT_EQ(out.text.rfind(c.starts, 0), 0u) << out.text;
    EXPECT_EQ(out.text.find("Sending"), std::string::npos) << out.text;
    EXPECT_FALSE(tree.Exists("NET/P99.NET"));
  }
}

}  // namespace
