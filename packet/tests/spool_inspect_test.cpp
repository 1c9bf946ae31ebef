/*
 * Checks the reading side of the spool: the walk from header to header, the wording of each
 * packet, and the listing behind `korvex --inspect` with its exit statuses. Packets are made by
 * the program's own assembling and encrypting code, joined into a spool in memory or on disk, and
 * read back. Many expected offsets and sizes follow from the layout: a 24-byte header, two bytes
 * for each listed destination, then the payload. The later tests change the file between or during
 * listings to tell a malformed spool, status 1, from one that cannot be read, status 2.
 */
#include "packet/spool_inspect.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "packet/spool.h"
#include "packet/update_encryption.h"
#include "tests/fixtures/bbs_tree.h"

namespace {

using fixtures::BytesOf;

// Assembles one whole packet sent from node 7. A non-empty list goes with `to` 0 in these tests; a
// packet for a single node carries its number in `to` and no list. A failed assembly is reported
// but does not stop the test.
platform::Bytes Packet(std::uint16_t to, std::uint16_t to_user, std::uint16_t main,
                       std::uint16_t minor, std::uint16_t method, std::vector<std::uint16_t> list,
                       const platform::Bytes& payload) {
  packet::PacketAddress a{to, to_user, 7, main, minor, method};
  platform::Bytes out;
  std::string error;
  EXPECT_TRUE(packet::AssemblePacket(a, packet::EncodeDestinations(list), payload, out, error))
      << error;
  return out;
}

// Walks to the end, since the visitor returns true each time. The call itself must succeed even
// for a malformed spool, because damage is reported in the returned end and not by the result.
packet::SpoolWalkEnd Walk(const platform::Bytes& spool,
                          std::vector<std::uint64_t>* offsets = nullptr) {
  packet::SpoolWalkEnd end;
  std::string error;
  EXPECT_TRUE(packet::WalkSpool(
      spool.size(), packet::BytesReader(spool),
      [&](const packet::SpoolPacketAt& at) {
        if (offsets) offsets->push_back(at.offset);
        return true;
      },
      end, error));
  return end;
}

// Packet a is 24 + 6 + 1 = 31 bytes and b is 24 + 5 = 29, so the whole spool is 60. Each shorter
// length from 0 to 59 is walked, and the expected end is worked out here independently of the
// walker.
TEST(WalkSpool, EveryCutOfTwoPacketsIsFoundAtItsOffset) {
  platform::Bytes a = Packet(0, 1, 20, 0, 0, {1, 7, 12}, BytesOf("!"));
  platform::Bytes b = Packet(12, 1, 15, 99, 0, {}, BytesOf("hello"));
  platform::Bytes spool = a;
  spool.insert(spool.end(), b.begin(), b.end());
  std::vector<std::uint64_t> offsets;
  packet::SpoolWalkEnd whole = Walk(spool, &offsets);
  EXPECT_EQ(whole.fault, packet::SpoolFault::none);
  EXPECT_EQ(whole.packets, 2u);
  EXPECT_EQ(whole.boundary, spool.size());
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, a.size()}));

  for (std::size_t cut = 0; cut < spool.size(); ++cut) {
    platform::Bytes torn(spool.begin(), spool.begin() + static_cast<std::ptrdiff_t>(cut));
    packet::SpoolWalkEnd end = Walk(torn);
    // Finds the packet the cut falls in and how much of it is left. A cut at 27 leaves 27 bytes of
    // a: the header is whole but only 3 of the 6 list bytes are there, so the list is at fault. A
    // cut at 40 leaves 9 bytes of b, a torn header starting at offset 31.
    std::size_t start = cut < a.size() ? 0 : a.size();
    std::size_t left = cut - start;
    std::size_t list = start == 0 ? 6 : 0;
    packet::SpoolFault want = packet::SpoolFault::payload_past_end;
    if (left < 24)
      want = packet::SpoolFault::torn_header;
    else if (left - 24 < list)
      want = packet::SpoolFault::list_past_end;
    // Cuts at 0 and 31 fall on packet boundaries. Nothing is left over there, which the tests
    // above would take for a torn header, so they are put right last.
    if (cut == 0 || cut == a.size()) want = packet::SpoolFault::none;
    EXPECT_EQ(end.fault, want) << "cut at " << cut;
    EXPECT_EQ(end.boundary, want == packet::SpoolFault::none ? cut : start) << "cut at " << cut;
    EXPECT_EQ(end.packets, start == 0 ? 0u : 1u) << "cut at " << cut;
    if (want != packet::SpoolFault::none) {
      EXPECT_NE(end.message.find("offset " + std::to_string(start)), std::string::npos)
          << end.message;
    }
  }

  platform::Bytes bad = a;
  // Such a length also runs far past the end of this short spool, so the check also fixes which
  // fault wins: the impossible length is named, not the overrun.
  bad[20] = 1;  // length's high half
  EXPECT_EQ(Walk(bad).fault, packet::SpoolFault::length_high_bits);
}

