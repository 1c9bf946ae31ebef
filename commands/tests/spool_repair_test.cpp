/*
 * Checks how a ping deals with a spool, P99.NET, that ends inside a packet. PingNet has to refuse
 * it and leave its bytes alone; OfferTornTailCut then asks whether to move the torn tail into
 * P99.BAD. The order matters, because the offer rests on a refusal that an earlier PingNet met,
 * and one refusal is good for one question. AnsweringUser supplies the answer and counts the
 * questions, while results are judged by the bytes of both files and by the status text.
 */
#include "commands/spool_repair.h"

#include <unistd.h>

#include <filesystem>

#include "commands/pings_ssm.h"
#include "commands/tests/command_fixture.h"
#include "packet/spool.h"

namespace commands_test {
namespace {

// The user answers every question with `answer` and the questions are kept.
class AnsweringUser : public commands::UserPort {
 public:
  explicit AnsweringUser(bool answer) : answer_(answer) {}
  bool AskYesNo(const commands::YesNoQuestion& q) override {
    asked.push_back(q.question);
    return answer_;
  }
  void EditFile(const std::string&, int, int) override {}
  void ReopenMainWindows() override {}
  std::vector<std::string> asked;

 private:
  bool answer_;
};

class SpoolRepairTest : public CommandTest {};

const std::vector<std::uint8_t> kPing = {'!'};

// A spool of one whole ping and the first bytes of another, as a killed run leaves it.
std::vector<std::uint8_t> TornSpoolBytes(std::vector<std::uint8_t>& whole, std::size_t torn_bytes) {
  // Handed back through the parameter because its size is the offset where the torn packet starts,
  // which the tests expect in the messages.
  whole = fixtures::EncodePacket(MakePacket(0, 1, 1, 20, 0, 0, {1, 7}, kPing));
  std::vector<std::uint8_t> next =
      fixtures::EncodePacket(MakePacket(0, 1, 1, 20, 0, 0, {1, 7}, kPing));
  std::vector<std::uint8_t> spool = whole;
  // The count must stay below the size of the second packet: equal to it the spool would not be
  // torn, and above it the copy would read past the end.
  spool.insert(spool.end(), next.begin(), next.begin() + static_cast<std::ptrdiff_t>(torn_bytes));
  return spool;
}

TEST_F(SpoolRepairTest, ATornSpoolIsRefusedAndCutOffIntoTheBadFileOnlyOnYes) {
  struct Row {
    const char* why;
    bool answer;
    std::string bad_before;  // P99.BAD's bytes before; empty: none
    std::size_t torn_bytes;  // of the second packet: 10 tears its header, 27 its payload
  };
  const Row rows[] = {
      {"yes: the tail moves to a new P99.BAD, the next ping goes out", true, "", 10},
      {"yes: an existing P99.BAD keeps its bytes and gets the tail after them", true, "older", 27},
      {"no: the spool stays torn and nothing goes out", false, "", 10},
  };
  MakeNet({{1, 1}, {7, 2}});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<std::uint8_t> whole;
    const std::vector<std::uint8_t> spool = TornSpoolBytes(whole, row.torn_bytes);
    tree.WriteBytes("NET/P99.NET", spool);
    if (row.bad_before.empty()) {
      // The rows share one tree, and the first two leave a P99.BAD behind that the third expects
      // not to exist.
      tree.Remove("NET/P99.BAD");
    } else {
      tree.WriteFile("NET/P99.BAD", row.bad_before);
    }
    // Cleared before each call whose text is compared whole, since the text would otherwise still
    // hold earlier output.
    status.text.clear();
    EXPECT_FALSE(commands::PingNet(status, s));
    const std::string refused = "  !! ERROR:  P99.NET ends inside a packet at offset " +
                                std::to_string(whole.size()) + ": nothing was sent !!\n";
    EXPECT_EQ(status.text, refused) << "no progress is shown for a send that cannot go out";
    EXPECT_EQ(tree.ReadBytes("NET/P99.NET"), spool);

    AnsweringUser answering(row.answer);
    status.text.clear();
    // The result says whether the tail was moved, so here it equals the answer.
    EXPECT_EQ(commands::OfferTornTailCut({status, answering, s}), row.answer);
    ASSERT_EQ(answering.asked.size(), 1u);
    // Asked once per refusal: a second look finds nothing to offer.
    EXPECT_FALSE(commands::OfferTornTailCut({status, answering, s}));
    EXPECT_EQ(answering.asked.size(), 1u);

    if (row.answer) {
      EXPECT_EQ(status.text, "\n  Moved " + std::to_string(row.torn_bytes) + " bytes from offset " +
                                 std::to_string(whole.size()) + " of P99.NET to P99.BAD.\n");
      EXPECT_EQ(tree.ReadBytes("NET/P99.NET"), whole);
      std::string bad = row.bad_before;
      // In the second row this gives the 5 bytes of "older" followed by the 27 torn ones, 32 in
      // all.
      bad.append(spool.begin() + static_cast<std::ptrdiff_t>(whole.size()), spool.end());
      EXPECT_EQ(tree.ReadFile("NET/P99.BAD"), bad);
      EXPECT_TRUE(commands::PingNet(status, s)) << status.text;
      // The whole ping that survived the cut, plus the one just sent.
      EXPECT_EQ(Spool().size(), 2u);
    } else {
      EXPECT_EQ(tree.ReadBytes("NET/P99.NET"), spool);
      EXPECT_FALSE(tree.Exists("NET/P99.BAD"));
      // Declining repairs nothing, so the next ping meets the same tear and is refused again.
      EXPECT_FALSE(commands::PingNet(status, s));
      EXPECT_EQ(tree.ReadBytes("NET/P99.NET"), spool);
      packet::TornSpool ignored;
      // That last refusal left a torn spool on record outside this test's objects; taking it keeps
      // it from prompting a question in a later test.
      packet::TakeTornSpool(ignored);
    }
  }
}

TEST_F(SpoolRepairTest, ABadFileThatIsASymlinkIsNotFollowedAndTheSpoolStaysTorn) {
  MakeNet({{1, 1}, {7, 2}});
  std::vector<std::uint8_t> whole;
  const std::vector<std::uint8_t> spool = TornSpoolBytes(whole, 10);
  tree.WriteBytes("NET/P99.NET", spool);
  tree.WriteFile("ELSEWHERE", "not yours");
  std::filesystem::create_symlink(tree.Host("ELSEWHERE"), tree.Host("NET/P99.BAD"));
  EXPECT_FALSE(commands::PingNet(status, s));
  AnsweringUser yes(true);
  status.text.clear();
  // Even after a yes the offer fails when P99.BAD cannot be opened, and the tail must then remain
  // in the spool, its only copy.
  EXPECT_FALSE(commands::OfferTornTailCut({status, yes, s}));
  EXPECT_NE(status.text.find("!! ERROR:  Couldn't open"), std::string::npos) << status.text;
  EXPECT_EQ(tree.ReadFile("ELSEWHERE"), "not yours");
  EXPECT_EQ(tree.ReadBytes("NET/P99.NET"), spool);
}

TEST_F(SpoolRepairTest, NothingIsAskedWhenNoSendMetATornSpool) {
  MakeNet({{1, 1}, {7, 2}});
  // A send that succeeds records no tear, so the offer returns false without asking.
  EXPECT_TRUE(commands::PingNet(status, s)) << status.text;
  AnsweringUser yes(true);
  EXPECT_FALSE(commands::OfferTornTailCut({status, yes, s}));
  EXPECT_TRUE(yes.asked.empty());
}

}  // namespace
}  // namespace commands_test
