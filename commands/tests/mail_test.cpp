/*
 * Sends mail to sysops, e-mail and posts through a temporary network with a scripted editor, and
 * checks the packets, the status text and the work files. The first tests pin the heading and the
 * tagline on their own; MessageFor then builds the expected messages for the later ones. Those set
 * user.body, call a command and read the spool; a refused send must leave the spool as it was.
 * Further tests cover the subscriber file, the lock that keeps two runs from composing at once,
 * and line ends. Fixture state outlasts a row, so the loops reset what they check.
 */
#include "commands/mail.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "commands/mail_entries.h"
#include "commands/message_text.h"
#include "commands/tests/command_fixture.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/send_log.h"

namespace commands_test {
namespace {

std::string Str(const std::vector<std::uint8_t>& b) {
  return std::string(b.begin(), b.end());
}

// Pieces 1-7 and 9-10 of the tagline, byte for byte.
const std::string kTagHead = std::string("\x03") + "0------\r\n" + "\x03" + "3\xC4\xCD" + "\x03" +
                             "7Korvex" + "\x03" + "3\xC4" + "\x03" + "9v" + "\x03" + "22.40" +
                             "\x03" + "3\xC4";
// The literals are joined in pieces because a \x escape takes every hex digit that follows:
// "\x033" would be one character, not a 3 after the code.
const std::string kTagTail = std::string("\x03") + "3\xCD\xC4" + "\x03" + "0";

// The date arrives with a bare newline at its end and must leave with CR LF; the title's end is
// separate, CR unless set otherwise.
TEST(MessageTextTest, HeadingLinesAsTheTextFileWritesThem) {
  commands::MessageHeading h;
  h.title = "Hello";
  h.sysop_name = "Net Boss";
  h.node_number = 1;
  h.date_text = "Mon Jan 03 14:05:09 1994\n";
  h.network_name = "TestNet";
  const std::string lines = std::string("Net Boss #1 @1\r\n") + "Mon Jan 03 14:05:09 1994\r\n" +
                            "\x04" + "0R [Korvex v2.40] - @1.TestNet\r\n";
  EXPECT_EQ(Str(commands::MessageHeadingBytes(h)), "Hello\r" + lines);
  // A post's title ends in a zero byte in place of the CR; the lines after it stay the same.
  h.title_end = commands::kPostTitleEnd;
  EXPECT_EQ(Str(commands::MessageHeadingBytes(h)), std::string("Hello") + '\0' + lines);
}

TEST(MessageTextTest, TaglineHasItsColourCodesAndNoLineBreakAfterIt) {
  std::string tag = Str(commands::Tagline());
  // Needed before the subtraction further down: the sizes are unsigned, and a shorter tagline
  // would wrap the length of the credit.
  ASSERT_GT(tag.size(), kTagHead.size() + kTagTail.size());
  EXPECT_EQ(tag.substr(0, kTagHead.size()), kTagHead);
  EXPECT_EQ(tag.substr(tag.size() - kTagTail.size()), kTagTail);
  // The credit: one or more words, each after a colour code and before the separator.
  std::string credit = tag.substr(kTagHead.size(), tag.size() - kTagHead.size() - kTagTail.size());
  const std::string separator = std::string("\x03") + "3\xC4";
  int words = 0;
  std::size_t pos = 0;
  // Each round takes one colour code, made of \x03 and a digit, then a word and the three-byte
  // separator. A word of five letters moves pos by 2 + 5 + 3 = 10, and the loop ends when pos
  // reaches the end of the credit.
  while (pos < credit.size()) {
    ASSERT_EQ(credit[pos], '\x03') << "at " << pos;
    ASSERT_TRUE(pos + 1 < credit.size() && credit[pos + 1] >= '0' && credit[pos + 1] <= '9');
    std::size_t end = credit.find(separator, pos + 2);
    // Without a separator the word's length would be computed from npos, so the test stops here.
    ASSERT_NE(end, std::string::npos);
    std::string word = credit.substr(pos + 2, end - pos - 2);
    EXPECT_FALSE(word.empty());
    EXPECT_EQ(word.find_first_of("\x03\r\n"), std::string::npos) << word;
    ++words;
    pos = end + separator.size();
  }
  EXPECT_GE(words, 1);
}

class MailTest : public CommandTest {
 public:
  // MAIL.TMP as it must be for a date line of `t`.
  std::vector<std::uint8_t> MessageFor(const std::string& title, char end, std::uint32_t t,
                                       const std::string& body) {
    // The body goes in as the packet must carry it, with CR LF line ends; the tagline follows it
    // directly, with no break added. The heading is written out here rather than taken from the
    // code under test.
    std::string text = title + end + "Test Sysop #1 @1\r\n" + fixtures::DateLine(t) + "\r\n" +
                       "\x04" + "0R [Korvex v2.40] - @1.TESTNET\r\n" + body +
                       Str(commands::Tagline());
    return fixtures::BytesOf(text);
  }