TEST(WalkSpool, ReadsAFileWithoutMovingItsPosition) {
  fixtures::BbsTree tree;
  platform::Bytes spool = Packet(0, 1, 20, 0, 0, {1}, BytesOf("!"));
  // One stray byte is too little for a header, so the walk must end with a fault and put the
  // boundary just before it.
  spool.push_back(0);
  tree.WriteBytes("P99.NET", spool);
  int fd = ::open(tree.Host("P99.NET").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Any position other than 0 or the end will do. A walk that used plain reads would start at byte
  // 3 or leave the position changed; the last check looks for 3 again.
  ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
  packet::SpoolWalkEnd end;
  std::string error;
  // The empty visitor is deliberate: a caller that wants only the end of the walk may pass none.
  ASSERT_TRUE(packet::WalkSpoolFd(fd, {}, end, error)) << error;
  EXPECT_NE(end.fault, packet::SpoolFault::none);
  EXPECT_EQ(end.boundary, spool.size() - 1);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 3);
  ::close(fd);
}

struct DescribeCase {
  const char* why;
  platform::Bytes packet;
  std::string want;
};

// Runs one packet of each kind through the description with passwords and a directory at hand,
// then a file update with neither. Group 1 is nodes 1 and 12, group 2 is node 7, and there is no
// group 3.
TEST(DescribePacket, EveryKindTheProgramSends) {
  settings::MethodPasswords pw = fixtures::Passwords({{10, "file pw"}, {511, "all"}, {259, "g3"}});
  packet::InspectContext ctx;
  ctx.passwords = &pw;
  ctx.nodes = fixtures::Nodes({{1, 1}, {7, 2}, {12, 1}});
  // Encrypts with the password of the given method, so the method must be one of 10, 259 and 511
  // from the table above.
  auto update = [&](std::uint16_t method, const std::string& name, const std::string& data) {
    platform::Bytes out;
    std::string error;
    EXPECT_TRUE(packet::BuildUpdatePayload(pw, method, name, BytesOf(data), out, error));
    return out;
  };
  // The first line is 37 bytes with its return, the second 18 with its line end, and the filler
  // 1800: 1855 in all, shown as 1 855. The count is of the opened text, without the envelope.
  std::string mail =
      "757605909 Mail To All TESTNET SysOps\rTest Sysop #1 @7\r\n" + std::string(1800, 'x');
  platform::Bytes by_name = BytesOf("SYSOP");
  // The name ends with a zero byte, which BytesOf does not add. The 10 bytes reported later are
  // those of the mail text alone; the name and its zero are not counted.
  by_name.push_back(0);
  platform::Bytes mail_text = BytesOf("Hello\rbody");
  by_name.insert(by_name.end(), mail_text.begin(), mail_text.end());
  platform::Bytes sub_name = BytesOf("GENERAL");
  sub_name.push_back(0);
  platform::Bytes post = BytesOf("Subject");
  // A post's title ends at a zero byte, where mail ends its title with a return. The title, the
  // zero and the one-letter body make the 9 bytes expected, with or without a sub-type name in
  // front.
  post.push_back(0);
  post.push_back('b');
  sub_name.insert(sub_name.end(), post.begin(), post.end());
  // Destinations are worded by comparing them with the directory: {1, 7, 12} is all nodes and {1,
  // 12} is group 1, while {12, 1} is only 2 nodes. Group 3 has no members and its mail has no
  // list, so its number can come only from method 259, which is 256 + 3. Colour codes, a byte 3
  // and a digit, are dropped; other control bytes show as ^A and the like. The split string
  // literals keep that digit from being read as part of the hex escape.
  const DescribeCase cases[] = {
      {"file update to all", Packet(0, 1, 9, 99, 10, {1, 7, 12}, update(10, "BBSLIST.3", "abc")),
       "file update BBSLIST.3 for all 3 nodes"},
      {"file update to a group", Packet(0, 1, 9, 99, 10, {1, 12}, update(10, "CONNECT.1", "c")),
       "file update CONNECT.1 for group 1 (2 nodes)"},
      {"file update to one node", Packet(7, 1, 9, 99, 10, {}, update(10, "DE1.EXE", "")),
       "file update DE1.EXE for @7"},
      {"file update to some nodes", Packet(0, 1, 9, 99, 10, {12, 1}, update(10, "X", "")),
       "file update X for 2 nodes"},
      {"ping to all", Packet(0, 1, 20, 0, 0, {1, 7, 12}, BytesOf("!")), "ping to all 3 nodes"},
      {"ping to one", Packet(12, 1, 20, 0, 0, {}, BytesOf("!")), "ping to @12"},
      {"network SSM, colour codes dropped",
       Packet(0, 1, 15, 99, 0, {1, 7, 12},
              BytesOf("\x03"
                      "4[Network SSM]:\x03"
                      "2  hi")),
       "SSM to all 3 nodes: [Network SSM]:  hi"},
      {"group SSM", Packet(0, 1, 15, 1000, 0, {7}, BytesOf("Got New BBSLIST.2 For TESTNET")),
       "SSM to group 2: Got New BBSLIST.2 For TESTNET"},
      {"SSM to one node", Packet(1, 1, 15, 99, 0, {}, BytesOf("a\x01z")), "SSM to @1: a^Az"},
      {"mail verification", Packet(0, 1, 15, 99, 99, {1, 7, 12}, BytesOf("757605909")),
       "mail verification 757605909 to all 3 nodes"},
      {"mail to all sysops", Packet(0, 1, 14, 0, 511, {1, 7, 12}, update(511, "", mail)),
       "mail to all sysops, 1 855 bytes: \"757605909 Mail To All TESTNET SysOps\""},
      {"group mail", Packet(0, 1, 14, 0, 259, {}, update(259, "", "Hi\rx")),
       "mail to the sysops of group 3, 4 bytes: \"Hi\""},
      {"e-mail by number", Packet(12, 5, 2, 0, 0, {}, mail_text),
       "e-mail to user #5 @12, 10 bytes: \"Hello\""},
      {"e-mail by name", Packet(12, 0, 7, 0, 0, {}, by_name),
       "e-mail to SYSOP @12, 10 bytes: \"Hello\""},
      {"post by number", Packet(7, 0, 5, 1234, 0, {}, post),
       "post on sub-type 1234, 9 bytes: \"Subject\""},
      {"post by name", Packet(7, 0, 26, 0, 0, {}, sub_name),
       "post on sub-type GENERAL, 9 bytes: \"Subject\""},
      {"something else", Packet(3, 0, 99, 4, 0, {}, {}), "main type 99, minor type 4, to @3"},
  };
  for (const DescribeCase& c : cases) {
    SCOPED_TRACE(c.why);
    packet::SpoolPacketAt at{0, packet::DecodePacketHeader(c.packet)};
    std::vector<std::uint16_t> list;
    // Reads the list straight from the packet, low byte first. For {1, 7, 12} the last entry is
    // bytes 28 and 29, 0C 00, which gives 12.
    for (std::size_t i = 0; i < at.header.list_len; ++i) {
      list.push_back(
          static_cast<std::uint16_t>(c.packet[24 + 2 * i] | (c.packet[25 + 2 * i] << 8)));
    }
    // Takes everything behind the list. That is exactly the payload, because the buffer holds this
    // one packet and nothing after it.
    std::span<const std::uint8_t> payload = std::span(c.packet).subspan(at.payload_offset());
    packet::InspectedPacket p = packet::DescribePacket(at, list, payload, ctx);
    EXPECT_EQ(p.description, c.want);
    // Envelopes made by the update lambda must open with the same passwords. Kinds without an
    // envelope skip this.
    if (p.envelope.present) {
      EXPECT_TRUE(p.envelope.opened.opens) << p.envelope.opened.problem;
    }
  }

  // Without passwords and directory: counted, not opened.
  packet::InspectContext bare;
  platform::Bytes pkt = Packet(0, 1, 9, 99, 10, {1, 7, 12}, update(10, "BBSLIST.3", "abc"));
  packet::SpoolPacketAt at{0, packet::DecodePacketHeader(pkt)};
  // The payload starts at 30: 24 bytes of header and three destinations of two bytes. The file
  // name is inside the envelope, so without passwords the description cannot give it.
  packet::InspectedPacket p =
      packet::DescribePacket(at, {1, 7, 12}, std::span(pkt).subspan(30), bare);
  EXPECT_EQ(p.description, "file update for 3 nodes");
  EXPECT_TRUE(p.envelope.present);
  EXPECT_FALSE(p.envelope.checked);
  EXPECT_NE(packet::FormatPacketText(p, false).find("envelope not opened (no passwords)"),
            std::string::npos);
}

