/*
 * Checks taking in list updates from a group coordinator (GC), sending the pending update on, and
 * writing a node's deletion into that pending update. A test fills a scratch network directory,
 * scripts the answers to the yes/no questions, runs one command and then compares the files, the
 * questions and the raw status text. The names carry the group number g: BBSLIST.g is the node
 * list, BBSLIST.(256+g) and CONNECT.(256+g) come from the GC, BBSLIST.(512+g) is the pending
 * update, CONNECT.g the connect list. Accepting renames 256+g to 512+g, or to CONNECT.g. Several
 * tests run a second thread or process against the same file lock, so their order of acquire,
 * write, release and join matters.
 */
#include "nodelist/gc_updates.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "nodelist/bbs_list.h"
#include "nodelist/list_check.h"
#include "nodelist/tests/scripted_user.h"
#include "nodelist/tests/test_tree.h"
#include "platform/files.h"
#include "tests/fixtures/lock_holder.h"
#include "tests/fixtures/self_signal.h"

namespace nodelist {
namespace {

using testing::Dos;
using testing::EditCall;
using testing::ScriptedUser;
using testing::ShownReport;
using testing::TestTree;

// Each step is one character and a backspace, so the cursor ends where it began and the next step
// overwrites the last. The character itself stays visible until other text covers it. The first
// and last steps are alike, so a new round shows the same sign twice in a row.
const std::string kSpinner[] = {"/\b", "\xC4\b", "\\\b", "\xB3\b", "/\b"};

// A node line as the add command writes it, CR LF at its end.
std::string Entry(const std::string& node, const std::string& name,
                  const std::string& speed = "14400") {
  // The node goes in as text, so a test can write a number the checker must reject, such as 70000.
  // Apart from node, name and speed the fields are fixed, which keeps differences between two
  // entries to those the test chose.
  return Dos(BbsListEntry({node, Position::normal, "555-123-4567", speed,
                           std::string(kAllModemIdentifiers), "999999", name}));
}

// The copies in BACKUP\ by the name they keep, each with its contents; the time stamps are
// checked for their form and then left off.
std::map<std::string, std::vector<std::string>> Backups(const TestTree& tree) {
  std::map<std::string, std::vector<std::string>> all;
  // The result is empty both when nothing stands at BACKUP and when an ordinary file does;
  // iterating over either would throw.
  if (!std::filesystem::is_directory(tree.path("BACKUP"))) return all;
  for (const auto& e : std::filesystem::directory_iterator(tree.path("BACKUP"))) {
    const std::string copy = e.path().filename().string();
    // The kept name has a dot of its own, so the cut is at the last one: BBSLIST.513.<stamp> gives
    // the key BBSLIST.513. A name with no dot fails the stamp checks below, unless the whole name
    // happens to look like a stamp.
    const std::size_t dot = copy.rfind('.');
    const std::string stamp = copy.substr(dot + 1);
    EXPECT_EQ(stamp.size(), 15u) << copy;
    EXPECT_EQ(stamp.find_first_not_of("0123456789-"), std::string::npos) << copy;
    // Repeated copies of one file gather under one key in directory order, which is unspecified. A
    // comparison with exact contents is therefore stable only while a name has a single copy.
    all[copy.substr(0, dot)].push_back(tree.Read("BACKUP/" + copy));
  }
  return all;
}
using BackupMap = std::map<std::string, std::vector<std::string>>;

// Puts role and text of each line into one string, so two reports compare in a single check that
// covers both and prints readably when it fails.
std::string Texts(const std::vector<ReportLine>& lines) {
  std::string all;
  for (const ReportLine& l : lines)
    all += std::to_string(static_cast<int>(l.role)) + " " + l.text + "\n";
  return all;
}

// The ports handed to a command refer to these members and to the scripted user, so both must
// outlive the call, including a call running on another thread.
struct Fixture {
  TestTree tree;
  settings::SettingsInForce settings;
  platform::BufferPort status;
  Fixture() {
    // The directory string ends with its separator: tests append a bare file name to dir() and use
    // the result as a path.
    settings.net.network_dir = tree.dir();
    settings.net.network_name = "TESTNET";
  }
  // The scripted user is passed twice, first to answer questions and then as the port that
  // receives reports. Leaving out the last member sends the report to the status window instead.
  commands::Context Ports(ScriptedUser& user) { return {status, user, settings, &user}; }
};

// The second round shows the wrap: the sixth call must give the first step again.
TEST(ActivityIndicatorTest, FiveStepsThenAgain) {
  ActivityIndicator spinner;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& step : kSpinner) EXPECT_EQ(spinner.Next(), step);
  }
}

TEST(DeleteSystemTest, ConfirmedDeletionAppendsTheLineAndOffersConnectFiles) {
  Fixture f;
  // System 42 is in group 1, so its deletion belongs in BBSLIST.513 (512 + 1). The system of group
  // 2 is there to show that the group comes from the record found and not from the first one.
  f.tree.WriteNodes({{7, "", "Seven", 2, 9600, 0}, {42, "", "Answer BBS", 1, 9600, 0}});
  f.tree.Write("BBSLIST.513", Dos("@5    earlier\n"));
  ScriptedUser user({true, true});
  DeleteSystem(f.Ports(user), 42);

  // The deletion is added after the line already pending. The dot stands in the tenth column:
  // "@42" takes three places and six blanks fill up to nine.
  EXPECT_EQ(f.tree.Read("BBSLIST.513"), Dos("@5    earlier\n@42      .\n"));
  EXPECT_EQ(f.status.text,
            "\r\n  Searching for system @42...Found it!\n\r\n  Writing Update...Done!\r\n");
  ASSERT_EQ(user.asked.size(), 2u);
  const std::string q = "Delete 'Answer BBS' @42.TESTNET (Y/N)?";
  EXPECT_EQ(user.asked[0].question, q);
  // The question is centred in 79 columns. It has 38 characters here, so (79 - 38) / 2 gives
  // column 20, rounded down.
  EXPECT_EQ(user.asked[0].column, (79 - static_cast<int>(q.size())) / 2);
  EXPECT_EQ(user.asked[0].row, 11);
  EXPECT_EQ(user.asked[0].look, commands::QuestionLook::deletion);
  EXPECT_EQ(user.asked[1].question, "Do you want to edit the connect files now? (y/n)");
  EXPECT_EQ(user.asked[1].column, 15);
  EXPECT_EQ(user.asked[1].row, 11);
  EXPECT_EQ(user.asked[1].look, commands::QuestionLook::offer);
  // The second yes is what opens the editor, and on a pattern covering the connect files of more
  // than one group.
  EXPECT_EQ(user.edits, (std::vector<EditCall>{{"CONNECT.*", 32, 2}}));
}

// Three ways to end without a deletion: the user says no, the system is not listed, and the node
// data is not there to search. Each must leave no pending update behind, since a file of that name
// would later be offered for transmission.
TEST(DeleteSystemTest, RefusalsWriteNothing) {
  {
    Fixture f;
    f.tree.WriteNodes({{42, "", "Answer BBS", 1, 9600, 0}});
    ScriptedUser user({false});
    DeleteSystem(f.Ports(user), 42);
    EXPECT_EQ(f.status.text, "\r\n  Searching for system @42...Found it!\n\r\n  Aborted!");
    EXPECT_FALSE(f.tree.Exists("BBSLIST.513"));
  }
  {
    Fixture f;
    // 420 begins with the digits of 42, so this fails if the search compares only the start of a
    // number.
    f.tree.WriteNodes({{420, "", "Other", 1, 9600, 0}});
    ScriptedUser user;
    DeleteSystem(f.Ports(user), 42);
    EXPECT_EQ(f.status.text,
              "\r\n  Searching for system @42...Can't delete @42, it doesn't exist!\r\n");
    EXPECT_FALSE(f.tree.Exists("BBSLIST.513"));
  }
  {
    Fixture f;  // no BBSDATA.NET at all
    ScriptedUser user;
    DeleteSystem(f.Ports(user), 42);
    EXPECT_NE(f.status.text.find("!! ERROR:  "), std::string::npos) << f.status.text;
    EXPECT_NE(f.status.text.find("BBSDATA.NET"), std::string::npos) << f.status.text;
    EXPECT_TRUE(user.asked.empty());
    // The failed search leaves no file at all, neither an empty pending update nor a BACKUP
    // directory.
    EXPECT_EQ(f.tree.Snapshot().size(), 0u);
  }
}

