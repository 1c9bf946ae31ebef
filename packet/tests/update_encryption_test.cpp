/*
 * Tests how an update payload is made, from the single XOR pass up to EncryptUpdate and its work
 * files. BuildEnvelope fills in password, name and length, ChainEnvelope XORs the front part in
 * place, and ScrambleData runs over the file's bytes; the results are compared with independent
 * reference functions from the fixtures. EncryptUpdate copies a file of the network directory to
 * NET.TMP and leaves the payload in NET2.TMP. After the first encryption these files may lag
 * behind in memory, so tests that read them call LeaveWorkFiles first or force a failure.
 */
#include "packet/update_encryption.h"

#include <gtest/gtest.h>

#include "packet/spool.h"
#include "packet/tests/random_bytes.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/update_reference.h"

namespace {

using fixtures::BytesOf;
using packet_test::RandomBytes;

// A pass XORs each byte with the one after it and leaves the last alone: 0x61 ^ 0x62 = 0x03, 0x62
// ^ 0x63 = 0x01, and 0x63 stays.
TEST(Scrambling, WorkedExamples) {
  auto abc = BytesOf("abc");
  packet::ScramblePass(abc);
  EXPECT_EQ(abc, (std::vector<std::uint8_t>{0x03, 0x01, 0x63}));

  abc = BytesOf("abc");
  packet::ScrambleData(abc);
  EXPECT_EQ(abc, (std::vector<std::uint8_t>{0x03, 0x01, 0x63}));

  // Five passes combine a byte with those one, four and five places on. With four bytes or fewer
  // only the next one exists, so the result equals that of a single pass; the third byte is 0x63 ^
  // 0x64 = 0x07.
  auto abcd = BytesOf("abcd");
  packet::ScrambleData(abcd);
  EXPECT_EQ(abcd, (std::vector<std::uint8_t>{0x03, 0x01, 0x07, 0x64}));
}

TEST(Scrambling, FivePassesEqualTheClosedFormAtEverySize) {
  for (std::size_t n : {0u, 1u, 2u, 4u, 5u, 6u, 7u, 31u, 32643u}) {
    auto data = RandomBytes(n, static_cast<unsigned>(n));
    auto want = fixtures::ReferenceScramble(data);
    packet::ScrambleData(data);
    EXPECT_EQ(data, want) << "size " << n;
  }
}

// The sizes from 0 to 10 cover data too short for the full reach of five bytes ahead as well as
// the first sizes beyond it. ScramblePass, applied five times, gives the expected bytes.
TEST(Scrambling, OneSweepEqualsFiveSinglePasses) {
  std::vector<std::size_t> sizes;
  for (std::size_t n = 0; n <= 10; ++n) sizes.push_back(n);
  for (std::size_t n : {63u, 64u, 65u, 1000u, 32643u}) sizes.push_back(n);
  for (unsigned seed = 1; seed <= 20; ++seed) {
    for (std::size_t n : sizes) {
      auto data = RandomBytes(n, seed * 7919u + static_cast<unsigned>(n));
      auto want = data;
      for (int k = 0; k < 5; ++k) packet::ScramblePass(want);
      packet::ScrambleData(data);
      ASSERT_EQ(data, want) << "size " << n << ", seed " << seed;
    }
  }
}

// The callback must get the pass numbers 0 to 4 in order, once each; a progress display counts on
// five steps even for tiny data.
TEST(Scrambling, SpinnerTurnsBeforeEachPass) {
  std::vector<int> passes;
  std::vector<std::uint8_t> data(3);
  packet::ScrambleData(data, [&](int k) { passes.push_back(k); });
  EXPECT_EQ(passes, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Envelope, MatchesTheReferenceForEveryPasswordShape) {
  struct Case {
    const char* why;
    std::uint16_t method;
    std::string password;
    std::string name;
  };
  // Exactly fills the 25-byte password field, so no zero is left to separate it from the name
  // behind it.
  const std::string p25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  const Case cases[] = {
      {"25 characters run into the name", 10, p25, "BBSLIST.NET"},
      {"25 characters, mail: chain stops at 25", 511, p25, "MAIL.TMP"},
      {"short password", 10, "abc", "CONNECT.3"},
      {"one character: nothing to chain", 10, "x", "WWIVNEWS.NET"},
      {"empty password", 10, "", "FBACKHDR.NET"},
      {"group mail", 259, "grp3pass", "MAIL.TMP"},
      {"twelve-character name", 10, "pw", "ABCDEFGH.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    settings::MethodPasswords p =
        fixtures::Passwords({{static_cast<unsigned>(c.method), c.password}});
    packet::Envelope e;
    // The plain fields have to be in place before chaining, since ChainEnvelope works on the
    // envelope itself and stops at the first zero it finds there. With a full password that zero
    // comes after the name, or at offset 25 for mail, where no name is stored.
    ASSERT_TRUE(packet::BuildEnvelope(p, c.method, c.name, 1234, e));
    packet::ChainEnvelope(e);
    EXPECT_EQ(std::vector<std::uint8_t>(e.begin(), e.end()),
              fixtures::ReferenceEnvelope(c.password, c.method, c.name, 1234));
  }
}

TEST(Envelope, TwentyFiveCharacterPasswordScramblesAllOfTheNameButItsLast) {
  const std::string pw = "ABCDEFGHIJKLMNOPQRSTUVWXY", name = "BBSLIST.NET";
  packet::Envelope e;
  ASSERT_TRUE(packet::BuildEnvelope(fixtures::Passwords({{10, pw}}), 10, name, 0, e));
  packet::ChainEnvelope(e);
  // The last password byte is mixed with the first name byte: 'Y' ^ 'B' = 0x59 ^ 0x42 = 0x1B.
  EXPECT_EQ(e[24], pw[24] ^ name[0]);
  // The first round expects 'B' ^ 'B' = 0 at offset 25. The chain still goes on, because it stops
  // at a zero in the plain text, not at one it has produced.
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    EXPECT_EQ(e[25 + i], name[i] ^ name[i + 1]) << i;
  }
  // The name has 11 characters, so its last is at offset 35 and the zero that ends the chain at
  // 36; with nothing to mix in, the 'T' stays readable.
  EXPECT_EQ(e[25 + name.size() - 1], name.back());
  EXPECT_EQ(e[25 + name.size()], 0);

  ASSERT_TRUE(packet::BuildEnvelope(fixtures::Passwords({{511, pw}}), 511, "", 0, e));
  packet::ChainEnvelope(e);
  EXPECT_EQ(e[24], pw[24]);  // the chain ends at the zero at offset 25
  EXPECT_EQ(e[25], 0);
}

// Gives each test a new tree with one node and passwords for methods 10 and 511, so work files on
// disk are not carried from one test to the next.
class EncryptUpdateTest : public ::testing::Test {
 protected:
  EncryptUpdateTest() {
    fixtures::NetworkSpec spec;
    spec.nodes = fixtures::Nodes({{1, 1}});
    spec.passwords = fixtures::Passwords({{10, "update-pw"}, {511, "all-sysops"}});
    s = fixtures::MakeNetwork(tree, spec);
  }
  fixtures::BbsTree tree;
  settings::SettingsInForce s;
  platform::BufferPort status;
};

TEST_F(EncryptUpdateTest, PayloadFileForFilesAtTheSizeLimits) {
  for (std::size_t n : {0u, 1u, 2000u, 32643u}) {
    SCOPED_TRACE(n);
    auto data = RandomBytes(n, 7);
    tree.WriteBytes("NET/UPDATE.DAT", data);
    ASSERT_TRUE(packet::EncryptUpdate(status, s, 10, "UPDATE.DAT")) << status.text;
    // After the first, an encryption's work files wait in memory until something needs them.
    packet::LeaveWorkFiles();
    auto payload = tree.ReadBytes("NET/NET2.TMP");
    // The largest file, 32643 bytes, gives a payload of 124 + 32643 = 32767 bytes.
    EXPECT_EQ(payload.size(), 124 + n);
    EXPECT_EQ(payload, fixtures::ReferenceUpdatePayload("update-pw", 10, "UPDATE.DAT", data));
    EXPECT_EQ(tree.ReadBytes("NET/NET.TMP"), data);  // method 10 keeps the work copy
  }
  // A single byte has no neighbour to be XORed with, so it appears unscrambled behind the
  // envelope.
  tree.WriteFile("NET/ONE.DAT", "Z");
  ASSERT_TRUE(packet::EncryptUpdate(status, s, 10, "ONE.DAT"));
  packet::LeaveWorkFiles();
  EXPECT_EQ(tree.ReadFile("NET/NET2.TMP").substr(124), "Z");
}

// Shows when the work files reach the disk: at once for the first encryption, later only when
// something asks for them. Code that reads NET.TMP or NET2.TMP directly may otherwise see those of
// an earlier encryption.
TEST_F(EncryptUpdateTest, WorkFilesAreWrittenTheFirstTimeAndWhenAFailureNeedsThem) {
  tree.WriteFile("NET/ONE.DAT", "first");
  tree.WriteFile("NET/TWO.DAT", "second");
  ASSERT_TRUE(packet::EncryptUpdate(status, s, 10, "ONE.DAT")) << status.text;
  EXPECT_EQ(tree.ReadFile("NET/NET.TMP"), "first");
  ASSERT_TRUE(packet::EncryptUpdate(status, s, 10, "TWO.DAT")) << status.text;
  EXPECT_EQ(tree.ReadFile("NET/NET.TMP"), "first");  // nothing reads it: not yet rewritten
  // A failed encryption leaves the files as the last good one would have: "as before".
  EXPECT_FALSE(packet::EncryptUpdate(status, s, 10, "MISSING.DAT"));
  EXPECT_EQ(tree.ReadFile("NET/NET.TMP"), "second");
  // The envelope's 124 bytes and the 6 of "second": the files written on failure belong to
  // TWO.DAT, the last encryption that succeeded.
  EXPECT_EQ(tree.ReadFile("NET/NET2.TMP").size(), 124u + 6);
  // Gone at the end of the run, and written anew by the first encryption after.
  packet::RemoveWorkFiles(s.net.network_dir);
  EXPECT_FALSE(tree.Exists("NET/NET.TMP"));
  ASSERT_TRUE(packet::EncryptUpdate(status, s, 10, "ONE.DAT")) << status.text;
  EXPECT_EQ(tree.ReadFile("NET/NET.TMP"), "first");
}

TEST_F(EncryptUpdateTest, OneByteTooBigIsRefusedAndLeavesAnEmptyPayloadFile) {
  // One byte above the 32643 that the size test accepts.
  const platform::Bytes huge = RandomBytes(32644, 1);
  tree.WriteBytes("NET/HUGE.DAT", huge);
  tree.WriteFile("NET/SMALL.DAT", "small");
  const struct {
    const char* why;
    std::uint16_t method;
    const platform::Bytes* contents;  // null: the file's own bytes
  } cases[] = {
      {"a file of the network directory", 10, nullptr},
      {"a text composed in memory (mail)", 511, &huge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A good encryption first, so its payload is there to be left behind by mistake.
    ASSERT_TRUE(packet::EncryptUpdate(status, s, 10, "SMALL.DAT")) << status.text;
    packet::LeaveWorkFiles();
    ASSERT_NE(tree.ReadFile("NET/NET2.TMP"), "");
    // Drops the messages of the good encryption, so the search below sees the refusal alone.
    status.text.clear();
    EXPECT_FALSE(
        packet::EncryptUpdate(status, status, s, c.method, "HUGE.DAT", nullptr, c.contents));
    EXPECT_NE(
        status.text.find("\n'HUGE.DAT' is too big to send through the network!\n\nAborted!\n"),
        std::string::npos)
        << status.text;
    EXPECT_TRUE(tree.Exists("NET/NET2.TMP"));
    // The file exists but is empty, so the payload of SMALL.DAT cannot be mistaken for that of the
    // refused text.
    EXPECT_EQ(tree.ReadFile("NET/NET2.TMP"), "");
  }
}

// Method 511 deletes NET.TMP, the unscrambled copy of the text, whereas method 10 keeps it. The
// payload in NET2.TMP is left in both cases.
TEST_F(EncryptUpdateTest, MailMethodRemovesTheWorkCopy) {
  auto data = BytesOf("Dear sysops, ...");
  tree.WriteBytes("NET/MAIL.TMP", data);
  ASSERT_TRUE(packet::EncryptUpdate(status, s, 511, "MAIL.TMP")) << status.text;
  EXPECT_FALSE(tree.Exists("NET/NET.TMP"));
  EXPECT_EQ(tree.ReadBytes("NET/NET2.TMP"),
            fixtures::ReferenceUpdatePayload("all-sysops", 511, "MAIL.TMP", data));
}

TEST_F(EncryptUpdateTest, StatusTextsInOrder) {
  tree.WriteFile("NET/A.TXT", "abc");
  ASSERT_TRUE(packet::EncryptUpdate(status, s, 10, "A.TXT"));
  // Five spinner characters, one per pass, are each followed by a backspace so that the next
  // overwrites it; "Done!" overwrites the last.
  EXPECT_EQ(status.text, "  Encrypting 'A.TXT'.../\b\xC4\b\\\b\xB3\b/\bDone!\n");
}

TEST_F(EncryptUpdateTest, MissingFileAbortsAndLeavesTheSpoolAlone) {
  tree.WriteFile("NET/NET.TMP", "an older work copy");
  // Separate ports show where the texts go: the reason and "Aborted!" must arrive at the second
  // one, the port for failures.
  platform::BufferPort progress, failures;
  EXPECT_FALSE(packet::EncryptUpdate(progress, failures, s, 10, "NOPE.TXT"));
  EXPECT_NE(failures.text.find("NOPE.TXT"), std::string::npos) << failures.text;
  EXPECT_TRUE(failures.text.ends_with("\nAborted!\n")) << failures.text;
  EXPECT_FALSE(tree.Exists("NET/P99.NET"));
}

TEST_F(EncryptUpdateTest, NamesThatAreNotPlainFileNamesAreRefused) {
  // The files really exist, so a refusal has to come from the name itself and not from a file that
  // could not be found. "*.TXT" would even match one of them if it were taken as a pattern.
  tree.WriteFile("SECRET.TXT", "outside the network directory");
  tree.WriteFile("NET/SUB/F.TXT", "in a subfolder");
  tree.WriteFile("NET/ABCDEFGHI.TXT", "a name the envelope cannot carry");
  const struct {
    const char* name;
    const char* encrypt_says;
    const char* check_says;
  } cases[] = {
      {"..\\SECRET.TXT", "not a plain file name", "is not a file name of the network directory"},
      {"SUB\\F.TXT", "not a plain file name", "is not a file name of the network directory"},
      {"C:SECRET.TXT", "not a plain file name", "is not a file name of the network directory"},
      {"*.TXT", "not a plain file name", "is not a file name of the network directory"},
      {"", "not a plain file name", "is not a file name of the network directory"},
      {"ABCDEFGHI.TXT", "'ABCDEFGHI.TXT' is longer than 12 characters",
       "'ABCDEFGHI.TXT' is longer than 12 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::BufferPort failures, progress;
    // Removed so that the check below can tell that a refused name creates no payload file, unlike
    // a file that is too big, which leaves an empty one.
    tree.Remove("NET/NET2.TMP");
    EXPECT_FALSE(packet::EncryptUpdate(progress, failures, s, 10, c.name));
    EXPECT_NE(failures.text.find(c.encrypt_says), std::string::npos) << failures.text;
    EXPECT_FALSE(tree.Exists("NET/NET2.TMP"));

    platform::BufferPort out;
    // The presence check applies the same rules to names but words the first refusal differently,
    // hence two expected texts per case.
    EXPECT_FALSE(packet::NetFileExists(out, s.net.network_dir, c.name));
    EXPECT_NE(out.text.find(c.check_says), std::string::npos) << out.text;
  }
}

TEST_F(EncryptUpdateTest, PresenceCheckIgnoresCaseAndSaysWhatIsMissing) {
  tree.WriteFile("NET/connect.2", "x");
  // A directory with the wanted name must count as not found, since it cannot be read as a file.
  tree.MakeDir("NET/FOLDER.NET");
  platform::BufferPort out;
  EXPECT_TRUE(packet::NetFileExists(out, s.net.network_dir, "CONNECT.2"));
  EXPECT_EQ(out.text, "");
  EXPECT_FALSE(packet::NetFileExists(out, s.net.network_dir, "FOLDER.NET"));
  EXPECT_EQ(out.text, "  !! ERROR:  File FOLDER.NET Not found !!\n");
  // The console variant gives the same message framed by "\r\n" and without the indent of the
  // status line.
  platform::BufferPort console;
  EXPECT_FALSE(packet::NetFileExistsConsole(console, s.net.network_dir, "BBSLIST.9"));
  EXPECT_EQ(console.text, "\r\n!! ERROR:  File BBSLIST.9 Not found !!\r\n");
}

}  // namespace