// Takes one tree through a whole series of states, so the order of the steps matters: a sound
// spool, one read with the wrong password, one cut short, then several ways for a spool to be
// absent.
TEST(InspectSpool, LinesSummaryAndStatuses) {
  fixtures::BbsTree tree;
  settings::MethodPasswords pw = fixtures::Passwords({{10, "right"}});
  settings::MethodPasswords other = fixtures::Passwords({{10, "wrong"}});
  platform::Bytes payload;
  std::string error;
  ASSERT_TRUE(packet::BuildUpdatePayload(pw, 10, "BBSLIST.1", BytesOf("x"), payload, error));
  platform::Bytes spool = Packet(0, 1, 9, 99, 10, {1, 7}, payload);
  // Holds a quote, a control byte and the code page 437 letter 0x82, so that the JSON listing has
  // to escape the first, show the second as ^A and turn the third into UTF-8 C3 A9.
  platform::Bytes ssm = Packet(7, 1, 15, 99, 0, {}, BytesOf("say \"\x01\x82\""));
  spool.insert(spool.end(), ssm.begin(), ssm.end());
  tree.WriteBytes("P99.NET", spool);
  packet::InspectContext ctx;
  ctx.passwords = &pw;
  platform::BufferPort out;
  platform::BufferPort err;

  EXPECT_EQ(packet::InspectSpool("P99.NET", ctx, {true, false, false}, out, err), 0);
  EXPECT_NE(out.text.find("0: to 0/1 from 7/1, type 9/99, method 10, sent "), std::string::npos)
      << out.text;
  EXPECT_NE(out.text.find(", 2 destinations, 125 bytes: file update BBSLIST.1 for 2 nodes; "
                          "envelope opens: BBSLIST.1, 1 byte\n  destinations: @1 @7\n"),
            std::string::npos)
      << out.text;
  // The first packet is 24 + 4 + 125 = 153 bytes, which is where the second starts. That one is 24
  // + 8 = 32 bytes, giving the 185 of the summary.
  EXPECT_NE(out.text.find("153: to 7/1"), std::string::npos) << out.text;
  EXPECT_TRUE(out.text.ends_with("2 packets, 185 bytes: well-formed\n")) << out.text;

  out.text.clear();
  ctx.passwords = &other;
  // An envelope that does not open is noted on its packet but leaves the status at 0: well-formed
  // is about the packet boundaries, not the contents.
  EXPECT_EQ(packet::InspectSpool("P99.NET", ctx, {false, true, false}, out, err), 0);
  EXPECT_NE(out.text.find("\"envelope\":{\"checked\":true,\"opens\":false,\"problem\":"
                          "\"the password of method 10 does not open it\"}"),
            std::string::npos)
      << out.text;
  EXPECT_NE(out.text.find("\"description\":\"SSM to @7: say \\\"^A\xC3\xA9\\\"\""),
            std::string::npos)
      << out.text;
  EXPECT_NE(out.text.find("\"destinations\":[1,7]"), std::string::npos);
  EXPECT_TRUE(
      out.text.ends_with("{\"summary\":true,\"packets\":2,\"bytes\":185,\"well_formed\":true}\n"));

  // Leaves 182 bytes, so the last packet lacks 3 of its 8 payload bytes. The summary counts only
  // the whole packet before it but gives the size of the whole file.
  spool.resize(spool.size() - 3);
  tree.WriteBytes("P99.NET", spool);
  out.text.clear();
  EXPECT_EQ(packet::InspectSpool("P99.NET", ctx, {}, out, err), 1);
  EXPECT_TRUE(
      out.text.ends_with("1 packet, 182 bytes: malformed, bad packet at offset 153: its "
                         "payload of 8 bytes runs 3 bytes past the end\n"))
      << out.text;

  // A missing file is an error by default. Only with missing_is_empty, the third option, does it
  // mean that nothing is waiting.
  EXPECT_EQ(packet::InspectSpool("NONE.NET", ctx, {}, out, err), 2);
  EXPECT_NE(err.text.find("Couldn't open NONE.NET"), std::string::npos);
  out.text.clear();
  EXPECT_EQ(packet::InspectSpool("NONE.NET", ctx, {false, false, true}, out, err), 0);
  EXPECT_EQ(out.text, "NONE.NET does not exist: nothing is waiting\n");
  // Without its directory the network's spool is not known to be empty: the settings or the
  // disk are wrong, and the listing says so in either form.
  for (bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    out.text.clear();
    err.text.clear();
    EXPECT_EQ(packet::InspectSpool("NET\\P99.NET", ctx, {false, json, true}, out, err), 2);
    EXPECT_EQ(err.text, "NET\\P99.NET: the network directory does not exist\n");
    EXPECT_EQ(out.text, "");
  }
  // The network's own spool, joined to its directory with an extra backslash, is shown in DOS
  // form.
  tree.MakeDir("NET");
  out.text.clear();
  EXPECT_EQ(packet::InspectSpool("NET\\\\P99.NET", ctx, {false, false, true}, out, err), 0);
  // Here the directory exists and only the spool is missing, so the answer is status 0; the
  // doubled backslash is shown as one.
  EXPECT_EQ(out.text, "NET\\P99.NET does not exist: nothing is waiting\n");
  // A link to nothing there is not taken for a missing spool.
  std::filesystem::create_symlink("GONE.NET", tree.root() / "NET" / "P99.NET");
  out.text.clear();
  err.text.clear();
  EXPECT_EQ(packet::InspectSpool("NET\\P99.NET", ctx, {false, false, true}, out, err), 2);
  EXPECT_EQ(err.text, "NET\\P99.NET: a symbolic link to a file that does not exist\n");
  EXPECT_EQ(out.text, "");
  tree.MakeDir("DIR.NET");
  EXPECT_EQ(packet::InspectSpool("DIR.NET", ctx, {}, out, err), 2);
}