TEST(ValidateGcUpdatesTest, AcceptedConnectUpdateReplacesTheConnectListOnly) {
  Fixture f;
  f.tree.Write("BBSLIST.0", Dos("groups\n:A\n1 East\n2 West\n"));
  f.tree.Write("CONNECT.258", "new connect");
  f.tree.Write("CONNECT.2", "old connect");
  // Only a connect update has come for group 2 (CONNECT.258, 256 + 2). The pending node list
  // update must survive the accept, because nothing arrived to take its place.
  f.tree.Write("BBSLIST.514", "pending of 2");
  ScriptedUser user({true, true});
  // The result tells whether an update is still waiting. It is false here because the only one was
  // taken in.
  EXPECT_FALSE(ValidateGcUpdates(f.Ports(user)));

  EXPECT_EQ(user.questions(),
            (std::vector<std::string>{"There's an update from GC-2, validate it now (Y/N)?",
                                      "Is this update ok (Y/N)?"}));
  EXPECT_EQ(user.asked[0].row, 11);
  EXPECT_EQ(user.asked[0].column, (79 - 51) / 2);
  EXPECT_EQ(user.asked[0].look, commands::QuestionLook::offer);
  // This column does not follow the (79 - length) / 2 rule of the first question, which would give
  // 27 for these 24 characters.
  EXPECT_EQ(user.asked[1].column, 28);
  EXPECT_EQ(user.asked[1].look, commands::QuestionLook::follow_up);
  // Both names go to the editor although no BBSLIST.258 exists; a missing half of an update does
  // not shorten the sequence.
  EXPECT_EQ(user.edits, (std::vector<EditCall>{{"BBSLIST.258", 0, 0}, {"CONNECT.258", 0, 0}}));
  EXPECT_EQ(f.tree.Read("CONNECT.2"), "new connect");
  EXPECT_FALSE(f.tree.Exists("CONNECT.258"));
  EXPECT_EQ(f.tree.Read("BBSLIST.514"), "pending of 2");
  // The spinner turns once for each of the two groups. The rename then breaks the line, so the
  // scan text is written again with two blanks after it. One backspace returns to the second blank
  // and the closing one to the first, where "...Done!" begins, so the window shows the text with
  // no gap.
  EXPECT_EQ(f.status.text, "\r\n  Checking for updates from your GC's " + kSpinner[0] +
                               kSpinner[1] + "\r\n  Renaming CONNECT.258 to CONNECT.2...Done!" +
                               "\r\n\n  Checking for updates from your GC's  " + "\b" +
                               "\b...Done!");
}

TEST(ValidateGcUpdatesTest, AcceptedListUpdateTakesThePlaceOfThePendingOne) {
  Fixture f;
  // The marker before the groups is in lower case here and in upper case elsewhere; both must be
  // recognised.
  f.tree.Write("BBSLIST.0", Dos("groups\n:a\n1 East\n"));
  f.tree.Write("BBSLIST.257", "from the GC");
  f.tree.Write("BBSLIST.513", "our own pending lines");
  ScriptedUser user({true, true});
  EXPECT_FALSE(ValidateGcUpdates(f.Ports(user)));
  EXPECT_NE(f.status.text.find("\r\n\n  Renaming BBSLIST.257 to BBSLIST.513...Done!"),
            std::string::npos)
      << f.status.text;
  // The GC's list replaces the pending lines and is not merged with them: 257 - 256 is group 1,
  // and 512 + 1 gives BBSLIST.513.
  EXPECT_EQ(f.tree.Read("BBSLIST.513"), "from the GC");
  EXPECT_FALSE(f.tree.Exists("BBSLIST.257"));
  EXPECT_FALSE(f.tree.Exists("CONNECT.1")) << "no connect update, no connect list made";
}

