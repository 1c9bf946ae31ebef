/*
 * Tests opening an update payload by making one with the encryption code and reading it back. A
 * payload is a 124-byte envelope followed by the scrambled file. OpenUpdatePayload picks the
 * password by method, undoes the envelope's chain up to each possible end, and accepts an end only
 * if the password appears there. Then it unscrambles as many bytes as the envelope's data_length
 * states. The tests therefore vary the password's length, the name and the payload's size.
 */
#include "packet/update_decryption.h"

#include <gtest/gtest.h>

#include "packet/tests/random_bytes.h"
#include "packet/update_encryption.h"
#include "platform/output_port.h"
#include "tests/fixtures/bbs_tree.h"

namespace {

using fixtures::BytesOf;
using packet_test::RandomBytes;

// The small sizes matter because the XOR reaches forward: with fewer than five bytes, five passes
// give the same result as one, so 5 is the first size here at which a wrong number of passes would
// show.
TEST(Unscrambling, UndoesThePassesAtEverySize) {
  for (std::size_t n : {0u, 1u, 2u, 3u, 5u, 6u, 100u, 32643u}) {
    auto data = RandomBytes(n, static_cast<unsigned>(n) + 7);
    auto scrambled = data;
    packet::ScrambleData(scrambled);
    packet::UnscrambleData(scrambled);
    EXPECT_EQ(scrambled, data) << "size " << n;
  }
  auto abc = std::vector<std::uint8_t>{0x03, 0x01, 0x63};
  // One pass runs from the end, so a byte is restored from a neighbour that is already plain: 0x01
  // ^ 0x63 = 0x62 'b', then 0x03 ^ 0x62 = 0x61 'a'. The last byte was never changed.
  packet::UnscramblePass(abc);
  EXPECT_EQ(abc, BytesOf("abc"));
}

struct OpenCase {
  const char* why;
  unsigned method;
  std::string password;  // what KORVEX.CFG holds
  std::string name;
};

// Zeros in a chained envelope do not mark its end. "AAB" becomes 00 03 42, as A ^ A is 0; a
// password under 25 characters is simply unchained over its own length. With 24 A's, a B and the
// name BBBSLIST.1, offsets 25 and 26 are zero as well, and the password fails to appear for both;
// the true end is 25 + 10 = 35.
TEST(OpenUpdatePayload, OpensWhatBuildUpdatePayloadMadeForEveryPasswordLength) {
  const OpenCase cases[] = {
      {"empty password: nothing chained", 10, "", "BBSLIST.1"},
      {"one character", 10, "x", "BBSLIST.1"},
      {"repeated letters chain to zeros", 10, "AAB", "CONNECT.3"},
      {"24 characters", 10, std::string(24, 'k'), "WWIVNEWS.NET"},
      {"25: the chain runs into the name", 10, "ABCDEFGHIJKLMNOPQRSTUVWXY", "BBSLIST.515"},
      {"25 with doubled letters at the seam", 10, "AAAAAAAAAAAAAAAAAAAAAAAAB", "BBBSLIST.1"},
      {"25 and a 12-character name", 10, "ABCDEFGHIJKLMNOPQRSTUVWXY", "NETWORKS.LST"},
      {"all sysops, 25", 511, "ABCDEFGHIJKLMNOPQRSTUVWXY", ""},
      {"group 3 mail", 259, "group three", ""},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.why);
    auto pw = fixtures::Passwords({{c.method, c.password}});
    auto data = RandomBytes(40, 3);
    platform::Bytes payload;
    std::string error;
    ASSERT_TRUE(packet::BuildUpdatePayload(pw, static_cast<std::uint16_t>(c.method), c.name, data,
                                           payload, error))
        << error;
    packet::OpenedUpdate o =
        packet::OpenUpdatePayload(pw, static_cast<std::uint16_t>(c.method), payload);
    EXPECT_TRUE(o.opens) << o.problem;
    // Only method 10 carries a file name; for mail methods it stays empty.
    EXPECT_EQ(o.file_name, c.method == 10 ? c.name : "");
    EXPECT_EQ(o.data_length, 40u);
    EXPECT_TRUE(o.length_matches);
    EXPECT_EQ(o.data, data);

    // Another password of the same length, and one a character longer.
    std::string other = c.password.empty() ? "x" : std::string(1, '#').append(c.password, 1);
    // The first differs from the real password in its first character. The second adds a "?", or,
    // when the password already has 25 characters, replaces the last one, which also tests the
    // final byte of the password field.
    for (const std::string& bad : {other, c.password.substr(0, 24) + "?"}) {
      // A candidate equal to the real password would rightly open the payload, so it is no test of
      // a refusal.
      if (bad == c.password.substr(0, 25)) continue;
      auto wrong = fixtures::Passwords({{c.method, bad}});
      packet::OpenedUpdate w =
          packet::OpenUpdatePayload(wrong, static_cast<std::uint16_t>(c.method), payload);
      EXPECT_FALSE(w.opens) << bad;
      EXPECT_NE(w.problem.find("does not open"), std::string::npos);
      // data_length lies behind the chained part of the envelope and is read as it stands, so it
      // is known even when the password is wrong.
      EXPECT_EQ(w.data_length, 40u);
    }
  }
}