// The port that takes the first packet's line cuts the spool short behind it, as another
// program may while the listing is read.
class CuttingPort : public platform::OutputPort {
 public:
  CuttingPort(std::filesystem::path spool, std::uintmax_t to) : spool_(std::move(spool)), to_(to) {}
  // Cuts the file at the first line only, while no text has been kept yet. This relies on the
  // listing writing each packet's line before it reads the next packet.
  void Write(std::string_view line) override {
    if (text.empty()) std::filesystem::resize_file(spool_, to_);
    text += line;
  }
  std::string text;

 private:
  std::filesystem::path spool_;
  std::uintmax_t to_;
};

// The first packet is 29 bytes and the second 24 + 6 + 6 = 36. With 10 bytes left the second
// header is incomplete; with 30 its header and list are whole and the payload is gone. Both are
// status 2, not 1, because the file shrank after the listing began and says nothing about how the
// spool was written.
TEST(InspectSpool, ASpoolCutShortWhileItIsReadIsSaidSo) {
  platform::Bytes a = Packet(12, 1, 15, 99, 0, {}, BytesOf("first"));
  platform::Bytes b = Packet(0, 1, 20, 0, 0, {1, 7, 12}, BytesOf("second"));
  struct Case {
    const char* why;
    std::size_t cut;  // bytes of the second packet left
    const char* what;
  };
  const Case cases[] = {
      {"in the second header", 10, "couldn't read the header at offset "},
      {"in the second payload", 30, "couldn't read the packet at offset "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fixtures::BbsTree tree;
    platform::Bytes spool = a;
    spool.insert(spool.end(), b.begin(), b.end());
    tree.WriteBytes("P99.NET", spool);
    // The size the file is cut to, 39 or 59 bytes, which the message must report along with offset
    // 29, where the second packet starts.
    const std::size_t left = a.size() + c.cut;
    CuttingPort out(tree.Host("P99.NET"), left);
    platform::BufferPort err;
    EXPECT_EQ(packet::InspectSpool("P99.NET", {}, {}, out, err), 2);
    EXPECT_EQ(err.text, "Couldn't read P99.NET: " + std::string(c.what) + std::to_string(a.size()) +
                            ": the file was cut short to " + std::to_string(left) +
                            " bytes while it was read\n");
  }
}

TEST(InspectSpool, JsonStringsEscapeEverythingThatMust) {
  EXPECT_EQ(packet::JsonString("a\"b\\c\n\x1f\x7f\x81"),
            "\"a\\\"b\\\\c\\u000a\\u001f\\u007f\xC3\xBC\"");
}

}  // namespace