TEST(ValidateGcUpdatesTest, DeclineAndDeletePaths) {
  // Answers are used in the order validate, ok, delete. The delete question comes only after a no
  // to the second, so a row has either one answer or three. The result stays true as long as the
  // files do.
  struct Case {
    const char* why;
    std::deque<bool> answers;
    bool files_stay;
    bool result;
    std::size_t reports;  // the report comes only with the editor
  } cases[] = {
      {"not validated now", {false}, true, true, 0},
      {"not ok, not deleted", {true, false, false}, true, true, 1},
      {"not ok, deleted", {true, false, true}, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Fixture f;
    // The group line holds a bare number with no name after it, which is enough to name a group.
    f.tree.Write("BBSLIST.0", Dos("groups\n:A\n3\n"));
    f.tree.Write("BBSLIST.259", "list");
    f.tree.Write("CONNECT.259", "connect");
    ScriptedUser user(c.answers);
    EXPECT_EQ(ValidateGcUpdates(f.Ports(user)), c.result);
    // Leftover answers would mean a question was never asked, and the other checks could then pass
    // for the wrong reason.
    EXPECT_EQ(user.unanswered(), 0u);
    EXPECT_EQ(f.tree.Exists("BBSLIST.259"), c.files_stay);
    EXPECT_EQ(f.tree.Exists("CONNECT.259"), c.files_stay);
    // Neither target may appear: a declined or deleted update must not leave a pending update (512
    // + 3) or a connect list for group 3.
    EXPECT_FALSE(f.tree.Exists("BBSLIST.515"));
    EXPECT_FALSE(f.tree.Exists("CONNECT.3"));
    EXPECT_EQ(user.reports.size(), c.reports);
    EXPECT_FALSE(std::filesystem::exists(f.tree.path("BACKUP"))) << "nothing was replaced";
    if (c.answers.size() == 3) {
      EXPECT_EQ(user.asked[2].question, "Delete The files (Y/N)?");
    }
  }
}

// A newer update that the network software brings while the coordinator reads the report of
// the one before is neither taken in nor deleted unseen: it waits to be validated in its turn.
TEST(ValidateGcUpdatesTest, AnUpdateThatChangesWhileItsReportIsReadIsNeitherTakenInNorDeleted) {
  // The rows cover both ends of the dialogue, accept and delete, with a file rewritten, newly
  // arrived or removed. A file that was absent when the report was made counts as changed once it
  // appears.
  struct Case {
    const char* why;
    std::deque<bool> answers;  // validate, ok, (delete)
    const char* name;          // the file that changes
    const char* becomes;       // nullptr: removed
    const char* says;
  } cases[] = {
      {"accepted, the list rewritten",
       {true, true},
       "BBSLIST.257",
       "newer list",
       "BBSLIST.257 changed since it was checked: nothing is replaced; validate the update from "
       "GC-1 again"},
      {"accepted, a connect update come",
       {true, true},
       "CONNECT.257",
       "@1 2=1\r\n",
       "CONNECT.257 changed since it was checked: nothing is replaced"},
      {"deleted, the list rewritten",
       {true, false, true},
       "BBSLIST.257",
       "newer list",
       "BBSLIST.257 changed since it was checked: nothing is deleted"},
      {"deleted, the list gone",
       {true, false, true},
       "BBSLIST.257",
       nullptr,
       "BBSLIST.257 changed since it was checked: nothing is deleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Fixture f;
    f.tree.Write("BBSLIST.0", Dos("groups\n:a\n1 East\n"));
    f.tree.Write("BBSLIST.257", "from the GC");
    f.tree.Write("BBSLIST.513", "our own pending lines");
    ScriptedUser user(c.answers);
    // The hook runs while the second question is being asked. By then the report has been shown
    // and nothing has been replaced or deleted, so the change falls exactly between the check and
    // the action that relies on it.
    user.on_ask = [&](const commands::YesNoQuestion& q) {
      if (q.question != "Is this update ok (Y/N)?") return;
      if (c.becomes) {
        f.tree.Write(c.name, c.becomes);
      } else {
        std::filesystem::remove(f.tree.path(c.name));
      }
    };
    // True holds for the removed list too: an update that changed under the report is treated as
    // waiting, not as dealt with.
    EXPECT_EQ(ValidateGcUpdates(f.Ports(user)), true) << f.status.text;
    EXPECT_EQ(user.unanswered(), 0u);
    EXPECT_NE(f.status.text.find(c.says), std::string::npos) << f.status.text;
    EXPECT_EQ(f.tree.Read("BBSLIST.513"), "our own pending lines");
    EXPECT_FALSE(f.tree.Exists("CONNECT.1"));
    if (c.becomes) {
      EXPECT_EQ(f.tree.Read(c.name), c.becomes);
    }
    // When the connect file is the one that changed, the untouched node list must stay as well.
    // The two are taken in or deleted together or not at all.
    if (std::string(c.name) != "BBSLIST.257") {
      EXPECT_EQ(f.tree.Read("BBSLIST.257"), "from the GC");
    }
    EXPECT_FALSE(std::filesystem::exists(f.tree.path("BACKUP"))) << "nothing was replaced";
  }
}

// The last line the status text leaves on a window: a carriage return goes to the line's
// start, a backspace one place back, and a character writes over what stands there.
std::string LastShownLine(const std::string& text) {
  std::vector<std::string> lines(1);
  std::size_t at = 0;
  for (char c : text) {
    std::string& line = lines.back();
    if (c == '\n') {
      lines.emplace_back();
      at = 0;
    } else if (c == '\r') {
      at = 0;
    } else if (c == '\b') {
      if (at > 0) --at;
    } else {
      // Writing beyond the end pads with blanks, while writing after a backspace replaces only one
      // character and leaves the rest: "ab", two backspaces and "c" show "cb". A closing text that
      // starts too far left or right is thus visible in the result.
      if (at >= line.size()) line.resize(at + 1, ' ');
      line[at++] = c;
    }
  }
  return lines.back();
}

// A declined update, or one deleted, leaves the scan's line whole: the indicator turns on the
// blank after it and "...Done!" follows the text.
TEST(ValidateGcUpdatesTest, ADeclinedUpdateLeavesTheScanLineWhole) {
  // The sets stand for an update not looked at, one refused but kept, and one refused and deleted.
  const std::deque<bool> answer_sets[] = {{false}, {true, false, false}, {true, false, true}};
  for (const std::deque<bool>& answers : answer_sets) {
    SCOPED_TRACE(answers.size());
    Fixture f;
    // Group 4 has no update, so the spinner turns once more after the question for group 3. That
    // turn is where a wrong cursor position would show.
    f.tree.Write("BBSLIST.0", Dos("groups\n:A\n3\n4\n"));
    f.tree.Write("BBSLIST.259", "list");
    ScriptedUser user(answers);
    ValidateGcUpdates(f.Ports(user));
    EXPECT_EQ(LastShownLine(f.status.text), "  Checking for updates from your GC's...Done!");
  }
}

TEST(ValidateGcUpdatesTest, ADeletedUpdateStillLeavesAnotherGroupWaiting) {
  Fixture f;
  f.tree.Write("BBSLIST.0", Dos("groups\n:A\n1\n2\n"));
  f.tree.Write("BBSLIST.257", "one");
  f.tree.Write("BBSLIST.258", "two");
  // The first three answers refuse and delete group 1's update, the fourth leaves group 2's for
  // later. The result must cover the whole scan: group 1 alone would give false.
  ScriptedUser user({true, false, true, false});
  EXPECT_TRUE(ValidateGcUpdates(f.Ports(user)));
  EXPECT_FALSE(f.tree.Exists("BBSLIST.257"));
  EXPECT_TRUE(f.tree.Exists("BBSLIST.258"));
}

TEST(ValidateGcUpdatesTest, TheReportComesAfterTheEditorAndAnUpdateWithErrorsCanBeAccepted) {
  Fixture f;
  f.tree.Write("BBSLIST.0", Dos("groups\n:A\n1 East\n"));
  f.tree.Write("BBSLIST.1", Entry("5", "Five"));
  // One valid line and one whose node number is refused. The report therefore counts 2 lines, 1
  // added and 1 error.
  const std::string update = Entry("6", "Six") + Entry("70000", "Too Big");
  f.tree.Write("BBSLIST.257", update);
  f.tree.Write("BBSLIST.513", Dos("@9       .\n@10      .\n"));
  f.tree.Write("CONNECT.257", Dos("@6 5=1.00\n"));
  GcUpdateFiles files;
  std::string error;
  // The expected report is built before the command runs, because accepting renames the update's
  // files away and replaces the pending lines the report counts.
  ASSERT_TRUE(ReadGcUpdateFiles(f.tree.dir(), 1, files, error)) << error;
  const std::vector<ReportLine> want = BuildGcUpdateReport(files);

  ScriptedUser user({true, true});
  EXPECT_FALSE(ValidateGcUpdates(f.Ports(user)));
  ASSERT_EQ(user.reports.size(), 1u);
  // The shown report also records how many edits and questions came before it, which is how the
  // order of editor, report and second question is checked.
  const ShownReport& shown = user.reports[0];
  EXPECT_EQ(shown.title, " Update from GC-1 ");
  EXPECT_EQ(shown.edits_before, 2u) << "after both files were in the editor";
  EXPECT_EQ(shown.questions_before, 1u) << "before \"Is this update ok (Y/N)?\"";
  EXPECT_EQ(user.questions().back(), "Is this update ok (Y/N)?");
  EXPECT_EQ(Texts(shown.lines), Texts(want));
  ASSERT_GE(shown.lines.size(), 2u);
  // Node 5 is in the current list but not in the update, and still 0 are deleted: the update holds
  // changes, and a node it leaves out is not removed. The one link added is the 6 to 5 entry of
  // CONNECT.257.
  EXPECT_EQ(shown.lines[0].text,
            "GC-1: 2 lines, 1 added, 0 changed, 0 deleted, 1 errors; links: 1 added, 0 dropped, "
            "0 re-priced");
  EXPECT_EQ(shown.lines[1].role, ReportRole::pending);
  EXPECT_EQ(shown.lines[1].text, "Accepting replaces your 2 pending lines for group 1");

  // Accepted as it is, errors and all, with what it replaced kept.
  EXPECT_EQ(f.tree.Read("BBSLIST.513"), update);
  EXPECT_EQ(f.tree.Read("CONNECT.1"), Dos("@6 5=1.00\n"));
  EXPECT_EQ(Backups(f.tree), (BackupMap{{"BBSLIST.513", {Dos("@9       .\n@10      .\n")}}}))
      << "CONNECT.1 did not exist, so there was nothing of it to keep";
}

TEST(ValidateGcUpdatesTest, WithoutAReportPortTheReportGoesToTheStatusWindow) {
  Fixture f;
  f.tree.Write("BBSLIST.0", Dos("groups\n:A\n1 East\n"));
  f.tree.Write("BBSLIST.257", Entry("6", "Six"));
  ScriptedUser user({true, false, false});
  // The context leaves out its report port, so the same lines must appear in the status text. The
  // two no answers keep the update, hence true.
  EXPECT_TRUE(ValidateGcUpdates(commands::Context{f.status, user, f.settings}));
  EXPECT_NE(f.status.text.find("\r\n  GC-1: 1 lines, 1 added, 0 changed, 0 deleted, 0 errors"
                               "\r\n  BBSLIST.257:\r\n"),
            std::string::npos)
      << f.status.text;
  EXPECT_NE(f.status.text.find("\r\n    line 1: added @6 \"Six\""), std::string::npos)
      << f.status.text;
}

TEST(ValidateGcUpdatesTest, AnUpdateThatCannotBeReadIsSaidInTheReportAndStillAsked) {
  Fixture f;
  f.tree.Write("BBSLIST.0", Dos("groups\n:A\n1 East\n"));
  f.tree.Write("BBSLIST.257", Entry("6", "Six"));
  // A directory in the list's place makes the read fail for whoever runs the test; taking away
  // read permission would not stop root.
  std::filesystem::create_directory(f.tree.path("BBSLIST.1"));  // the current list
  ScriptedUser user({true, false, false});
  EXPECT_TRUE(ValidateGcUpdates(f.Ports(user)));
  ASSERT_EQ(user.reports.size(), 1u);
  // One error line stands for the whole report, so no counts from a partial read are shown. The
  // questions still follow, since the decision stays with the user.
  ASSERT_EQ(user.reports[0].lines.size(), 1u);
  EXPECT_EQ(user.reports[0].lines[0].role, ReportRole::error);
  EXPECT_EQ(user.reports[0].lines[0].text,
            "Couldn't check the update: " + f.tree.dir() + "BBSLIST.1: not an ordinary file");
  EXPECT_EQ(user.questions().size(), 3u);
}

TEST(ValidateGcUpdatesTest, AcceptingKeepsBothReplacedFilesInBackup) {
  Fixture f;
  f.tree.Write("BBSLIST.0", Dos("groups\n:A\n1 East\n"));
  f.tree.Write("BBSLIST.257", "from the GC");
  f.tree.Write("CONNECT.257", "new links");
  f.tree.Write("BBSLIST.513", "our own pending lines");
  f.tree.Write("CONNECT.1", "old links");
  ScriptedUser user({true, true});
  EXPECT_FALSE(ValidateGcUpdates(f.Ports(user)));
  EXPECT_EQ(f.tree.Read("BBSLIST.513"), "from the GC");
  EXPECT_EQ(f.tree.Read("CONNECT.1"), "new links");
  // Each file that is replaced gets a copy, under the name it had before. The copies are keyed by
  // the target names 513 and CONNECT.1, not by those of the update.
  EXPECT_EQ(Backups(f.tree),
            (BackupMap{{"BBSLIST.513", {"our own pending lines"}}, {"CONNECT.1", {"old links"}}}));
}

// The received files come with the modes their sender gave them; the lists they replace keep
// theirs (and the spelling of their names, in a tree copied from DOS). Where nothing is
// replaced, the received file keeps its own, also beside the empty file made only to hold the
// pending update's lock. Run as root, the owners are checked too.
TEST(ValidateGcUpdatesTest, AnAcceptedUpdateKeepsTheModeAndNameOfWhatItReplaces) {
  using std::filesystem::perms;
  // Each row gives the modes of the received file and of the list it replaces, then the mode
  // expected at the end. In the first row 0600 arrives over 0664 and 0664 must remain, or members
  // of the group could no longer read the list.
  struct Case {
    const char* why;
    std::string received, replaced;  // names as on disk; replaced empty: none there
    perms received_mode, replaced_mode;
    perms want;
    bool replaced_is_link = false;  // the list's place holds a link to LISTS/<replaced>
  };
  const Case cases[] = {
      {"a connect list shared with the group stays readable to it", "CONNECT.257", "CONNECT.1",
       perms(0600), perms(0664), perms(0664)},
      {"a pending update kept from others stays so", "BBSLIST.257", "BBSLIST.513", perms(0666),
       perms(0640), perms(0640)},
      {"lower-case names from DOS", "connect.257", "connect.1", perms(0600), perms(0644),
       perms(0644)},
      {"nothing replaced: the received file's own mode", "CONNECT.257", "", perms(0640), perms(0),
       perms(0640)},
      {"no pending update: the received file's own mode, not the lock's", "BBSLIST.257", "",
       perms(0640), perms(0), perms(0640)},
      {"a link in the list's place: the mode of the list it leads to", "CONNECT.257", "CONNECT.1",
       perms(0600), perms(0664), perms(0664), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Fixture f;
    f.tree.Write("BBSLIST.0", Dos("groups\n:A\n1 East\n"));
    f.tree.Write(c.received, "from the GC");
    // The mode is set explicitly because the one a new file gets depends on the umask of the run.
    std::filesystem::permissions(f.tree.path(c.received), c.received_mode);
    // A sender other than the run's user, where the test may say so.
    constexpr uid_t kSender = 4242;
    // Giving a file to another user needs privilege, so ownership is set up and checked only as
    // root; the modes are checked in either case.
    const bool as_root = ::geteuid() == 0;
    if (as_root) {
      ASSERT_EQ(::chown(f.tree.path(c.received).c_str(), kSender, kSender), 0);
    }
    // In the link row the real list lies in LISTS and a link to it stands under the list's usual
    // name.
    const std::string list = c.replaced_is_link ? "LISTS/" + c.replaced : c.replaced;
    if (!c.replaced.empty()) {
      if (c.replaced_is_link) std::filesystem::create_directory(f.tree.path("LISTS"));
      f.tree.Write(list, "ours");
      std::filesystem::permissions(f.tree.path(list), c.replaced_mode);
      if (c.replaced_is_link) {
        std::filesystem::create_symlink(f.tree.path(list), f.tree.path(c.replaced));
      }
    }
    ScriptedUser user({true, true});
    EXPECT_FALSE(ValidateGcUpdates(f.Ports(user)));
    // Where the update must land: under the replaced file's own spelling, so connect.1 stays in
    // lower case, or else under the name that follows from the kind of file received for group 1.
    const std::string name = !c.replaced.empty()                   ? c.replaced
                             : c.received.rfind("BBSLIST", 0) == 0 ? "BBSLIST.513"
                                                                   : "CONNECT.1";
    EXPECT_NE(f.status.text.find("Done!"), std::string::npos) << f.status.text;
    ASSERT_TRUE(std::filesystem::exists(f.tree.path(name))) << name;
    EXPECT_EQ(f.tree.Read(name), "from the GC");
    // The status call follows links, so the mode alone would not tell a replaced link from one
    // still in place. The separate link check below does that.
    const perms got = std::filesystem::status(f.tree.path(name)).permissions() & perms::all;
    EXPECT_EQ(got, c.want) << std::oct << static_cast<int>(got) << " for "
                           << static_cast<int>(c.want);
    EXPECT_FALSE(std::filesystem::exists(f.tree.path(c.received)));
    struct stat landed {};
    ASSERT_EQ(::stat(f.tree.path(name).c_str(), &landed), 0);
    if (as_root) {
      // The replaced list was written by this run, as root, so its owner is 0. With nothing to
      // replace, the sender's ownership stays on the file.
      const uid_t owner = c.replaced.empty() ? kSender : 0;
      EXPECT_EQ(landed.st_uid, owner);
      EXPECT_EQ(landed.st_gid, owner);
    }
    if (c.replaced_is_link) {
      // The rename puts a file where the link was. The list the link led to lends its mode but
      // keeps its contents.
      EXPECT_FALSE(std::filesystem::is_symlink(f.tree.path(name))) << "the link is replaced";
      EXPECT_EQ(f.tree.Read(list), "ours") << "nothing written through the link";
    }
  }
}

TEST(ValidateGcUpdatesTest, ALineAnotherRunAddsWhileTheUpdateIsAcceptedIsKept) {
  // Another run is adding a line to the pending update (it holds the file's lock, having made
  // the file or not) when this one accepts the GC's update: the line lands in the copy kept, as
  // every line written before the accept does, and never in a file about to be replaced.
  for (const bool pending_before : {true, false}) {
    SCOPED_TRACE(pending_before ? "pending update there" : "the other run makes it");
    Fixture f;
    f.tree.Write("BBSLIST.0", Dos("groups\n:A\n1 East\n"));
    f.tree.Write("BBSLIST.257", "from the GC");
    const std::string before = pending_before ? "@5 own line\r\n" : "";
    if (pending_before) f.tree.Write("BBSLIST.513", before);
    platform::ExclusiveFileLock other;
    std::string error;
    // The last argument lets the acquire succeed where no file exists yet, as in the second round.
    // There the other run itself brings the pending update into being.
    ASSERT_TRUE(other.Acquire(f.tree.dir() + "BBSLIST.513", error, nullptr, true)) << error;
    ScriptedUser user({true, true});
    // The accept waits for the lock this thread holds, so it needs a thread of its own; called
    // directly it would never get past that wait.
    std::thread accept([&] { EXPECT_FALSE(ValidateGcUpdates(f.Ports(user))); });
    // Long enough for the accept to reach the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // If the accept is slower than the pause, the line is simply there before it starts and the
    // expected result is the same. Only the waiting then goes untested.
    const std::string line = "@9       .\r\n";
    ASSERT_TRUE(other.Append(
        std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()), error))
        << error;
    other.Release();
    // The files, the status text and the scripted user belong to the accepting thread until this
    // join, so nothing may be read before it.
    accept.join();
    EXPECT_EQ(f.tree.Read("BBSLIST.513"), "from the GC");
    // The copy must be made after the lock is obtained. Taken earlier, it would hold only the old
    // line, or be missing in the second round, and the appended line would be lost in the
    // replacement.
    EXPECT_EQ(Backups(f.tree), (BackupMap{{"BBSLIST.513", {before + line}}}));
  }
}

// Another program holds the pending update's lock for long, and the run is ended while it waits:
// the update is not taken in, least of all without the lock, and the signal then acts.
TEST(ValidateGcUpdatesTest, ARunStoppedWhileThePendingUpdateIsLockedReplacesNothing) {
  Fixture f;
  f.tree.Write("BBSLIST.0", Dos("groups\n:A\n1 East\n"));
  f.tree.Write("BBSLIST.257", "from the GC");
  f.tree.Write("BBSLIST.513", "our own pending lines");
  // The lock is held by a separate process, so the run under test meets a holder that does not
  // give way when the signal comes.
  const pid_t holder = fixtures::HoldLockInChild(f.tree.path("BBSLIST.513").c_str(), 4);
  ASSERT_GT(holder, 0);
  // The run, with the default dispositions of the menu's signals: its holds block them.
  const pid_t run = ::fork();
  if (run == 0) {
    ::signal(SIGTERM, SIG_DFL);
    // A signal mask is inherited across fork, so it is emptied here; a SIGTERM blocked from the
    // start would never end the child.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The child leaves through _exit on the paths that return. That runs no destructors, so the
    // fixture and its tree remain the parent's to check.
    if (!fixtures::SignalSelfAfter(SIGTERM, 300)) ::_exit(9);
    ScriptedUser user({true, true});
    ValidateGcUpdates(f.Ports(user));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(run, &status, 0), run);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  // Only death by SIGTERM passes. A child that finished the accept would exit with 0, and one that
  // could not arrange the signal with 9.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(f.tree.Read("BBSLIST.513"), "our own pending lines");
  EXPECT_EQ(f.tree.Read("BBSLIST.257"), "from the GC");
  // No copy may exist either: the run was stopped before it had the lock, and the copy is made
  // only under it.
  EXPECT_TRUE(Backups(f.tree).empty());
}

// A file that cannot be kept stops the whole update: neither file is replaced, the update stays
// waiting for another try.
TEST(ValidateGcUpdatesTest, ABackupThatCannotBeMadeReplacesNothing) {
  // A row spoils one file of a complete setup and names the message that must follow. The rows
  // fail at different depths, before the first copy, after it, or at the check of the received
  // files, yet the outcome must be the same.
  struct Case {
    const char* why;
    std::function<void(TestTree&)> spoil;
    const char* message;
  } cases[] = {
      {"BACKUP is a file", [](TestTree& t) { t.Write("BACKUP", "in the way"); },
       "!! ERROR:  Couldn't use BACKUP\\ for BBSLIST.513: Not a directory !!"},
      {"the pending update is a directory",
       [](TestTree& t) {
         std::filesystem::remove(t.path("BBSLIST.513"));
         std::filesystem::create_directory(t.path("BBSLIST.513"));
       },
       "!! ERROR:  Couldn't back up BBSLIST.513: not an ordinary file !!"},
      {"the connect list is a directory, after the pending update's copy was made",
       [](TestTree& t) {
         std::filesystem::remove(t.path("CONNECT.1"));
         std::filesystem::create_directory(t.path("CONNECT.1"));
       },
       "!! ERROR:  Couldn't back up CONNECT.1: not an ordinary file !!"},
      {"no pending update, and the connect list is a directory",
       [](TestTree& t) {
         // With no pending update the accept first makes an empty file to lock. The failure at the
         // connect list comes after that, so the empty file has to be taken away again.
         std::filesystem::remove(t.path("BBSLIST.513"));
         std::filesystem::remove(t.path("CONNECT.1"));
         std::filesystem::create_directory(t.path("CONNECT.1"));
       },
       "!! ERROR:  Couldn't back up CONNECT.1: not an ordinary file !!"},
      // Renamed over the pending update, a link could never be sent.
      {"the received node list is a link",
       [](TestTree& t) {
         // The contents move to another name and stay readable through the link, so the editor and
         // the report see an ordinary update. Only the check for a link can stop it.
         std::filesystem::rename(t.path("BBSLIST.257"), t.path("ELSEWHERE"));
         std::filesystem::create_symlink(t.path("ELSEWHERE"), t.path("BBSLIST.257"));
       },
       "!! ERROR:  BBSLIST.257 is a symbolic link; an update is taken in only as a file of its "
       "own !!"},
      {"the received connect list is a link",
       [](TestTree& t) {
         std::filesystem::rename(t.path("CONNECT.257"), t.path("ELSEWHERE"));
         std::filesystem::create_symlink(t.path("ELSEWHERE"), t.path("CONNECT.257"));
       },
       "!! ERROR:  CONNECT.257 is a symbolic link; an update is taken in only as a file of its "
       "own !!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Fixture f;
    f.tree.Write("BBSLIST.0", Dos("groups\n:A\n1\n"));
    f.tree.Write("BBSLIST.257", "from the GC");
    f.tree.Write("CONNECT.257", "new links");
    f.tree.Write("BBSLIST.513", "our own pending lines");
    f.tree.Write("CONNECT.1", "old links");
    c.spoil(f.tree);
    // Noted after the setup is spoiled and before the run, since contents can be compared only
    // where an ordinary file still stands.
    const bool pending_is_file = std::filesystem::is_regular_file(f.tree.path("BBSLIST.513"));
    const bool connect_is_file = std::filesystem::is_regular_file(f.tree.path("CONNECT.1"));
    const bool pending_there = std::filesystem::exists(f.tree.path("BBSLIST.513"));
    ScriptedUser user({true, true});
    EXPECT_TRUE(ValidateGcUpdates(f.Ports(user))) << "the update is still waiting";
    // Checks both directions: an existing pending update is still there, and one that did not
    // exist has not been left behind as an empty lock file.
    EXPECT_EQ(std::filesystem::exists(f.tree.path("BBSLIST.513")), pending_there);
    EXPECT_EQ(f.tree.Read("BBSLIST.257"), "from the GC");
    EXPECT_EQ(f.tree.Read("CONNECT.257"), "new links");
    if (pending_is_file) {
      EXPECT_EQ(f.tree.Read("BBSLIST.513"), "our own pending lines");
    }
    if (connect_is_file) {
      EXPECT_EQ(f.tree.Read("CONNECT.1"), "old links");
    }
    EXPECT_NE(f.status.text.find(c.message), std::string::npos) << f.status.text;
    EXPECT_NE(f.status.text.find("Nothing replaced, the update from GC-1 stays\r\n"),
              std::string::npos)
        << f.status.text;
    EXPECT_EQ(f.status.text.find("Renaming"), std::string::npos) << f.status.text;
    // The scan's own closing "...Done!" has no line end after it, so this text could come only
    // from a finished step such as a rename.
    EXPECT_EQ(f.status.text.find("Done!\r\n"), std::string::npos) << f.status.text;
  }
}

TEST(ValidateGcUpdatesTest, GroupZeroAndUnnumberedLinesOnlyTurnTheSpinner) {
  Fixture f;
  // Three lines follow the marker, a zero group, a line with no number and an empty one. Each
  // turns the spinner once and none is a group. Group 0 would otherwise lead to BBSLIST.256 (256 +
  // 0).
  f.tree.Write("BBSLIST.0", Dos("groups\n:A\n0 all\nRegion\n\n"));
  f.tree.Write("BBSLIST.256", "never offered");
  ScriptedUser user;
  EXPECT_FALSE(ValidateGcUpdates(f.Ports(user)));
  EXPECT_EQ(f.status.text, "\r\n  Checking for updates from your GC's " + kSpinner[0] +
                               kSpinner[1] + kSpinner[2] + "\b...Done!");
}

TEST(ValidateGcUpdatesTest, NoGroupListFindsNothing) {
  // The empty string stands for no BBSLIST.0 at all. The other list has a line with 1 but no
  // marker before it, so that line does not count, and the spinner makes no step.
  for (const char* list : {"", "groups\n; no marker\n1\n"}) {
    Fixture f;
    if (*list) f.tree.Write("BBSLIST.0", Dos(list));
    f.tree.Write("BBSLIST.257", "x");
    ScriptedUser user;
    EXPECT_FALSE(ValidateGcUpdates(f.Ports(user)));
    EXPECT_EQ(f.status.text, "\r\n  Checking for updates from your GC's \b...Done!");
  }
}

TEST(GroupListScansTest, AGroupListThatCannotBeReadIsSaid) {
  // Too large to be read: the scans find no group, and say why rather than seem to find none.
  Fixture f;
  // One byte over the limit for text files is enough to have the list refused.
  f.tree.Write("BBSLIST.0", std::string(platform::kTextFileLimit + 1, '1'));
  f.tree.Write("BBSLIST.257", "x");
  f.tree.Write("BBSLIST.513", "pending");
  ScriptedUser user;
  EXPECT_FALSE(ValidateGcUpdates(f.Ports(user)));
  EXPECT_NE(f.status.text.find("BBSLIST.0"), std::string::npos) << f.status.text;
  // The closing text is 9 characters long with its backspace, so finding it at size - 9 means that
  // the status ends with it, even after an error message.
  EXPECT_EQ(f.status.text.rfind("\b...Done!"), f.status.text.size() - 9);
  // Emptied so that the messages of the first scan cannot satisfy the checks on the second.
  f.status.text.clear();
  bool sent = false;
  TransmitPendingUpdates(
      f.Ports(user),
      [&sent](const std::string&) {
        sent = true;
        return true;
      },
      false);
  EXPECT_FALSE(sent);
  EXPECT_NE(f.status.text.find("BBSLIST.0"), std::string::npos) << f.status.text;
  EXPECT_EQ(f.status.text.rfind("\b...Done!"), f.status.text.size() - 9);
  EXPECT_EQ(f.tree.Read("BBSLIST.513"), "pending");
}

// Records what was sent and whether the file was there at that moment.
struct FakeSender {
  std::vector<std::string> sent;
  std::vector<bool> present;
  // Sending succeeds unless a test puts in a function of its own, for instance one that refuses a
  // single name.
  std::function<bool(const std::string&)> result = [](const std::string&) { return true; };
  // Must be set before the first send, because the sender looks up each file in this tree.
  const TestTree* tree = nullptr;
  FileSender Fn() {
    // The function keeps a pointer to this object, so the object must stay in place for as long as
    // the function is used.
    return [this](const std::string& name) {
      sent.push_back(name);
      present.push_back(tree->Exists(name));
      return result(name);
    };
  }
};

TEST(TransmitPendingUpdatesTest, WithoutAskingSendsAndDeletesThePendingUpdate) {
  Fixture f;
  f.tree.Write("BBSLIST.0", Dos("groups\n:A\n3 South\n4 North\n"));
  f.tree.Write("BBSLIST.515", "pending");
  f.tree.Write("CONNECT.3", "connect");
  FakeSender sender;
  sender.tree = &f.tree;
  ScriptedUser user;
  TransmitPendingUpdates(f.Ports(user), sender.Fn(), false);
  // The pending update (512 + 3) goes first and the connect list after it. Group 4 has no pending
  // update and adds nothing.
  EXPECT_EQ(sender.sent, (std::vector<std::string>{"BBSLIST.515", "CONNECT.3"}));
  // Both files are still there while they are being sent; the pending update is removed only after
  // the send has succeeded.
  EXPECT_EQ(sender.present, (std::vector<bool>{true, true}));
  EXPECT_FALSE(f.tree.Exists("BBSLIST.515"));
  EXPECT_TRUE(user.asked.empty());
  // After the send the scan text is written anew with two blanks. Group 4's spinner step lands on
  // the second blank, and the closing backspace moves to the first, so "...Done!" covers both.
  EXPECT_EQ(f.status.text, "\r\n  Checking for pending updates " + kSpinner[0] +
                               "\r\n  Checking for pending updates  " + "\b" + kSpinner[1] +
                               "\b...Done!");
}

// The status window's lines as they stand once the text is written: CR to the line's start, LF
// to a new line, a backspace one column back over what is there.
std::vector<std::string> Shown(const std::string& text) {
  // Follows the same cursor rules as LastShownLine but keeps the rows written before the last one
  // as well.
  std::vector<std::string> rows(1);
  std::size_t column = 0;
  for (char c : text) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      rows.emplace_back();
    } else if (c == '\b') {
      if (column > 0) --column;
    } else {
      std::string& row = rows.back();
      if (row.size() <= column) row.resize(column + 1, ' ');
      row[column++] = c;
    }
  }
  return rows;
}

// However the coordinator answers, each scan's line ends as it does with nothing to do: the
// spinner never walks back over its text.
TEST(ActivityIndicatorTest, AnsweredQuestionsLeaveTheScanLineWhole) {
  struct Case {
    const char* why;
    std::deque<bool> answers;
    bool transmit;
  };
  // The answers run through both groups in turn. In the row with the first accepted, two are used
  // by group 1 and the third declines group 2. A row without answers gets no files, so no question
  // can arise.
  const Case cases[] = {
      {"nothing to do", {}, false},
      {"both updates left for later", {false, false}, false},
      {"both found not ok and kept", {true, false, false, true, false, false}, false},
      {"both found not ok and deleted", {true, false, true, true, false, true}, false},
      {"the first accepted, the second left", {true, true, false}, false},
      {"nothing pending", {}, true},
      {"both pending updates left for later", {false, false}, true},
      {"the first sent, the second left", {true, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Fixture f;
    // Group 3 has no files in these rows, so the spinner moves once more after the last answer,
    // and a misplaced cursor would leave a mark in the text.
    f.tree.Write("BBSLIST.0", Dos("groups\n:A\n1 East\n2 West\n3 North\n"));
    const bool busy = !c.answers.empty();
    if (busy && !c.transmit) {
      f.tree.Write("BBSLIST.257", Entry("7", "Seven"));
      f.tree.Write("BBSLIST.258", Entry("8", "Eight"));
    }
    if (busy && c.transmit) {
      f.tree.Write("BBSLIST.513", Entry("7", "Seven"));
      f.tree.Write("BBSLIST.514", Entry("8", "Eight"));
    }
    ScriptedUser user(c.answers);
    std::string want;
    if (c.transmit) {
      TransmitPendingUpdates(
          f.Ports(user), [](const std::string&) { return true; }, true);
      want = "  Checking for pending updates...Done!";
    } else {
      ValidateGcUpdates(f.Ports(user));
      want = "  Checking for updates from your GC's...Done!";
    }
    EXPECT_EQ(user.unanswered(), 0u);
    EXPECT_EQ(Shown(f.status.text).back(), want) << f.status.text;
  }
}

// A group listed on two lines of BBSLIST.0 is one group: its declined update, or its pending
// one, is offered once, and the scan's line still ends whole.
TEST(TransmitPendingUpdatesTest, AGroupListedTwiceIsAskedAboutOnce) {
  for (bool transmit : {false, true}) {
    SCOPED_TRACE(transmit ? "pending transmission" : "GC update");
    Fixture f;
    // Group 3 comes back after group 4, so comparing a line only with the one before it would not
    // find the repeat.
    f.tree.Write("BBSLIST.0", Dos("groups\n:A\n3 South\n4 North\n3 South again\n"));
    f.tree.Write(transmit ? "BBSLIST.515" : "BBSLIST.259", "lines");
    // One answer is enough because the second listing must ask nothing, even though the file was
    // declined and is still there.
    ScriptedUser user({false});
    if (transmit) {
      FakeSender sender;
      sender.tree = &f.tree;
      TransmitPendingUpdates(f.Ports(user), sender.Fn(), true);
      EXPECT_TRUE(sender.sent.empty());
    } else {
      ValidateGcUpdates(f.Ports(user));
    }
    EXPECT_EQ(user.questions().size(), 1u);
    EXPECT_EQ(LastShownLine(f.status.text), transmit
                                                ? "  Checking for pending updates...Done!"
                                                : "  Checking for updates from your GC's...Done!");
  }
}

TEST(TransmitPendingUpdatesTest, AskingPerGroup) {
  for (bool yes : {false, true}) {
    Fixture f;
    f.tree.Write("BBSLIST.0", Dos("groups\n:A\n3 South\n"));
    f.tree.Write("BBSLIST.515", "pending");
    FakeSender sender;
    sender.tree = &f.tree;
    ScriptedUser user({yes});
    TransmitPendingUpdates(f.Ports(user), sender.Fn(), true);
    const std::string q = "There are updates for Group 3 pending transmission, transmit now (Y/N)?";
    ASSERT_EQ(user.questions(), std::vector<std::string>{q});
    // The question has 71 characters, so (79 - 71) / 2 puts it at column 4.
    EXPECT_EQ(user.asked[0].column, (79 - static_cast<int>(q.size())) / 2);
    EXPECT_EQ(user.asked[0].row, 11);
    EXPECT_EQ(user.asked[0].look, commands::QuestionLook::offer);
    EXPECT_EQ(f.tree.Exists("BBSLIST.515"), !yes);
    // Two sends after a yes although no CONNECT.3 was written: the connect list's name is passed
    // to the sender without regard to whether the file exists.
    EXPECT_EQ(sender.sent.size(), yes ? 2u : 0u);
  }
}

TEST(TransmitPendingUpdatesTest, ADeclinedTransmissionLeavesTheScanLineWhole) {
  for (bool yes : {false, true}) {
    Fixture f;
    // Group 4 makes the scan go on after the question, for a yes as for a no.
    f.tree.Write("BBSLIST.0", Dos("groups\n:A\n3 South\n4 North\n"));
    f.tree.Write("BBSLIST.515", "pending");
    FakeSender sender;
    sender.tree = &f.tree;
    ScriptedUser user({yes});
    TransmitPendingUpdates(f.Ports(user), sender.Fn(), true);
    EXPECT_EQ(LastShownLine(f.status.text), "  Checking for pending updates...Done!") << yes;
  }
}

TEST(TransmitPendingUpdatesTest, AnUnsentPendingUpdateStaysAndIsReported) {
  Fixture f;
  f.tree.Write("BBSLIST.0", Dos("groups\n:A\n3 South\n"));
  f.tree.Write("BBSLIST.515", "pending");
  FakeSender sender;
  sender.tree = &f.tree;
  // Only the pending update fails to go out. Its removal must depend on its own result, not on
  // that of the connect list.
  sender.result = [](const std::string& name) { return name != "BBSLIST.515"; };
  ScriptedUser user;
  TransmitPendingUpdates(f.Ports(user), sender.Fn(), false);
  EXPECT_EQ(f.tree.Read("BBSLIST.515"), "pending");
  EXPECT_NE(f.status.text.find("!! ERROR:  BBSLIST.515 was not sent, it stays for the next "
                               "transmission !!"),
            std::string::npos)
      << f.status.text;
}

TEST(TransmitPendingUpdatesTest, ThePendingUpdateIsKeptInBackupBeforeItIsSent) {
  Fixture f;
  f.tree.Write("BBSLIST.0", Dos("groups\n:A\n3 South\n"));
  f.tree.Write("BBSLIST.515", "pending");
  f.tree.Write("CONNECT.3", "connect");
  ScriptedUser user;
  std::vector<BackupMap> kept_at_send;
  TransmitPendingUpdates(
      f.Ports(user),
      [&](const std::string&) {
        // The copies are recorded at the moment of each send, which shows that the copy exists
        // before the first file leaves and not merely by the end.
        kept_at_send.push_back(Backups(f.tree));
        return true;
      },
      false);
  EXPECT_FALSE(f.tree.Exists("BBSLIST.515"));
  const BackupMap kept{{"BBSLIST.515", {"pending"}}};
  ASSERT_EQ(kept_at_send.size(), 2u);
  EXPECT_EQ(kept_at_send[0], kept);
  EXPECT_EQ(Backups(f.tree), kept) << "the connect list is sent, not replaced: no copy of it";
}

TEST(TransmitPendingUpdatesTest, APendingUpdateThatCannotBeKeptIsNeitherSentNorDeleted) {
  Fixture f;
  f.tree.Write("BBSLIST.0", Dos("groups\n:A\n3 South\n"));
  f.tree.Write("BBSLIST.515", "pending");
  f.tree.Write("CONNECT.3", "connect");
  f.tree.Write("BACKUP", "in the way");
  FakeSender sender;
  sender.tree = &f.tree;
  ScriptedUser user;
  TransmitPendingUpdates(f.Ports(user), sender.Fn(), false);
  // Without a copy the pending update is held back, but the connect list still goes: it is not
  // deleted after sending, so nothing of it could be lost.
  EXPECT_EQ(sender.sent, std::vector<std::string>{"CONNECT.3"});
  EXPECT_EQ(f.tree.Read("BBSLIST.515"), "pending");
  EXPECT_NE(f.status.text.find("!! ERROR:  Couldn't use BACKUP\\ for BBSLIST.515: Not a "
                               "directory !!\r\n!! ERROR:  BBSLIST.515 was not sent, it stays for "
                               "the next transmission !!"),
            std::string::npos)
      << f.status.text;
}

TEST(TransmitPendingUpdatesTest, AnUpdateAcceptedWhileThePendingOneIsSentStays) {
  // Another run accepts the GC's update of the group while this one sends the pending update, or
  // the sysop renames a file over it by hand: the file sent goes, the new one keeps the name and
  // waits for the next transmission. The accept waits for the send's lock; a rename by hand does
  // not, and is said.
  for (const bool by_hand : {false, true}) {
    SCOPED_TRACE(by_hand ? "renamed by hand" : "accepted by another run");
    Fixture f;
    f.tree.Write("BBSLIST.0", Dos("groups\n:A\n3 South\n"));
    f.tree.Write("BBSLIST.515", "pending");
    f.tree.Write("BBSLIST.259", "from the GC");
    ScriptedUser user;
    std::vector<std::string> sent;
    std::thread other_run;
    // The second run gets its own status and answers, since it works at the same time as the first
    // and sharing them would mix the two dialogues.
    platform::BufferPort other_status;
    ScriptedUser accepts({true, true});
    TransmitPendingUpdates(
        f.Ports(user),
        [&](const std::string& name) {
          sent.push_back(name + ": " + f.tree.Read(name));
          // The replacement must fall within the send of the pending update, while its lock is
          // held. The send of the connect list passes without any interference.
          if (name != "BBSLIST.515") return true;
          if (by_hand) {
            // A rename puts a different file under the name, and the lock on the old file does not
            // prevent it. The removal after the send must therefore check that the name still
            // leads to the file that was sent.
            std::filesystem::rename(f.tree.path("BBSLIST.259"), f.tree.path("BBSLIST.515"));
          } else {
            other_run = std::thread([&] {
              EXPECT_FALSE(ValidateGcUpdates({other_status, accepts, f.settings, &accepts}));
            });
            // Long enough for the accept to reach the lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
          return true;
        },
        false);
    if (other_run.joinable()) other_run.join();
    // The pending update is read as it was before the replacement. The connect list has no
    // contents here because none was written.
    EXPECT_EQ(sent, (std::vector<std::string>{"BBSLIST.515: pending", "CONNECT.3: "}));
    ASSERT_TRUE(f.tree.Exists("BBSLIST.515")) << "the new update was removed unsent";
    EXPECT_EQ(f.tree.Read("BBSLIST.515"), "from the GC");
    // Compared with by_hand so that the message is required in one round and forbidden in the
    // other. An accept that waited for the lock is the normal course and needs no mention.
    EXPECT_EQ(f.status.text.find("BBSLIST.515 was replaced while it was sent") != std::string::npos,
              by_hand)
        << f.status.text;
  }
}

TEST(TransmitPendingUpdatesTest, TheCopyHoldsWhatWasSentWhenALineLandsWhileItWaits) {
  // Another run is in the middle of appending a line (it holds the file's lock) when this one
  // begins the transmission: the line is sent and the file removed, so the copy must hold it.
  Fixture f;
  f.tree.Write("BBSLIST.0", Dos("groups\n:A\n3 South\n"));
  f.tree.Write("BBSLIST.515", "pending\r\n");
  platform::ExclusiveFileLock other;
  std::string error;
  ASSERT_TRUE(other.Acquire(f.tree.dir() + "BBSLIST.515", error)) << error;
  ScriptedUser user;
  std::string sent;
  std::thread transmission([&] {
    TransmitPendingUpdates(
        f.Ports(user),
        [&](const std::string& name) {
          if (name == "BBSLIST.515") sent = f.tree.Read(name);
          return true;
        },
        false);
  });
  // Until the transmission has kept its copy or waits for the lock.
  for (int i = 0; i < 50 && Backups(f.tree).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string line = "@9       .\r\n";
  // Written at offset 9, just after the 7 characters and CR LF of "pending", through the
  // descriptor that holds the lock. The line lands at the end and no second open of the file is
  // needed.
  ASSERT_EQ(::pwrite(other.fd(), line.data(), line.size(), 9), static_cast<ssize_t>(line.size()));
  other.Release();
  transmission.join();
  EXPECT_EQ(sent, "pending\r\n" + line);
  EXPECT_FALSE(f.tree.Exists("BBSLIST.515"));
  // The copy is compared with what the sender read. One taken before the lock was obtained would
  // lack the added line, which is then gone with the removed file.
  EXPECT_EQ(Backups(f.tree), (BackupMap{{"BBSLIST.515", {sent}}}));
}

TEST(TransmitPendingUpdatesTest, WhatIsWrittenWithoutTheLockWhileItIsSentStays) {
  // Something that takes no lock (an editor, another program) writes to the pending update while
  // it is sent: a line added after what was sent stays alone for the next transmission, in a
  // new file of the old one's permissions; any other change leaves the file as it is, said.
  struct Row {
    const char* why;
    std::string meanwhile;  // the file's bytes once the send is over
    std::string after;
    bool said;
  };
  // In the first row the file still begins with the 9 bytes that were sent, so only the 10 added
  // after them stay. In the second it no longer begins with them, so what was sent cannot be cut
  // off and the whole file remains.
  const Row rows[] = {
      {"a line added after it", "pending\r\n@9 added\r\n", "@9 added\r\n", false},
      {"changed otherwise", "other\r\n", "other\r\n", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    Fixture f;
    f.tree.Write("BBSLIST.0", Dos("groups\n:A\n3 South\n"));
    f.tree.Write("BBSLIST.515", "pending\r\n");
    std::filesystem::permissions(f.tree.path("BBSLIST.515"), std::filesystem::perms(0640));
    ScriptedUser user;
    TransmitPendingUpdates(
        f.Ports(user),
        [&](const std::string& name) {
          // The file is rewritten from within the send, when its earlier contents have already
          // been taken as sent.
          if (name == "BBSLIST.515") f.tree.Write(name, r.meanwhile);
          return true;
        },
        false);
    ASSERT_TRUE(f.tree.Exists("BBSLIST.515"));
    EXPECT_EQ(f.tree.Read("BBSLIST.515"), r.after);
    // The mode must be 0640 in both rows, including the first, where the remaining line is in a
    // newly made file.
    EXPECT_EQ(std::filesystem::status(f.tree.path("BBSLIST.515")).permissions(),
              std::filesystem::perms(0640));
    EXPECT_EQ(f.status.text.find("BBSLIST.515 changed while it was sent") != std::string::npos,
              r.said)
        << f.status.text;
  }
}

// Groups 1 and 257 share files: BBSLIST.257 is 257's node list and would be GC-1's update,
// BBSLIST.513 is GC-257's update and would be group 1's pending one. Neither is taken in, sent
// or removed under the other meaning; groups whose files are their own go on as ever.
struct SharedNumbers : Fixture {
  SharedNumbers() {
    // The numbers meet because 256 + 1 is 257 and 256 + 257 equals 512 + 1, which is 513. Group
    // 300 has 556 and 812 to itself and serves as the undisturbed case.
    tree.Write("BBSLIST.0", Dos("groups\n:A\n1 East\n257 Far\n300 Further\n"));
    tree.Write("BBSLIST.257", "node list of 257");
    tree.Write("BBSLIST.513", "from GC-257");
    tree.Write("CONNECT.257", "connect list of 257");
    tree.Write("BBSLIST.556", "from GC-300");
    tree.Write("BBSLIST.769", "pending of 257");
    tree.Write("BBSLIST.812", "pending of 300");
    tree.Write("CONNECT.300", "connect list of 300");
  }
};

TEST(SharedNumbersTest, AnUpdateWhoseFilesAnotherGroupOwnsIsNeitherOfferedNorTouched) {
  SharedNumbers f;
  const auto before = f.tree.Snapshot();
  // One question is expected; the second no is a spare, so a wrongly offered update would show up
  // in the list of questions.
  ScriptedUser user({false, false});
  EXPECT_TRUE(ValidateGcUpdates(f.Ports(user)));
  EXPECT_EQ(user.questions(),
            (std::vector<std::string>{"There's an update from GC-300, validate it now (Y/N)?"}));
  EXPECT_EQ(f.tree.Snapshot(), before);
  for (const char* said :
       {"!! ERROR:  BBSLIST.257 is also the node list of group 257: the update from GC-1 cannot "
        "be taken in !!",
        "!! ERROR:  BBSLIST.513 is also the pending update of group 1: the update from GC-257 "
        "cannot be taken in !!"}) {
    EXPECT_NE(f.status.text.find(said), std::string::npos) << f.status.text;
  }
  EXPECT_EQ(f.status.failures(), 2) << "each is a failure, counted and logged";

  // Accepting 300's update still works as ever: BBSLIST.556 becomes BBSLIST.812.
  ScriptedUser yes({true, true});
  ValidateGcUpdates(f.Ports(yes));
  // Accepting takes 556 to 812 (512 + 300), while the files under disputed numbers stay as they
  // were, even with yes answers at hand.
  EXPECT_EQ(f.tree.Read("BBSLIST.812"), "from GC-300");
  EXPECT_EQ(f.tree.Read("BBSLIST.513"), "from GC-257");
  EXPECT_EQ(f.tree.Read("BBSLIST.257"), "node list of 257");
}

TEST(SharedNumbersTest, APendingUpdateOrConnectListAnotherGroupOwnsIsNotSent) {
  SharedNumbers f;
  FakeSender sender;
  sender.tree = &f.tree;
  ScriptedUser user;
  TransmitPendingUpdates(f.Ports(user), sender.Fn(), false);
  // Group 1 sends nothing, not even CONNECT.1, because its pending update belongs to another
  // group's meaning. Group 257 sends its pending update but not its connect list, and group 300
  // sends both.
  EXPECT_EQ(sender.sent, (std::vector<std::string>{"BBSLIST.769", "BBSLIST.812", "CONNECT.300"}));
  EXPECT_EQ(f.tree.Read("BBSLIST.513"), "from GC-257") << "GC-257's update is no pending one";
  EXPECT_FALSE(f.tree.Exists("BBSLIST.769"));
  EXPECT_FALSE(f.tree.Exists("BBSLIST.812"));
  for (const char* said : {"!! ERROR:  BBSLIST.513 is also the update from GC-257: it is not "
                           "sent as group 1's pending update !!",
                           "!! ERROR:  CONNECT.257 is also the connect update from GC-1: it is "
                           "not sent as group 257's connect list !!"}) {
    EXPECT_NE(f.status.text.find(said), std::string::npos) << f.status.text;
  }
  EXPECT_EQ(f.status.failures(), 2);
}

TEST(TransmitPendingUpdatesTest, NothingListedSendsNothing) {
  Fixture f;
  // The file is there but no BBSLIST.0 names group 3. The scan goes by the listed groups and not
  // by the files it could find in the directory.
  f.tree.Write("BBSLIST.515", "pending");
  FakeSender sender;
  sender.tree = &f.tree;
  ScriptedUser user;
  TransmitPendingUpdates(f.Ports(user), sender.Fn(), true);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(f.status.text, "\r\n  Checking for pending updates \b...Done!");
}

}  // namespace
}  // namespace nodelist