// A packet may carry other bytes than data_length says: only the file's own are unscrambled.
TEST(OpenUpdatePayload, DataLengthBoundsWhatIsUnscrambled) {
  auto pw = fixtures::Passwords({{10, "secret"}});
  const auto data = RandomBytes(40, 9);
  platform::Bytes payload;
  std::string error;
  ASSERT_TRUE(packet::BuildUpdatePayload(pw, 10, "BBSLIST.1", data, payload, error)) << error;
  struct Case {
    const char* why;
    int extra;  // bytes added to (or, negative, cut from) the payload's end
    bool whole;
  };
  // The envelope is intact in all three cases, so the password opens it each time. With 43 bytes
  // after the envelope, the first 40 are unscrambled and the rest dropped. With 39, data stays
  // empty, because restoring a byte needs those that follow it.
  const Case cases[] = {
      {"as written", 0, true},
      {"three bytes more", 3, true},
      {"cut by one byte", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    platform::Bytes p = payload;
    if (c.extra > 0) p.insert(p.end(), static_cast<std::size_t>(c.extra), 0x55);
    if (c.extra < 0) p.resize(p.size() - static_cast<std::size_t>(-c.extra));
    const packet::OpenedUpdate o = packet::OpenUpdatePayload(pw, 10, p);
    EXPECT_TRUE(o.opens) << o.problem;
    EXPECT_EQ(o.length_matches, c.extra == 0);
    EXPECT_EQ(o.data, c.whole ? data : platform::Bytes());
  }
}

TEST(OpenUpdatePayload, OpensTheNet2TmpThatEncryptUpdateWrote) {
  fixtures::BbsTree tree;
  fixtures::NetworkSpec spec;
  spec.nodes = fixtures::Nodes({{1, 1}});
  spec.passwords = fixtures::Passwords({{10, "ABCDEFGHIJKLMNOPQRSTUVWXY"}, {511, "mail"}});
  settings::SettingsInForce s = fixtures::MakeNetwork(tree, spec);
  tree.WriteFile("NET/BBSLIST.3", "@1    .\r\n");
  platform::NullPort quiet;
  platform::Bytes written;
  ASSERT_TRUE(packet::EncryptUpdate(quiet, quiet, s, 10, "BBSLIST.3", &written));
  packet::OpenedUpdate o =
      packet::OpenUpdatePayload(s.passwords, 10, tree.ReadBytes("NET/NET2.TMP"));
  EXPECT_TRUE(o.opens) << o.problem;
  EXPECT_EQ(o.file_name, "BBSLIST.3");
  EXPECT_EQ(o.data, BytesOf("@1    .\r\n"));

  // The mail password does not open a file update, and a cut payload does not open at all.
  EXPECT_FALSE(packet::OpenUpdatePayload(s.passwords, 511, written).opens);
  // 100 bytes are fewer than the envelope's 124, so the call returns before it looks up a
  // password.
  packet::OpenedUpdate cut =
      packet::OpenUpdatePayload(s.passwords, 10, std::span(written).first(100));
  EXPECT_FALSE(cut.opens);
  EXPECT_EQ(cut.problem, "shorter than its envelope");
}

}  // namespace