  // Called after refused sends as well as successful ones: the command must clean up on both ways
  // out, except when another run owns the files.
  void ExpectWorkFilesGone() {
    EXPECT_FALSE(tree.Exists("NET\\MAIL.TMP"));
    EXPECT_FALSE(tree.Exists("NET\\MAIL2.TMP"));
  }
};

TEST_F(MailTest, NetworkMailIsScrambledAndFollowedByItsVerification) {
  // Node 7 appears twice and is sent to twice, hence the 4 Systems in the status text.
  const NodeGroups nodes = {{1, 1}, {7, 2}, {12, 3}, {7, 2}};
  MakeNet(nodes);
  user.body = "Line one\r\nLast line without a break";
  ASSERT_TRUE(commands::MailAllSysops(status, user, s, 0)) << status.text;

  auto packets = Spool();
  ASSERT_EQ(packets.size(), 2u);
  const fixtures::Packet& verification = packets[1];
  // The payload is passed back in as the expected one, so this call checks the header and the
  // list; the text is compared on its own below.
  EXPECT_TRUE(fixtures::SamePacket(
      verification, MakePacket(0, 1, 1, 15, 99, 99, AllOf(nodes), verification.payload),
      clock.now()));
  // Its text is the stamp: the digits of the time of sending, nothing else.
  const std::string stamp = std::to_string(clock.now());
  EXPECT_EQ(Str(verification.payload), stamp);

  const fixtures::Packet& mail = packets[0];
  EXPECT_TRUE(fixtures::SamePacket(
      mail, MakePacket(0, 1, 1, 14, 0, 511, AllOf(nodes), mail.payload), clock.now()));
  // The mail's title begins with the same stamp that the verification carries, which ties the two
  // packets together. The packet holds MAIL.TMP encrypted with the password stored under 511.
  EXPECT_EQ(mail.payload,
            fixtures::ReferenceUpdatePayload(
                kNetMailPassword, 511, "MAIL.TMP",
                MessageFor(stamp + " Mail To All TESTNET SysOps", '\r', clock.now(), *user.body)));

  EXPECT_EQ(status.text, EncryptingLines("MAIL.TMP") + "  Sending Net Mail To " +
                             CommaList(AllOf(nodes)) + "\n  Sent mail to 4 Systems\n" +
                             "  Sending Mail Verification To " + CommaList(AllOf(nodes)) +
                             "\n  Sent Mail Verification To 4 Systems\n");
  EXPECT_EQ(user.events, (std::vector<std::string>{"edit MAIL2.TMP 0,0", "reopen"}));
  ExpectWorkFilesGone();
  // NET.TMP, where the encryption leaves the plain file after a file send, must be gone after
  // mail.
  EXPECT_FALSE(tree.Exists("NET\\NET.TMP"));
}

TEST_F(MailTest, GroupMailReachesTheGroupWithItsMethodAndNoVerification) {
  const NodeGroups nodes = {{1, 1}, {7, 3}, {12, 3}, {9, 2}};
  MakeNet(nodes);
  user.body = "To group three\r\n";
  ASSERT_TRUE(commands::MailAllSysops(status, user, s, 3)) << status.text;

  auto packets = Spool();
  ASSERT_EQ(packets.size(), 1u);
  // Group 3 uses the method 259, the number under which MakeNet stores its password. The title has
  // no stamp, as there is no verification to match it.
  EXPECT_TRUE(fixtures::SamePacket(
      packets[0], MakePacket(0, 1, 1, 14, 0, 259, GroupOf(nodes, 3), packets[0].payload),
      clock.now()));
  EXPECT_EQ(packets[0].payload,
            fixtures::ReferenceUpdatePayload(
                kGroup3MailPassword, 259, "MAIL.TMP",
                MessageFor("Mail To All TESTNET Group 3 SysOps", '\r', clock.now(), *user.body)));
  EXPECT_EQ(status.text, EncryptingLines("MAIL.TMP") + "  Sending Group 3 Mail To " +
                             BlankList(GroupOf(nodes, 3)) + "\n  Sent mail to 2 Systems\n");
  ExpectWorkFilesGone();
}

TEST_F(MailTest, MailThatCannotGoSendsNothingAndNoVerification) {
  struct Row {
    const char* why;
    std::uint16_t group;
    std::function<void(MailTest&)> arrange;
    std::string want_status;  // a part of the status text
    bool editor_runs;
  };
  // Also the file size limit of the last part: it leaves room for the small work files but none
  // for the spool to grow.
  const std::string earlier(65536, 'E');
  std::vector<Row> rows = {
      {"the editor saved nothing", 0, [](MailTest& t) { t.user.body.reset(); },
       "  !! ERROR:  File MAIL2.TMP Not found !!\n\n  No Mail Sent!\n", true},
      {"the editor saved nothing: a body a killed run left is not sent", 0,
       [](MailTest& t) {
         t.user.body.reset();
         // The old text must be gone before the editor opens; otherwise an editor that saves
         // nothing would leave it to be sent.
         t.tree.WriteFile("NET\\MAIL2.TMP", "an old mail nobody wrote now");
       },
       "  !! ERROR:  File MAIL2.TMP Not found !!\n\n  No Mail Sent!\n", true},
      {"a group above 5 has no password", 6, [](MailTest&) {}, "Group 6", false},
      {"too big for an update", 0, [](MailTest& t) { t.user.body = std::string(32700, 'm'); },
       "\n'MAIL.TMP' is too big to send through the network!\n", true},
      {"no node directory: nobody writes in vain", 0,
       [](MailTest& t) { t.tree.Remove("NET\\BBSDATA.NET"); }, "BBSDATA.NET", false},
      {"an empty node directory: said before the editor", 0,
       [](MailTest& t) { t.tree.WriteFile("NET\\BBSDATA.NET", ""); },
       "  !! ERROR:  No systems in BBSDATA.NET - nothing was sent !!\n\n  No Mail Sent!\n", false},
      {"a group without members: said before the editor", 4, [](MailTest&) {},
       "  no systems in group 4\n\n  No Mail Sent!\n", false},
  };
  for (const Row& r : rows) {
    // Node 6 is in group 6, so the row for that group fails for want of a password and not for
    // want of members.
    MakeNet({{1, 1}, {6, 6}});
    tree.WriteFile("NET\\P99.NET", earlier);
    // Stands for the file of a killed run; it must be gone after the row even when the command
    // refuses early.
    tree.WriteFile("NET\\MAIL.TMP", "left from an earlier run");
    user.body = "A short mail";
    user.events.clear();
    status.text.clear();
    r.arrange(*this);
    EXPECT_FALSE(commands::MailAllSysops(status, user, s, r.group)) << r.why;
    EXPECT_NE(status.text.find(r.want_status), std::string::npos) << r.why << "\n" << status.text;
    EXPECT_EQ(tree.ReadFile("NET\\P99.NET"), earlier) << r.why;
    // Compares in both directions: an editor that runs in vain fails the row as much as one that
    // is skipped.
    EXPECT_EQ(!user.events.empty(), r.editor_runs) << r.why;
    ExpectWorkFilesGone();
  }

  // The mail's own append fails: no verification may follow it.
  MakeNet({{1, 1}, {6, 6}});
  user.body = "A short mail";
  status.text.clear();
  bool sent;
  {
    // The spool is already as long as the limit, so the mail's append fails after the editor and
    // the encryption have done their work.
    FileSizeLimit limit(earlier.size());
    sent = commands::MailAllSysops(status, user, s, 0);
  }
  EXPECT_FALSE(sent);
  EXPECT_EQ(tree.ReadFile("NET\\P99.NET"), earlier);
  EXPECT_NE(status.text.find("P99.NET"), std::string::npos) << status.text;
  EXPECT_EQ(status.text.find("Verification"), std::string::npos) << status.text;
  ExpectWorkFilesGone();
}

TEST_F(MailTest, EmailGoesToTheUserByNumberOrByName) {
  const std::string body = "Hi,\r\nplease call.\r\n";
  struct Row {
    const char* why;
    bool by_name;
    std::string name;
    std::uint16_t number;
  };
  for (const Row& r : {Row{"by number", false, "", 12}, Row{"by name", true, "SYSOP", 0}}) {
    tree.Remove("NET\\P99.NET");
    MakeNet({{5, 1}, {2, 1}});
    user.body = body;
    user.events.clear();
    status.text.clear();
    bool sent = r.by_name ? commands::EmailUserByName(status, user, s, "Hello", r.name, 5)
                          : commands::EmailUserByNumber(status, user, s, "Hello", r.number, 5);
    ASSERT_TRUE(sent) << r.why << "\n" << status.text;
    auto packets = Spool();
    ASSERT_EQ(packets.size(), 1u) << r.why;
    // By number the user stands in the header with main type 2; by name the header says user 0
    // with main type 7 and the payload opens with the name.
    EXPECT_TRUE(fixtures::SamePacket(
        packets[0], MakePacket(5, r.number, 1, r.by_name ? 7 : 2, 0, 0, {}, packets[0].payload),
        clock.now()))
        << r.why;
    std::vector<std::uint8_t> want;
    if (r.by_name) {
      want = fixtures::BytesOf(r.name);
      want.push_back(0);
    }
    const auto message = MessageFor("Hello", '\r', clock.now(), body);
    want.insert(want.end(), message.begin(), message.end());
    EXPECT_EQ(packets[0].payload, want) << r.why;
    std::string sent_line =
        r.by_name ? "\n  Sent Net E-mail to SYSOP @5\n" : "\n  Sent Net E-mail to User #12 @5\n";
    // No encryption lines appear here: e-mail travels as the message itself, unlike mail to all
    // sysops.
    EXPECT_EQ(status.text, "  Searching for system @5...Found it!\n" + sent_line) << r.why;
    EXPECT_EQ(user.events, (std::vector<std::string>{"edit MAIL2.TMP 0,0", "reopen"}));
    ExpectWorkFilesGone();
  }
}

TEST_F(MailTest, EmailThatCannotGoSendsNothing) {
  struct Row {
    const char* why;
    std::uint16_t node;
    // No value means the editor saves nothing; an empty text would be an empty body.
    std::optional<std::string> body;
    std::string want_status;
    bool exact;
    bool editor_runs;
  };
  // In the last row the 65500 bytes of body, the name with its zero (6), the title with its CR (6)
  // and the sysop line (18) make 65530. The date line alone takes that past 65535, with the
  // tagline still to come.
  std::vector<Row> rows = {
      {"node not listed: no editor", 8, "text",
       "  Searching for system @8...Couldn't find it!\n  Sorry, That Is An Invalid Node "
       "Number!!!\n",
       true, false},
      {"node 0, though a record carries it: no system, no editor", 0, "text",
       "  Searching for system @0...Couldn't find it!\n  Sorry, That Is An Invalid Node "
       "Number!!!\n",
       true, false},
      {"the editor saved nothing", 5, std::nullopt,
       "  Searching for system @5...Found it!\n  !! ERROR:  File MAIL2.TMP Not found !!\n\n  No "
       "Mail Sent!\n",
       true, true},
      // The name, its zero and the message must fit the header's 16-bit length.
      {"more than one packet can describe", 5, std::string(65500, 'b'),
       "\n'MAIL.TMP' is too big to send through the network!\n\n  No Mail Sent!\n", false, true},
  };
  for (const Row& r : rows) {
    MakeNet({{5, 1}, {0, 2}});
    tree.WriteFile("NET\\P99.NET", "earlier");
    tree.WriteFile("NET\\MAIL.TMP", "left from an earlier run");
    user.body = r.body;
    user.events.clear();
    status.text.clear();
    // The port counts over all rows, as clearing its text does not reset the count; each row
    // compares with its own start.
    const int failures = status.failures();
    EXPECT_FALSE(commands::EmailUserByName(status, user, s, "Title", "SYSOP", r.node)) << r.why;
    // One failure per refused send, even where two messages are printed.
    EXPECT_EQ(status.failures(), failures + 1) << r.why << ": counted and logged as a failure";
    if (r.exact) {
      EXPECT_EQ(status.text, r.want_status) << r.why;
    } else {
      EXPECT_NE(status.text.find(r.want_status), std::string::npos) << r.why << status.text;
    }
    EXPECT_EQ(tree.ReadFile("NET\\P99.NET"), "earlier") << r.why;
    EXPECT_EQ(!user.events.empty(), r.editor_runs) << r.why;
    ExpectWorkFilesGone();
  }
}

TEST_F(MailTest, PostsGoToOurNodeBySubTypeNumberOrName) {
  struct Row {
    const char* why;
    std::string sub_type;
    bool by_name;
    // A number goes with type 5 and the sub-type in minor_type; a name goes with type 26, minor
    // type 0 and the name in front of the message.
    std::uint16_t main_type;
    std::uint16_t minor_type;
  };
  const std::string body = "Posted text";
  for (const Row& r : {Row{"digits: a number", "1234", false, 5, 1234},
                       Row{"a name, with its zero before the message", "GENERAL", true, 26, 0}}) {
    tree.Remove("NET\\P99.NET");
    MakeNet({{1, 1}});
    user.body = body;
    status.text.clear();
    ASSERT_TRUE(commands::PostMessage(status, user, s, "A title", r.sub_type, r.by_name))
        << r.why << status.text;
    auto packets = Spool();
    ASSERT_EQ(packets.size(), 1u) << r.why;
    EXPECT_TRUE(fixtures::SamePacket(
        packets[0], MakePacket(1, 0, 1, r.main_type, r.minor_type, 0, {}, packets[0].payload),
        clock.now()))
        << r.why;
    std::vector<std::uint8_t> want;
    if (r.by_name) {
      want = fixtures::BytesOf(r.sub_type);
      want.push_back(0);
    }
    const auto message = MessageFor("A title", '\0', clock.now(), body);
    want.insert(want.end(), message.begin(), message.end());
    EXPECT_EQ(packets[0].payload, want) << r.why;
    EXPECT_EQ(status.text, "\n  Message posted on sub-type " + r.sub_type + "!\n") << r.why;
    ExpectWorkFilesGone();
  }
}

TEST_F(MailTest, PostAddsOurNodeToAnExistingSubscriberFileOnly) {
  struct Row {
    const char* why;
    std::optional<std::string> before;  // N1234.NET, or none
    std::optional<std::string> after;
  };
  // Our number is added as a line of its own, before the first ^Z if there is one, and an
  // unfinished line is completed first. "5\x1A" thus becomes "5\r\n", then "1\r\n", then the ^Z. A
  // line counts as ours when its whole number is 1, so 12 does not match and "1 own" does.
  const std::vector<Row> rows = {
      {"listed on the first line: byte for byte unchanged", "1\r\n5\r\n", "1\r\n5\r\n"},
      {"listed later, with a comment after the number", "5\r\n1 own\r\n", "5\r\n1 own\r\n"},
      {"12 is not node 1", "12\r\n5\r\n", "12\r\n5\r\n1\r\n"},
      {"a last line without its line end is not run into", "5", "5\r\n1\r\n"},
      {"a file cut between CR and LF gets its LF", "5\r", "5\r\n1\r\n"},
      {"an empty file", "", "1\r\n"},
      // The text ends at a ^Z: a line after it would be read by nobody.
      {"a ^Z ends the text: our line goes before it", "5\r\n\x1A", "5\r\n1\r\n\x1A"},
      {"a ^Z after a line without its line end", "5\x1A", "5\r\n1\r\n\x1A"},
      {"what follows the ^Z is kept",
       "5\r\n\x1A\x1A"
       "7\r\n",
       "5\r\n1\r\n\x1A\x1A"
       "7\r\n"},
      {"listed before a ^Z: unchanged", "1\r\n\x1A", "1\r\n\x1A"},
      {"a ^Z alone", "\x1A", "1\r\n\x1A"},
      {"no subscriber file: none made", std::nullopt, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    MakeNet({{1, 1}});
    // All rows use the same tree, so the file of the row before must go first.
    tree.Remove("NET\\N1234.NET");
    if (r.before) tree.WriteFile("NET\\N1234.NET", *r.before);
    user.body = "x";
    status.text.clear();
    EXPECT_TRUE(commands::PostMessage(status, user, s, "T", "1234", false));
    // The post succeeds without a subscriber file and must not create one.
    EXPECT_EQ(tree.Exists("NET\\N1234.NET"), r.after.has_value());
    if (r.after) {
      EXPECT_EQ(tree.ReadFile("NET\\N1234.NET"), *r.after);
      // Once our node is in the file, the next post finds it there.
      user.body = "y";
      // Posting again must find the line just added, also when it stands before a ^Z.
      EXPECT_TRUE(commands::PostMessage(status, user, s, "T", "1234", false));
      EXPECT_EQ(tree.ReadFile("NET\\N1234.NET"), *r.after) << "after a second post";
    }
  }
}

TEST_F(MailTest, ASubscriberFileChangedByAnotherRunMeanwhileIsReadAgain) {
  // Another run holds the subscriber file's lock while this post begins, and changes the file
  // before it lets go: the post decides on what the file holds then. Our node added meanwhile is
  // not added twice; a line added meanwhile before a ^Z is not written over.
  struct Row {
    const char* why;
    // The middle text is the whole file as the other run leaves it; the last is that text with our
    // node in it once.
    std::string before, by_the_other, after;
  };
  const std::vector<Row> rows = {
      {"our node added meanwhile", "5\r\n", "5\r\n1\r\n", "5\r\n1\r\n"},
      {"another line added before the ^Z", "5\r\n\x1A", "5\r\n7\r\n\x1A", "5\r\n7\r\n1\r\n\x1A"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    MakeNet({{1, 1}});
    tree.WriteFile("NET\\N1234.NET", r.before);
    platform::ExclusiveFileLock other;
    std::string error;
    // Held by this test before the post starts, so the post has to wait for it.
    ASSERT_TRUE(other.Acquire(tree.Host("NET/N1234.NET").string(), error)) << error;
    user.body = std::string(1, 'x');
    status.text.clear();
    // If the thread is slow and meets the lock only after its release, the post reads the finished
    // file and the result is the same; only the waiting goes untested.
    std::thread post(
        [&] { EXPECT_TRUE(commands::PostMessage(status, user, s, "T", "1234", false)); });
    // Long enough for the post to reach the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(r.by_the_other.data());
    ASSERT_TRUE(other.Rewrite(std::span(bytes, r.by_the_other.size()), error)) << error;
    other.Release();
    // The thread uses the fixture's status and user, so nothing here touches them or reads the
    // result until it has ended.
    post.join();
    EXPECT_EQ(tree.ReadFile("NET\\N1234.NET"), r.after);
  }
}

// Another run's hold on the message work files of a network directory, taken as every run
// takes it: an flock on the directory itself. -1 when it cannot be had now.
int LockAsAnotherRun(const std::filesystem::path& dir) {
  // An flock belongs to the open file description, so a second open of the directory conflicts
  // with the command's lock even inside this one process.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // LOCK_NB makes a held lock fail at once; waiting would hang the test, whose own thread may be
  // the holder.
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

TEST_F(MailTest, OneRunAtATimeComposesInANetworkDirectory) {
  struct Row {
    const char* why;
    std::function<bool(MailTest&)> send;
    std::string nothing_sent;
  };
  const std::vector<Row> rows = {
      {"mail to all sysops",
       [](MailTest& t) { return commands::MailAllSysops(t.status, t.user, t.s, 0); },
       "\n  No Mail Sent!\n"},
      {"group mail", [](MailTest& t) { return commands::MailAllSysops(t.status, t.user, t.s, 3); },
       "\n  No Mail Sent!\n"},
      {"e-mail by number",
       [](MailTest& t) { return commands::EmailUserByNumber(t.status, t.user, t.s, "Hi", 12, 5); },
       "\n  No Mail Sent!\n"},
      {"e-mail by name",
       [](MailTest& t) {
         return commands::EmailUserByName(t.status, t.user, t.s, "Hi", "SYSOP", 5);
       },
       "\n  No Mail Sent!\n"},
      {"post",
       [](MailTest& t) { return commands::PostMessage(t.status, t.user, t.s, "T", "7", false); },
       "\n  No message posted!\n"},
  };
  const std::string refused =
      "Another Korvex run is writing a message in this network directory (NET\\) - try again "
      "once it has finished";
  const std::filesystem::path net = tree.Host("NET");
  platform::SetSendLogPath("KORVEX.LOG");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    MakeNet({{1, 1}, {5, 3}});
    tree.Remove("NET\\P99.NET");
    tree.WriteFile("NET\\MAIL.TMP", "the other run's message");
    tree.WriteFile("NET\\MAIL2.TMP", "the other run's text");

    // While another run composes: said at once, nothing sent, its files untouched.
    const int other = LockAsAnotherRun(net);
    ASSERT_GE(other, 0);
    user.body = "this run's text";
    user.events.clear();
    user.while_editing = nullptr;
    status.text.clear();
    const int failures = status.failures();
    // The log grows over the rows, so the search below starts behind what earlier rows wrote.
    const std::size_t logged = tree.Exists("KORVEX.LOG") ? tree.ReadFile("KORVEX.LOG").size() : 0;
    EXPECT_FALSE(r.send(*this));
    EXPECT_EQ(status.text, "  " + platform::ErrorLine(refused) + "\n" + r.nothing_sent);
    EXPECT_EQ(status.failures(), failures + 1);
    EXPECT_NE(tree.ReadFile("KORVEX.LOG").find("FAILED: " + refused, logged), std::string::npos);
    EXPECT_TRUE(user.events.empty()) << "the editor ran";
    // Clean-up must not reach these: they belong to the run that holds the lock.
    EXPECT_EQ(tree.ReadFile("NET\\MAIL.TMP"), "the other run's message");
    EXPECT_EQ(tree.ReadFile("NET\\MAIL2.TMP"), "the other run's text");
    EXPECT_FALSE(tree.Exists("NET\\P99.NET"));
    ::close(other);

    // That run is gone (killed: its files stay): this one composes, and holds the lock all
    // through the editor, also once the editor has put a new file in MAIL2.TMP's place.
    int held_while_editing = 0;
    user.while_editing = [&] {
      // A negative result means the command holds the lock. It is tried before and after the
      // rename, which puts a new file under the name; a lock on the old MAIL2.TMP would not guard
      // the new one.
      if (LockAsAnotherRun(net) < 0) ++held_while_editing;
      tree.WriteFile("NET\\MAIL2.NEW", "this run's text, saved anew");
      std::filesystem::rename(tree.Host("NET/MAIL2.NEW"), tree.Host("NET/MAIL2.TMP"));
      if (LockAsAnotherRun(net) < 0) ++held_while_editing;
    };
    status.text.clear();
    EXPECT_TRUE(r.send(*this)) << status.text;
    EXPECT_EQ(held_while_editing, 2);
    ExpectWorkFilesGone();
    // The lock must be free again once the command returns, or the next message would be refused.
    const int after = LockAsAnotherRun(net);
    EXPECT_GE(after, 0) << "the lock outlived the command";
    if (after >= 0) ::close(after);
  }
  user.while_editing = nullptr;
  platform::SetSendLogPath("");

  // A network directory that is not there holds nobody's letters: said as ever.
  MakeNet({{1, 1}});
  // The directory cannot be opened to lock it. That must not be reported as another run at work,
  // but as the node directory that cannot be read.
  s.net.network_dir = "GONE\\";
  status.text.clear();
  EXPECT_FALSE(commands::MailAllSysops(status, user, s, 0));
  EXPECT_NE(status.text.find("BBSDATA.NET"), std::string::npos) << status.text;
  EXPECT_EQ(status.text.find("Another Korvex run"), std::string::npos) << status.text;
}

// A subscriber file that is a link is neither written through nor replaced: the post stops.
TEST_F(MailTest, PostStopsAtASubscriberFileThatIsALink) {
  // The two texts would take the new line at different places, at the end and before the ^Z; both
  // must be refused.
  for (const std::string before : {"5\r\n", "5\r\n\x1A"}) {
    SCOPED_TRACE(before);
    MakeNet({{1, 1}});
    tree.Remove("NET\\N1234.NET");
    tree.WriteFile("ELSEWHERE", before);
    // The target lies outside the network directory, where a write through the link would show.
    std::filesystem::create_symlink(tree.Host("ELSEWHERE"), tree.Host("NET/N1234.NET"));
    user.body = "x";
    user.events.clear();
    status.text.clear();
    const int failures = status.failures();
    EXPECT_FALSE(commands::PostMessage(status, user, s, "T", "1234", false));
    EXPECT_EQ(status.text, "\r\n  Error opening NET\\N1234.NET!  Aborting!");
    EXPECT_EQ(status.failures(), failures + 1) << "counted and logged as a failure";
    EXPECT_TRUE(std::filesystem::is_symlink(tree.Host("NET/N1234.NET")));
    EXPECT_EQ(tree.ReadFile("ELSEWHERE"), before);
    EXPECT_TRUE(user.events.empty());
    EXPECT_FALSE(tree.Exists("NET\\P99.NET"));
  }
}

TEST_F(MailTest, PostsThatCannotGoSendNothing) {
  MakeNet({{1, 1}});
  user.body.reset();
  EXPECT_FALSE(commands::PostMessage(status, user, s, "T", "GENERAL", true));
  EXPECT_EQ(status.text, "  !! ERROR:  File MAIL2.TMP Not found !!\n\n  No message posted!\n");
  EXPECT_FALSE(tree.Exists("NET\\P99.NET"));
  ExpectWorkFilesGone();

  // A sub-type names a file of the network directory and nothing outside it.
  user.body = "x";
  user.events.clear();
  status.text.clear();
  const int failures = status.failures();
  // The sub-type becomes part of a file name, and its backslashes would lead out of the network
  // directory.
  EXPECT_FALSE(commands::PostMessage(status, user, s, "T", "..\\..\\X", true));
  EXPECT_EQ(status.text, "\r\n  Invalid sub-type ..\\..\\X!  Aborting!");
  EXPECT_EQ(status.failures(), failures + 1) << "counted and logged as a failure";
  EXPECT_TRUE(user.events.empty());
  EXPECT_FALSE(tree.Exists("NET\\P99.NET"));
}

// The sub-type as typed at the menu names both the subscriber file and the packet's 16-bit
// sub-type: a number that would wrap, or text that is no number, is refused before either is
// touched.
TEST_F(MailTest, ASubTypeNumberThatIsNoNumberOrDoesNotFitItsSixteenBitsIsRefused) {
  struct Row {
    const char* why;
    std::string typed;
    bool posted;
    std::uint16_t main_type = 0;
    std::uint16_t minor_type = 0;
    const char* because = "a sub-type number is 0 to 65535";
  };
  const char* const kNotDigits = "a sub-type typed in capitals is a number, digits only";
  // Cut to 16 bits, 70000 would become 70000 - 65536 = 4464 and -1 would become 65535, both valid
  // sub-types. "70000abc" passes because its small letters make it a name, which is not read as a
  // number.
  const Row rows[] = {
      {"fits", "1234", true, 5, 1234},
      {"zero", "0", true, 5, 0},
      {"the highest that fits", "65535", true, 5, 65535},
      {"the lowest that does not: would be sub-type 0", "65536", false},
      {"would be sub-type 4464", "70000", false},
      {"negative: would be sub-type 65535", "-1", false},
      {"negative: would be sub-type 0", "-65536", false},
      {"past every int", "99999999999", false},
      {"no digits: would be sub-type 0", "ABC", false, 0, 0, kNotDigits},
      {"a name typed in capitals: would be sub-type 0", "GENERAL", false, 0, 0, kNotDigits},
      {"digits, then letters: would be sub-type 12", "12AB", false, 0, 0, kNotDigits},
      {"a name, whatever its digits", "70000abc", true, 26, 0},
  };
  const std::string log_path = tree.Host("KORVEX.LOG").string();
  // The destructor runs even when an ASSERT leaves the test early, so the log path does not carry
  // over into later tests.
  struct LogOff {
    ~LogOff() { platform::SetSendLogPath(""); }
  } log_off;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    const commands::PostSubType sub = commands::ChoosePostSubType(r.typed);
    const std::string subscribers = "NET\\N" + sub.sub_type + ".NET";
    MakeNet({{1, 1}});
    tree.Remove("NET\\P99.NET");
    tree.Remove("KORVEX.LOG");
    // The file is there for refused entries too, so a line added before the refusal would show.
    tree.WriteFile(subscribers, "5\r\n");
    platform::SetSendLogPath(log_path);
    user.body = "Posted text";
    user.events.clear();
    status.text.clear();
    const int failures = status.failures();

    const bool posted = commands::PostMessage(status, user, s, "T", sub.sub_type, sub.by_name);
    platform::SetSendLogPath("");
    const std::string log = tree.ReadFile("KORVEX.LOG");
    EXPECT_EQ(posted, r.posted) << status.text;
    if (r.posted) {
      auto packets = Spool();
      ASSERT_EQ(packets.size(), 1u);
      EXPECT_TRUE(fixtures::SamePacket(
          packets[0], MakePacket(1, 0, 1, r.main_type, r.minor_type, 0, {}, packets[0].payload),
          clock.now()));
      std::string name_prefix;
      // Adding the character '\0' appends one zero byte; the literal "\0" would append nothing.
      if (sub.by_name) name_prefix = sub.sub_type + '\0';
      EXPECT_EQ(Str(packets[0].payload).substr(0, name_prefix.size() + 2),
                name_prefix + 'T' + '\0');
      EXPECT_EQ(tree.ReadFile(subscribers), "5\r\n1\r\n");
      EXPECT_EQ(status.text, "\n  Message posted on sub-type " + sub.sub_type + "!\n");
      EXPECT_EQ(status.failures(), failures);
      EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
    } else {
      const std::string why =
          platform::Format("Invalid sub-type %s (%s)", sub.sub_type.c_str(), r.because);
      EXPECT_FALSE(tree.Exists("NET\\P99.NET"));
      EXPECT_EQ(tree.ReadFile(subscribers), "5\r\n");
      EXPECT_TRUE(user.events.empty()) << "no editor";
      EXPECT_EQ(status.text, "\r\n  " + why + "!  Aborting!");
      EXPECT_EQ(status.failures(), failures + 1);
      EXPECT_NE(log.find(" FAILED: " + why + "\n"), std::string::npos) << log;
    }
    ExpectWorkFilesGone();
  }
}

// Linux editors leave bare LFs; every message packet carries CR LF line ends instead, and no
// other byte of the body changes.
TEST_F(MailTest, BodyLineEndsReachThePacketsAsCrLf) {
  struct Row {
    const char* why;
    std::string body;  // as the editor left MAIL2.TMP
    std::string sent;  // the body inside the packets
  };
  // A CR is put before each LF that lacks one and nothing else moves. In "a\nb\r\nc\rd\n\n" the
  // first LF and the last two gain a CR, the CR LF pair is not doubled and the lone CR stays.
  const Row rows[] = {
      {"bare LF", "Line one\nline two\n", "Line one\r\nline two\r\n"},
      {"CR LF", "Line one\r\nline two\r\n", "Line one\r\nline two\r\n"},
      {"lone CR", "Line one\rline two\r", "Line one\rline two\r"},
      {"mixed", "a\nb\r\nc\rd\n\n", "a\r\nb\r\nc\rd\r\n\r\n"},
      {"empty", "", ""},
      {"no final line end", "Line one\nlast", "Line one\r\nlast"},
  };
  const NodeGroups nodes = {{1, 1}, {5, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    {
      SCOPED_TRACE("mail to all sysops");
      tree.Remove("NET\\P99.NET");
      MakeNet(nodes);
      user.body = r.body;
      ASSERT_TRUE(commands::MailAllSysops(status, user, s, 0)) << status.text;
      auto packets = Spool();
      ASSERT_EQ(packets.size(), 2u);
      const std::string stamp = std::to_string(clock.now());
      // This payload is encrypted, so the converted text is encrypted by the reference and the
      // results compared.
      EXPECT_EQ(packets[0].payload,
                fixtures::ReferenceUpdatePayload(
                    kNetMailPassword, 511, "MAIL.TMP",
                    MessageFor(stamp + " Mail To All TESTNET SysOps", '\r', clock.now(), r.sent)));
    }
    {
      SCOPED_TRACE("e-mail");
      tree.Remove("NET\\P99.NET");
      MakeNet(nodes);
      user.body = r.body;
      ASSERT_TRUE(commands::EmailUserByNumber(status, user, s, "Hello", 12, 5)) << status.text;
      auto packets = Spool();
      ASSERT_EQ(packets.size(), 1u);
      EXPECT_EQ(Str(packets[0].payload), Str(MessageFor("Hello", '\r', clock.now(), r.sent)));
    }
    {
      SCOPED_TRACE("post");
      tree.Remove("NET\\P99.NET");
      MakeNet(nodes);
      user.body = r.body;
      ASSERT_TRUE(commands::PostMessage(status, user, s, "A title", "1234", false)) << status.text;
      auto packets = Spool();
      ASSERT_EQ(packets.size(), 1u);
      // A post differs from the e-mail in the zero byte after its title; the body must be
      // converted just the same.
      EXPECT_EQ(Str(packets[0].payload), Str(MessageFor("A title", '\0', clock.now(), r.sent)));
    }
  }
}

}  // namespace
}  // namespace commands_test
