#include "ui/main_menu.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nodelist/bbs_list.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/fixed_clock.h"
#include "tests/fixtures/screens.h"
#include "tests/fixtures/spool_packets.h"
#include "tests/fixtures/update_reference.h"
#include "textui/keys.h"
#include "textui/terminal.h"
#include "ui/screens.h"
#include "ui/tests/menu_rig.h"

namespace {

namespace key = textui::key;
using fixtures::Packet;

// Keeps the status window's text of every presented screen, so a message that scrolled away or
// was cleared later can still be found.
class RecordingTerminal : public textui::HeadlessTerminal {
 public:
  void Present(const textui::Screen& screen) override {
    HeadlessTerminal::Present(screen);
    std::string status;
    for (int row = 21; row <= 23; ++row) status += screen.RowText(row).substr(3, 74) + "\n";
    if (history.empty() || history.back() != status) history.push_back(status);
    screens.push_back(screen);
  }
  bool StatusShowed(const std::string& text) const {
    for (const std::string& s : history) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Whether any presented screen had `text` in the input window's rows.
  bool InputShowed(const std::string& text) const {
    for (const textui::Screen& screen : screens) {
      for (int row = 16; row <= 17; ++row) {
        if (screen.RowText(row).find(text) != std::string::npos) return true;
      }
    }
    return false;
  }
  std::vector<std::string> history;
  std::vector<textui::Screen> screens;
};

using ui_test::kAllNodes;
using ui_test::kFilePassword;
using ui_test::Ssm;

// A network of four nodes in groups 1, 2, 1 and 3; groups 1, 2, 3 and 6 are listed.
class MainMenuTest : public ::testing::Test, protected ui_test::MenuRig<RecordingTerminal> {
 protected:
  // The i-th screen presented.
  const textui::Screen& At(int i) const { return terminal.screens[static_cast<std::size_t>(i)]; }
  // One case of a table from a clean record: the item that `keys` open, its entries answered.
  void OpenItem(const char* keys, const std::vector<std::string>& answers) {
    terminal.history.clear();
    terminal.screens.clear();
    programs.clear();
    terminal.Type(keys);
    for (const std::string& answer : answers) Answer(answer);
  }
  MainMenuTest() {
    for (const char* name : {"BBSLIST.1", "BBSLIST.2", "BBSLIST.NET", "CONNECT.0", "CONNECT.NET",
                             "DE1.EXE", "DE257.EXE", "NOTES.TXT"}) {
      tree.WriteFile(std::string("NET\\") + name, std::string("contents of ") + name + "\r\n");
    }
  }

  ui::SetupEnd RunMenu() { return ui::RunMainMenu(*screens, s); }

  std::vector<Packet> Spool() {
    std::vector<Packet> packets;
    std::string error;
    EXPECT_TRUE(fixtures::SplitSpool(tree.ReadBytes("NET\\P99.NET"), packets, error)) << error;
    return packets;
  }

  Packet FileToAll(const std::string& name, std::vector<std::uint16_t> to = kAllNodes) {
    return fixtures::FileUpdateToAll(
        1, std::move(to),
        fixtures::ReferenceUpdatePayload(kFilePassword, 10, name, tree.ReadBytes("NET\\" + name)));
  }

  void ExpectSpool(const std::vector<Packet>& expected) {
    const std::vector<Packet> got = Spool();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(fixtures::SamePacket(got[i], expected[i], clock.now())) << "packet " << i;
    }
  }

  // Opens a pull-down by its hot key, chooses an item by its hot key, types entries.
  void Choose(char title, char item) { terminal.Type(std::string{title, item}); }
  void Answer(const std::string& text) {
    terminal.Type(text);
    terminal.PushKeys({key::kEnter});
  }
  void Leave() { terminal.PushKeys({key::kEscape, key::kEscape}); }
};

TEST_F(MainMenuTest, SpecificBbsListEntries) {
  struct Case {
    const char* entry;
    const char* file;     // sent to every node, or none
    const char* message;  // in the status window
  } cases[] = {
      {"net", "BBSLIST.NET", "Sent 'BBSLIST.NET' to 4 Systems"},  // upper-cased
      {"00", "BBSLIST.0", "Sent 'BBSLIST.0' to 4 Systems"},
      {"2", "BBSLIST.2", "Sent BBSLIST.2 to 4 Systems"},
      {"5", nullptr, "Invalid Group!!!"},  // 5 is not in the group list
      {"x", nullptr, "  Invalid File, Aborted!"},
      {"", nullptr, "  Aborted!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    tree.Remove("NET\\P99.NET");
    terminal.history.clear();
    Choose('e', 's');
    Answer(c.entry);
    Leave();
    EXPECT_FALSE(RunMenu().end_program);
    EXPECT_TRUE(terminal.StatusShowed(c.message));
    if (c.file) {
      ExpectSpool({FileToAll(c.file)});
    } else {
      EXPECT_FALSE(tree.Exists("NET\\P99.NET"));
    }
  }
}

TEST_F(MainMenuTest, LowerAndUpperPChooseSpecificConnect) {
  Choose('e', 'p');
  Answer("net");
  terminal.Type("P");  // the pull-down is still open on the used item
  Answer("0");
  Leave();
  RunMenu();
  ExpectSpool({FileToAll("CONNECT.NET"), FileToAll("CONNECT.0")});
}

TEST_F(MainMenuTest, DeFileNamesAreAppendedToDeInCapitals) {
  Choose('e', 'd');
  Answer("1.exe");
  terminal.Type("d");
  Answer("");  // checks the name "DE"
  Leave();
  RunMenu();
  ExpectSpool({FileToAll("DE1.EXE")});
  EXPECT_TRUE(terminal.StatusShowed("File DE Not found"));
}

TEST_F(MainMenuTest, NetworkAndGroupSsms) {
  Choose('e', 'n');
  Answer("Hello all");
  terminal.PushKeys({key::kEscape});  // the bar waits with no pull-down open
  Choose('g', 's');
  Answer("For group two");
  Answer("2");
  terminal.Type("s");
  Answer("Text but no group");
  Answer("");
  terminal.Type("s");
  Answer("");  // empty text: no second prompt
  terminal.Type("s");
  Answer("To nowhere");
  Answer("4");
  Leave();
  RunMenu();
  ExpectSpool({Ssm(kAllNodes, 99,
                   "\x03"
                   "4[Network SSM]:\x03"
                   "2  Hello all"),
               Ssm({7}, 1000,
                   "\x03"
                   "4[Group SSM]:\x03"
                   "5  For group two")});
  EXPECT_TRUE(terminal.StatusShowed("  Aborted!"));
  EXPECT_TRUE(terminal.StatusShowed("Invalid Group!!!"));
}

TEST_F(MainMenuTest, GroupItemsCheckTheGroupList) {
  Choose('g', 'b');
  Answer("1");
  terminal.Type("b");
  Answer("4");  // not listed
  terminal.Type("b");
  Answer("");
  terminal.Type("d");
  Answer("1");  // DE257.EXE to group 1, then its notice
  terminal.Type("d");
  Answer("");  // group 0 is not listed
  terminal.Type("m");
  Answer("6");  // listed, but group mail has passwords for groups 1-5 only
  Leave();
  RunMenu();
  ExpectSpool({FileToAll("BBSLIST.1", {1, 12}), FileToAll("DE257.EXE", {1, 12}),
               Ssm({1, 12}, 1000, "Got New DE257.EXE For TESTNET")});
  EXPECT_TRUE(terminal.StatusShowed("  Invalid Group!"));
  EXPECT_TRUE(terminal.StatusShowed("  Invalid Group 0!!!"));
  EXPECT_TRUE(terminal.StatusShowed("Group 6 has no mail password"));
  EXPECT_TRUE(programs.empty());  // no editor for the refused mail
}

TEST_F(MainMenuTest, GroupZeroDeFileIsAnnouncedToGroupZeroOnly) {
  // A group line without a number lists group 0; its DE file and its notice reach its members.
  tree.WriteDosLines("NET\\BBSLIST.0", {"Area list", ":A", "1 First", "Unnumbered"});
  tree.WriteNodeDirectory("NET\\", fixtures::Nodes({{1, 1}, {5, 0}, {12, 1}}));
  tree.WriteFile("NET\\DE256.EXE", "decoder for group 0\r\n");
  Choose('g', 'd');
  Answer("");
  Leave();
  RunMenu();
  ExpectSpool({FileToAll("DE256.EXE", {5}), Ssm({5}, 1000, "Got New DE256.EXE For TESTNET")});
}

TEST_F(MainMenuTest, GroupSsmToAListedGroupZeroReachesGroupZeroOnly) {
  // A group line without a number lists group 0, and a group entry that is no number reads as
  // 0: the message still goes to one group, never to every node.
  tree.WriteDosLines("NET\\BBSLIST.0", {"Area list", ":A", "1 First", "Unnumbered"});
  tree.WriteNodeDirectory("NET\\", fixtures::Nodes({{1, 1}, {5, 0}, {12, 1}}));
  Choose('g', 's');
  Answer("For the ungrouped");
  Answer("x");
  Leave();
  RunMenu();
  ExpectSpool({Ssm({5}, 1000,
                   "\x03"
                   "4[Group SSM]:\x03"
                   "5  For the ungrouped")});
}

TEST_F(MainMenuTest, FileToOneNodeIsAnnouncedToThatNode) {
  Choose('m', '1');
  Answer("notes.txt");
  Answer("12");
  terminal.Type("1");
  Answer("notes.txt");
  Answer("");  // no node: nothing, no message
  terminal.Type("1");
  Answer("");  // no file: no second prompt
  Leave();
  RunMenu();
  Packet to_node =
      fixtures::FileUpdateToAll(1, {},
                                fixtures::ReferenceUpdatePayload(kFilePassword, 10, "NOTES.TXT",
                                                                 tree.ReadBytes("NET\\NOTES.TXT")));
  to_node.to_system = 12;
  ExpectSpool({to_node, Ssm({}, 99, "Got New NOTES.TXT For TESTNET", 12)});
}

TEST_F(MainMenuTest, PostNameFlagAndEmailAddresseeFollowTheEntries) {
  Choose('m', 'p');
  Answer("general");
  Answer("First post");
  terminal.Type("p");
  Answer("12");
  Answer("Second post");
  terminal.Type("p");
  Answer("13");
  Answer("");  // no title
  terminal.Type("m");
  Answer("0");  // a leading 0 is a name
  Answer("7");
  Answer("By name");
  terminal.Type("m");
  Answer("12");
  Answer("7");
  Answer("By number");
  Leave();
  RunMenu();
  const std::vector<Packet> got = Spool();
  ASSERT_EQ(got.size(), 4u);
  const auto starts_with = [](const Packet& p, const std::string& prefix) {
    return std::string(p.payload.begin(), p.payload.end()).rfind(prefix, 0) == 0;
  };
  EXPECT_EQ(got[0].main_type, 26);
  EXPECT_EQ(got[0].minor_type, 0);
  EXPECT_TRUE(starts_with(got[0], std::string("GENERAL\0First post\0", 19)));
  EXPECT_EQ(got[1].main_type, 5);
  EXPECT_EQ(got[1].minor_type, 12);
  EXPECT_TRUE(starts_with(got[1], std::string("Second post\0", 12)));
  EXPECT_EQ(got[2].main_type, 7);
  EXPECT_EQ(got[2].to_system, 7);
  EXPECT_EQ(got[2].to_user, 0);
  EXPECT_TRUE(starts_with(got[2], std::string("0\0By name\r", 10)));
  EXPECT_EQ(got[3].main_type, 2);
  EXPECT_EQ(got[3].to_user, 12);
  EXPECT_TRUE(starts_with(got[3], "By number\r"));
  EXPECT_EQ(programs.size(), 4u);  // the editor ran for every message with a title
  EXPECT_TRUE(terminal.StatusShowed("  Aborted!"));
}

// Nothing at the e-mail's node prompt (Escape) stops the command, as at every other node
// prompt: no title is asked, no system @0 is searched for, no failure is counted.
TEST_F(MainMenuTest, EmailStopsAtAnEmptyNodeEntry) {
  Choose('m', 'm');
  Answer("SYSOP");
  Answer("");
  terminal.Type("m");  // the next e-mail goes as ever
  Answer("SYSOP");
  Answer("7");
  Answer("After");
  Leave();
  RunMenu();
  const std::vector<Packet> got = Spool();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].to_system, 7);
  const std::string payload(got[0].payload.begin(), got[0].payload.end());
  EXPECT_EQ(payload.rfind(std::string("SYSOP\0After\r", 12), 0), 0u);
  EXPECT_EQ(programs.size(), 1u);
  EXPECT_TRUE(terminal.StatusShowed("  Aborted!"));
  EXPECT_FALSE(terminal.StatusShowed("Couldn't find it!"));
}

// KORVEX.INI deleted while the editor runs: the windows come back whole in the colours they
// had, the loss is said once, and the mail goes as it would have.
TEST_F(MainMenuTest, ColourFileLostMidRunKeepsTheColoursAndTheCommandsGoOn) {
  screens->set_command_runner([this](const std::string& line) {
    programs.push_back(line);
    tree.Remove("KORVEX.INI");
    tree.WriteFile("NET\\MAIL2.TMP", "Body text\r\n");
    return 0;
  });
  const std::string note = "The colour file cannot be read; the colours last read stay in use.";
  Choose('e', 'm');
  terminal.Type("m");
  Leave();
  const ui::SetupEnd end = RunMenu();
  EXPECT_FALSE(end.end_program);
  EXPECT_EQ(programs.size(), 2u);
  const std::vector<Packet> got = Spool();
  ASSERT_EQ(got.size(), 4u) << "both mails and their verifications";
  EXPECT_EQ(got[0].method, 511);
  EXPECT_EQ(got[1].main_type, 15);
  EXPECT_EQ(got[2].method, 511);
  EXPECT_EQ(got[3].main_type, 15);

  // Said once: one stretch of presented screens shows it, and nothing says the run ends.
  int stretches = 0;
  bool showing = false;
  for (const std::string& status : terminal.history) {
    const bool now = status.find(note) != std::string::npos;
    if (now && !showing) ++stretches;
    showing = now;
  }
  EXPECT_EQ(stretches, 1);
  bool sent_whole = false;
  for (const textui::Screen& shown : terminal.screens) {
    for (int row = 1; row <= textui::kRows; ++row) {
      EXPECT_EQ(shown.RowText(row).find("Exiting"), std::string::npos) << shown.RowText(row);
    }
    if (shown.RowText(22).find("Sent Mail Verification To 4 Systems") == std::string::npos) {
      continue;
    }
    sent_whole = true;
    EXPECT_EQ(static_cast<unsigned char>(shown.At(3, 20).ch), 201u) << "status frame";
    EXPECT_EQ(static_cast<unsigned char>(shown.At(3, 15).ch), 201u) << "input frame";
    EXPECT_EQ(shown.At(4, 21).attr, textui::MakeAttr(15, 1));
    EXPECT_EQ(shown.At(4, 16).attr, textui::MakeAttr(14, 1));
  }
  EXPECT_TRUE(sent_whole);
  EXPECT_FALSE(screens->failed());
  EXPECT_EQ(screens->RestoreWholeScreen(), 0);
}

TEST_F(MainMenuTest, EmptyAddresseeOrSubTypeStopsAtOnce) {
  // An escaped first entry is empty: nothing further is asked, no editor runs, nothing is sent.
  Choose('m', 'm');
  terminal.PushKeys({textui::key::kEscape});
  terminal.Type("p");
  Answer("");
  Leave();
  RunMenu();
  EXPECT_TRUE(Spool().empty());
  EXPECT_TRUE(programs.empty());
  EXPECT_TRUE(terminal.InputShowed("Please Enter The User's Name Or Number Only"));
  EXPECT_FALSE(terminal.InputShowed("Please Enter The BBS's Node Number"));
  EXPECT_TRUE(terminal.InputShowed("Please enter the sub-type for the sub to post on"));
  EXPECT_FALSE(terminal.InputShowed("Please Enter A Title For The Message"));
  EXPECT_TRUE(terminal.StatusShowed("  Aborted!"));
}

TEST_F(MainMenuTest, PingOfTheNetEmptiesSubsInf) {
  tree.WriteFile("NET\\SUBS.INF", "old answers\r\n");
  terminal.Type("ms");  // no KORVEXSC.EXE: the Options menu
  terminal.Type("p");
  Leave();
  terminal.PushKeys({key::kEscape});
  RunMenu();
  Packet ping;
  ping.to_user = 1;
  ping.from_system = 1;
  ping.main_type = 20;
  ping.destinations = kAllNodes;
  ping.payload = {'!'};
  ExpectSpool({ping});
  EXPECT_EQ(tree.ReadFile("NET\\SUBS.INF"), "\r\n");
}

TEST_F(MainMenuTest, SubListModuleRunsInsteadOfTheOptionsMenu) {
  tree.WriteFile("korvexsc.exe", "#!/bin/sh\n");
  terminal.Type("ms");
  Leave();
  RunMenu();
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_NE(programs[0].find("korvexsc.exe"), std::string::npos);
  EXPECT_EQ(programs[0].substr(programs[0].size() - 2), " @");
  EXPECT_TRUE(terminal.StatusShowed("  Loading KorvexSC...Done!"));
}

// The module gets the screen, so a shell that cannot start it says why where no one sees it:
// the menu must say it, and not that the module is done.
TEST(SubListModule, AModuleThatCouldNotBeRunIsSaidAndCountedNotDone) {
  struct Case {
    const char* note;
    int status;  // what the command processor gave
    bool ran;
  } cases[] = {
      {"ran and ended well", 0, true},
      {"ran and ended with a status of its own", 3, true},
      {"no process could be started", -1, false},
      {"the shell could not execute it (a DOS program, no execute permission)", 126, false},
      {"the shell did not find it", 127, false},
  };
  for (const Case& c : cases) {
    ui_test::MenuRig<RecordingTerminal> rig;
    rig.tree.WriteFile("KORVEXSC.EXE", "MZ");
    rig.screens->set_command_runner([&rig, &c](const std::string& line) {
      rig.programs.push_back(line);
      return c.status;
    });
    rig.terminal.Type("ms");
    rig.terminal.PushKeys({key::kEscape, key::kEscape});
    EXPECT_FALSE(ui::RunMainMenu(*rig.screens, rig.s).end_program) << c.note;
    EXPECT_EQ(rig.programs.size(), 1u) << c.note;
    EXPECT_EQ(rig.terminal.StatusShowed("Loading KorvexSC...Done!"), c.ran) << c.note;
    EXPECT_EQ(rig.terminal.StatusShowed("ERROR:  KORVEXSC.EXE could not be run"), !c.ran) << c.note;
    EXPECT_EQ(rig.terminal.StatusShowed("1 failure - F3=Messages"), !c.ran) << c.note;
  }
}

TEST_F(MainMenuTest, CalloutItemCannotBeReachedAndEscapeGoesUpOneLevel) {
  terminal.Type("eo");  // Update Options
  terminal.Type("c");   // the disabled item's hot key
  terminal.PushKeys({key::kDown, key::kDown, key::kDown});
  terminal.Push(textui::Event::Click(textui::MouseButton::left, 40, 2 + 4));
  terminal.PushKeys({key::kEscape});  // back to the Entire Net pull-down
  terminal.PushKeys({key::kEscape});  // back to the bar
  terminal.PushKeys({key::kEscape});  // the menu ends
  const std::size_t before = terminal.screens.size();
  RunMenu();
  ASSERT_GT(terminal.screens.size(), before + 4);
  for (const textui::Screen& shown : terminal.screens) {
    EXPECT_EQ(shown.RowText(1).find("CALLOUT.NET Editor"), std::string::npos);
  }
  // Down three times from the first item skips the disabled fourth one.
  const textui::Screen& after_downs = terminal.screens[terminal.screens.size() - 4];
  EXPECT_EQ(after_downs.At(36, 2 + 5).attr, 0x5B);
  EXPECT_EQ(after_downs.At(36, 2 + 4).attr, 0x13);
  // The pull-down is still drawn after Update Options closed, then gone.
  const textui::Screen& pull_down = terminal.screens[terminal.screens.size() - 2];
  EXPECT_NE(pull_down.RowText(3).find("BBSLIST.* Update"), std::string::npos);
  EXPECT_EQ(pull_down.RowText(3).find("Add System(s)"), std::string::npos);
  const textui::Screen& bar = terminal.screens.back();
  EXPECT_EQ(bar.RowText(3).find("BBSLIST.* Update"), std::string::npos);
  EXPECT_EQ(terminal.pending(), 0u);
  EXPECT_FALSE(tree.Exists("NET\\P99.NET"));
}

}  // namespace

namespace {

TEST_F(MainMenuTest, GcLabelAtStartStaysUntilTheCheckFindsNothing) {
  tree.WriteFile("NET\\CONNECT.258", "@7 1\r\n");
  terminal.Type("n");   // at start: do not validate group 2's update now
  terminal.Type("eo");  // More Update Options
  terminal.Type("v");   // validate: still declined, the label stays
  terminal.Type("n");
  terminal.Type("v");  // this time: not ok, delete the files
  terminal.Type("y");
  terminal.PushKeys({key::kEnter});  // the report read
  terminal.Type("ny");
  terminal.PushKeys({key::kEscape, key::kEscape, key::kEscape});
  const std::size_t first = terminal.screens.size();
  RunMenu();
  const auto label_at = [](const textui::Screen& shown) {
    return shown.RowText(24).substr(54, 21);
  };
  const std::string label = std::string("\xB5 GC Update Waiting \xC6");
  // The first wait of the bar already shows the label, in yellow on green inside the frame.
  const textui::Screen& at_bar = terminal.screens[first + 1];
  EXPECT_EQ(label_at(at_bar), label);
  EXPECT_EQ(at_bar.At(57, 24).attr, 0x2E);
  EXPECT_TRUE(terminal.StatusShowed("No GC Updates Pending"));
  EXPECT_FALSE(tree.Exists("NET\\CONNECT.258"));
  const textui::Screen& last = terminal.screens.back();
  EXPECT_NE(label_at(last), label);
  EXPECT_EQ(last.At(57, 24).ch, 0xCD);
}

// A scan that could not read the group list, or could not take an update in, does not know that
// nothing waits: it says its failure, never that no update is pending.
TEST_F(MainMenuTest, ValidatingSaysNothingIsPendingOnlyWhenTheScanCouldLook) {
  const struct {
    const char* why;
    std::vector<const char*> group_lines;  // none: a directory in BBSLIST.0's place
  } cases[] = {
      {"group list unreadable", {}},
      {"update also group 257's node list", {"Area list", ":A", "1 First", "257 Far"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    tree.Remove("NET\\BBSLIST.0");
    if (c.group_lines.empty()) {
      tree.MakeDir("NET\\BBSLIST.0");
    } else {
      tree.WriteDosLines("NET\\BBSLIST.0", {c.group_lines.begin(), c.group_lines.end()});
    }
    tree.WriteFile("NET\\BBSLIST.257", "@7   .\r\n");
    terminal.history.clear();
    terminal.Type("eov");  // More Update Options, Validate GC Updates
    terminal.PushKeys({key::kEscape, key::kEscape, key::kEscape});
    RunMenu();
    EXPECT_TRUE(terminal.StatusShowed("1 failure - F3=Messages"));
    EXPECT_FALSE(terminal.StatusShowed("No GC Updates Pending"));
    EXPECT_TRUE(tree.Exists("NET\\BBSLIST.257"));
    tree.Remove("NET\\BBSLIST.0");
  }
}

TEST_F(MainMenuTest, TheIntakeReportIsReadInABoxBeforeTheQuestion) {
  const std::string pending = "@9       .\r\n";
  tree.WriteFile("NET\\BBSLIST.514", pending);
  std::string update;
  for (std::uint16_t node = 30; node < 50; ++node) {
    std::string line = nodelist::DeletionLine(node);
    line.pop_back();  // its "\n"; the file has CR LF
    update += line;
    update += "\r\n";
  }
  tree.WriteFile("NET\\BBSLIST.258", update);
  terminal.Type("y");  // validate group 2's update: the editor, then the report
  terminal.PushKeys({key::kDown, key::kPgDn, key::kEnd, key::kEscape});
  terminal.Type("y");  // the update is ok
  Leave();
  terminal.Type("n");  // not transmitted at the end
  RunMenu();

  // The box over rows 2-18 in the status window's colours (white on blue), the status window
  // itself still in sight below it.
  const textui::Screen* first = nullptr;
  const textui::Screen* last = nullptr;
  for (const textui::Screen& shown : terminal.screens) {
    if (shown.RowText(2).find(" Update from GC-2 ") == std::string::npos) continue;
    if (first == nullptr) first = &shown;
    last = &shown;
  }
  ASSERT_NE(first, nullptr) << "the report was never shown";
  EXPECT_NE(first->RowText(20).find("Status Window"), std::string::npos);
  EXPECT_NE(first->RowText(3).find("Enter or Esc to go on"), std::string::npos);
  EXPECT_NE(first->RowText(3).find("Left/Right long lines"), std::string::npos)
      << "the keys for lines wider than the box are named";
  EXPECT_NE(first->RowText(4).find("GC-2: 20 lines, 0 added, 0 changed, 0 deleted, 0 errors"),
            std::string::npos)
      << first->RowText(4);
  const std::string warning = "Accepting replaces your 1 pending lines for group 2";
  const std::size_t at = first->RowText(5).find(warning);
  ASSERT_NE(at, std::string::npos) << first->RowText(5);
  EXPECT_EQ(first->At(static_cast<int>(at) + 1, 5).attr, 0x4E) << "yellow on red stands out";
  EXPECT_EQ(first->At(static_cast<int>(at) + 1, 4).attr, 0x71) << "the bar on the first line";
  // End brought the last line (a note on each deletion of a node the list lacks) to the bottom.
  EXPECT_NE(last->RowText(17).find("line 20:"), std::string::npos) << last->RowText(17);
  EXPECT_EQ(last->RowText(4).find("GC-2:"), std::string::npos);

  EXPECT_EQ(tree.ReadFile("NET\\BBSLIST.514"), update);
  int copies = 0;
  for (const auto& e : std::filesystem::directory_iterator(tree.Host("NET/BACKUP"))) {
    EXPECT_EQ(e.path().filename().string().rfind("BBSLIST.514.", 0), 0u);
    EXPECT_EQ(tree.ReadFile("NET\\BACKUP\\" + e.path().filename().string()), pending);
    ++copies;
  }
  EXPECT_EQ(copies, 1);
}

TEST_F(MainMenuTest, NodeEntriesColourTheInputWindowForTheRestOfTheRun) {
  terminal.Type("eo");
  terminal.Type("d");    // Delete System(s)
  terminal.Type("999");  // no such node
  terminal.PushKeys({key::kEnter});
  terminal.Type("n");  // no other
  terminal.PushKeys({key::kEscape, key::kEscape});
  terminal.Type("mf");  // a later command: its prompt in the colour that stayed
  terminal.PushKeys({key::kEscape});
  Leave();
  RunMenu();
  bool typed_in_entry_colour = false;
  for (const textui::Screen& shown : terminal.screens) {
    if (shown.RowText(17).find("@999") != std::string::npos) {
      const std::size_t at = shown.RowText(17).find("@999");
      typed_in_entry_colour = shown.At(static_cast<int>(at) + 2, 17).attr == 0x5F;
    }
  }
  EXPECT_TRUE(typed_in_entry_colour);
  EXPECT_TRUE(terminal.StatusShowed("Can't delete @999, it doesn't exist!"));
  bool later_prompt_seen = false;
  for (const textui::Screen& shown : terminal.screens) {
    if (shown.RowText(16).find("Please Enter Which File To Send") != std::string::npos) {
      later_prompt_seen = true;
      EXPECT_EQ(shown.At(5, 16).attr, 0x5B);
      EXPECT_EQ(shown.At(70, 17).attr, 0x5B);
    }
  }
  EXPECT_TRUE(later_prompt_seen);
}

TEST_F(MainMenuTest, ChangeSetupAsksFirstAndItsNodeSendsTheLaterPackets) {
  tree.WriteNetworksDat("DATA\\", {{"TESTNET", "NET\\", 1}, {"OTHERNET", "NET\\", 7}});
  terminal.Type("sc");
  terminal.Type("n");  // not now: nothing changes
  terminal.Type("c");
  terminal.Type("y");
  terminal.PushKeys({key::kDown, key::kEnter});
  Answer("");  // no editor
  terminal.PushKeys({key::kEscape});
  Choose('e', 'n');
  Answer("from seven");
  Leave();
  EXPECT_FALSE(RunMenu().end_program);
  EXPECT_EQ(s.net.node_number, 7);
  EXPECT_EQ(s.net.network_name, "OTHERNET");
  Packet ssm = Ssm(kAllNodes, 99,
                   "\x03"
                   "4[Network SSM]:\x03"
                   "2  from seven");
  ssm.from_system = 7;
  ExpectSpool({ssm});
}

TEST_F(MainMenuTest, HelpOnF1InThePullDownsAndABeepInOptions) {
  terminal.Type("m");
  terminal.PushKeys({key::kF1});  // no KORVEX.HLP: a beep and the not-found box
  terminal.PushKeys({key::kEnter});
  terminal.Type("s");  // the Options menu
  terminal.PushKeys({key::kF1});
  terminal.PushKeys({key::kEscape});
  Leave();
  RunMenu();
  EXPECT_EQ(terminal.beeps, 2);
  bool box_seen = false;
  for (const textui::Screen& shown : terminal.screens) {
    if (shown.RowText(11).find("KORVEX.HLP not found, help is NOT available!") !=
        std::string::npos) {
      box_seen = true;
    }
  }
  EXPECT_TRUE(box_seen);
}

}  // namespace

namespace {

TEST_F(MainMenuTest, NodeListsOfEveryListedGroupGoToTheWholeNet) {
  tree.WriteFile("NET\\CONNECT.1", "@1 12\r\n");
  Choose('e', 'b');    // BBSLIST.0, each group's list, BBSLIST.NET
  terminal.Type("u");  // BBSLIST.0, CONNECT.0, then each group's BBSLIST and CONNECT
  Leave();
  RunMenu();
  const auto file = [this](const char* name) { return FileToAll(name); };
  // Groups 3 and 6 have no files: their sends report them missing and send nothing.
  ExpectSpool({file("BBSLIST.0"), file("BBSLIST.1"), file("BBSLIST.2"), file("BBSLIST.NET"),
               file("BBSLIST.0"), file("CONNECT.0"), file("BBSLIST.1"), file("CONNECT.1"),
               file("BBSLIST.2")});
}

TEST_F(MainMenuTest, TransmitFromUpdateOptionsSendsWithoutAsking) {
  tree.WriteFile("NET\\BBSLIST.513", "@42   .\r\n");
  tree.WriteFile("NET\\CONNECT.1", "@1 12\r\n");
  const std::vector<std::uint8_t> pending = tree.ReadBytes("NET\\BBSLIST.513");
  terminal.Type("eot");
  terminal.PushKeys({key::kEscape, key::kEscape, key::kEscape});
  RunMenu();
  ExpectSpool({fixtures::FileUpdateToAll(
                   1, kAllNodes,
                   fixtures::ReferenceUpdatePayload(kFilePassword, 10, "BBSLIST.513", pending)),
               FileToAll("CONNECT.1")});
  EXPECT_FALSE(tree.Exists("NET\\BBSLIST.513"));
}

TEST_F(MainMenuTest, EditOptionsOpenEditWhichBesideTheirMenu) {
  struct Case {
    const char* keys;
    int column;
    int levels;  // Escapes back out of it all
  } cases[] = {{"ee", 33, 3}, {"ge", 49, 3}, {"me", 62, 3}, {"eoe", 56, 4}, {"mse", 62, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    terminal.screens.clear();
    terminal.Type(c.keys);
    for (int i = 0; i < c.levels; ++i) terminal.PushKeys({key::kEscape});
    RunMenu();
    bool seen = false;
    for (const textui::Screen& shown : terminal.screens) {
      const std::string row2 = shown.RowText(2);
      const std::size_t at = row2.find("Edit Which");
      if (at != std::string::npos && shown.At(c.column, 2).ch == 0xC9 &&
          static_cast<int>(at) > c.column) {
        seen = true;
      }
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(terminal.pending(), 0u);
  }
}

}  // namespace

namespace {

// A question wider than the screen is cut to fit and asked: the deletion goes ahead on "y".
TEST_F(MainMenuTest, DeletingASystemWithALongNameAsksAShortenedQuestion) {
  s.net.network_name = "LongNetworkName";
  const std::string name(40, 'N');
  tree.WriteNodeDirectory("NET\\", {{65000, "555-555-5555", name, 1, 2400, 0}});
  terminal.Type("eo");
  terminal.Type("d");  // Delete System(s)
  Answer("65000");
  terminal.Type("y");  // delete it
  terminal.Type("n");  // no connect files
  terminal.Type("n");  // no other
  terminal.PushKeys({key::kEscape, key::kEscape});
  Leave();
  RunMenu();
  const std::string asked = "Delete '" + name.substr(0, 34) + "...' @65000.LongNetworkName (Y/N)?";
  ASSERT_EQ(asked.size(), 76u);
  bool shown = false;
  for (const textui::Screen& drawn : terminal.screens) {
    if (drawn.RowText(12).find("\xBA " + asked + " \xBA") != std::string::npos) shown = true;
  }
  EXPECT_TRUE(shown) << "the whole question in its box";
  EXPECT_FALSE(terminal.StatusShowed("Aborted!"));
  EXPECT_EQ(tree.ReadFile("NET\\BBSLIST.513"), "@65000   .\r\n");
}

}  // namespace

namespace {

// New passwords that could not be stored are not used: the next update goes out under the old
// password, the one the nodes' copies of KORVEX.CFG hold.
TEST_F(MainMenuTest, UnsavedPasswordsAreNotUsedForTheNextUpdate) {
  tree.WriteFile("NET\\WWIVNEWS.NET", "news\r\n");
  tree.Remove("KORVEX.CFG");
  tree.MakeDir("KORVEX.CFG");  // cannot be replaced
  terminal.Type("ss");
  terminal.Type("y");
  for (int i = 0; i < 8; ++i) Answer("new" + std::to_string(i));
  terminal.Type("y");  // is this correct
  terminal.PushKeys({key::kEscape});
  Choose('m', 'w');
  Leave();
  RunMenu();
  EXPECT_TRUE(terminal.StatusShowed("The new passwords were not saved; the old ones stay in"));
  EXPECT_TRUE(terminal.StatusShowed("1 failure - F3=Messages shows every message"));
  EXPECT_EQ(settings::PasswordText(s.passwords, 1), kFilePassword);
  // The update under the old password, then its announcement.
  const std::vector<Packet> got = Spool();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(fixtures::SamePacket(got[0], FileToAll("WWIVNEWS.NET"), clock.now()));
}

}  // namespace

namespace {

// The first presented screen from `from` on with the viewer's title in row 1, or -1.
int ViewerScreen(const std::vector<textui::Screen>& screens, std::size_t from) {
  for (std::size_t i = from; i < screens.size(); ++i) {
    if (screens[i].RowText(1).substr(36, 8) == "Messages") return static_cast<int>(i);
  }
  return -1;
}

// The first viewer presented: its index among the screens, and its text area (rows 2 to 24),
// a line a row.
::testing::AssertionResult ViewerShown(const std::vector<textui::Screen>& screens, int& v,
                                       std::string& text) {
  v = ViewerScreen(screens, 0);
  if (v <= 0) return ::testing::AssertionFailure() << "F3 opened no viewer";
  text.clear();
  for (int r = 2; r <= 24; ++r) text += screens[static_cast<std::size_t>(v)].RowText(r) + "\n";
  return ::testing::AssertionSuccess();
}

TEST_F(MainMenuTest, F3ShowsTheFailureAndTheSendThatFollowedItInOrder) {
  tree.WriteFile("NET\\CONNECT.3", "contents of CONNECT.3\r\n");
  Choose('g', 'g');  // Complete Group Update: BBSLIST.3 is missing, CONNECT.3 goes out
  Answer("3");
  terminal.PushKeys({key::F(3), key::kEscape});
  Leave();
  EXPECT_FALSE(RunMenu().end_program);
  ExpectSpool({fixtures::FileUpdateToAll(
      1, {20},
      fixtures::ReferenceUpdatePayload(kFilePassword, 10, "CONNECT.3",
                                       tree.ReadBytes("NET\\CONNECT.3")))});
  EXPECT_TRUE(terminal.StatusShowed("1 failure - F3=Messages shows every message"));

  int v = 0;
  std::string text;
  ASSERT_TRUE(ViewerShown(terminal.screens, v, text));
  const std::size_t failed = text.find("!! ERROR:  File BBSLIST.3 Not found !!");
  const std::size_t sent = text.find("Sent CONNECT.3 to 1 Systems");
  const std::size_t note = text.find("1 failure - F3=Messages");
  ASSERT_NE(failed, std::string::npos) << text;
  ASSERT_NE(sent, std::string::npos) << text;
  ASSERT_NE(note, std::string::npos) << text;
  EXPECT_LT(failed, sent);
  EXPECT_LT(sent, note);
  // Escape: the pull-down waits again on exactly the screen F3 was pressed on.
  ASSERT_LT(static_cast<std::size_t>(v + 1), terminal.screens.size());
  EXPECT_TRUE(fixtures::SameScreen(At(v - 1), At(v + 1)));
  EXPECT_EQ(At(v - 1).cursor_column(), At(v + 1).cursor_column());
  EXPECT_EQ(At(v - 1).cursor_row(), At(v + 1).cursor_row());
  EXPECT_EQ(ViewerScreen(terminal.screens, static_cast<std::size_t>(v + 1)), -1);
}

TEST_F(MainMenuTest, F3OnTheBarWithNoPullDownOpen) {
  Choose('e', 'u');  // Complete Net Update; all its files are there or reported
  terminal.PushKeys({key::kEscape, key::F(3), key::kHome, key::kEscape, key::kEscape});
  EXPECT_FALSE(RunMenu().end_program);
  const int v = ViewerScreen(terminal.screens, 0);
  ASSERT_GT(v, 0);
  EXPECT_TRUE(fixtures::SameScreen(terminal.screens[static_cast<std::size_t>(v) - 1],
                                   terminal.screens.back()));
}

}  // namespace

namespace {

// The status window names F3 after a failed item of a second-level menu, while that menu is
// still open: F3 there shows the messages too, and the menu waits again as it was.
TEST_F(MainMenuTest, F3InASecondLevelMenuShowsTheMessagesAndKeepsTheMenu) {
  struct Case {
    const char* why;
    const char* keys;  // open the menu and run an item that fails
    const char* title;
    const char* failure;
  } cases[] = {
      {"Update Options, Transmit GC Updates without CONNECT.2", "eot", "Update Options",
       "CONNECT.2"},
      {"Options, SUBS.LST Update without SUBS.LST", "mss", "Options", "SUBS.LST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    tree.WriteFile("NET\\BBSLIST.514", "@7       .\r\n");
    terminal.screens.clear();
    terminal.history.clear();
    terminal.Type(c.keys);
    terminal.PushKeys({key::F(3), key::kEscape});
    EXPECT_FALSE(RunMenu().end_program);
    EXPECT_TRUE(terminal.StatusShowed("1 failure - F3=Messages shows every message"));
    int v = 0;
    std::string text;
    ASSERT_TRUE(ViewerShown(terminal.screens, v, text));
    EXPECT_NE(text.find(c.failure), std::string::npos) << text;
    ASSERT_LT(static_cast<std::size_t>(v + 1), terminal.screens.size());
    EXPECT_TRUE(fixtures::SameScreen(At(v - 1), At(v + 1))) << "the menu waits as it was";
    std::string rows;
    for (int r = 2; r <= 3; ++r) rows += At(v + 1).RowText(r);
    EXPECT_NE(rows.find(c.title), std::string::npos) << rows;
  }
}

}  // namespace

namespace {

// Node entries have five places: a number past 65535 or with a minus sign would, wrapped to 16
// bits, be another node than the one typed (65543 is @7 of the rig, -1 is 65535). Such an
// entry is refused and nothing is sent, deleted or opened for it; so is a user number.
TEST_F(MainMenuTest, NodeEntriesPast16BitsAreRefusedNotWrapped) {
  struct Case {
    const char* why;
    const char* keys;  // open the item
    std::vector<std::string> answers;
    const char* after;  // keys after the answers
    const char* what = "node number";
  } cases[] = {
      {"Send File to 1 Node", "m1", {"NOTES.TXT", "65543"}, ""},
      {"E-Mail Someone", "mm", {"5", "65543"}, ""},
      {"E-Mail Someone, the user number", "mm", {"65541"}, "", "user number"},
      {"Delete System(s)", "eod", {"65543"}, "y"},
      {"Edit System(s)", "eos", {"65543"}, ""},
      {"Ping 1 Node", "ms1", {"65543"}, ""},
      {"Ping 1 Node, a sign", "ms1", {"-1"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    OpenItem(c.keys, c.answers);
    terminal.Type(c.after);
    EXPECT_FALSE(RunMenu().end_program);
    const std::string typed = c.answers.back();
    EXPECT_TRUE(terminal.StatusShowed(std::string("Invalid ") + c.what + " " + typed + " (a " +
                                      c.what + " is 0 to 65535)!  Aborting!"));
    EXPECT_FALSE(tree.Exists("NET\\P99.NET")) << "nothing sent";
    EXPECT_FALSE(tree.Exists("NET\\BBSLIST.514")) << "nothing deleted: @7 is of group 2";
    EXPECT_TRUE(programs.empty()) << "no editor";
    for (const textui::Screen& shown : terminal.screens) {
      EXPECT_EQ(shown.RowText(4).find("Add/Edit A System"), std::string::npos) << "no form";
    }
  }
}

}  // namespace

namespace {

// Code 127 is typed as the PC screen's house sign and the line entry takes it, but to whoever
// reads a file name, a system message, a title, a user name or a sub-type it is DEL. Such an
// entry is refused, counted as a failure, and nothing is sent; the item asks nothing more and
// no editor is started.
TEST_F(MainMenuTest, EntriesHoldingCode127AreRefusedNotSent) {
  struct Case {
    const char* why;
    const char* keys;                  // open the item
    std::vector<std::string> answers;  // the last holds code 127
    const char* refused;               // as the message shows the entry
    const char* next_prompt;           // never shown, or nullptr
  } cases[] = {
      {"DE File Update", "ed", {"1\x7F.exe"}, "file name DE1^?.EXE", nullptr},
      {"Send Misc. File", "mf", {"no\x7Ftes.txt"}, "file name NO^?TES.TXT", nullptr},
      {"Send File to 1 Node", "m1", {"notes.txt\x7F"}, "file name NOTES.TXT^?", "Node Number"},
      {"Network SSM", "en", {"Hi\x7F all"}, "SSM Hi^? all", nullptr},
      {"Send A Group SSM", "gs", {"\x7F"}, "SSM ^?", "Enter which Group"},
      {"E-Mail Someone: user name", "mm", {"bo\x7F"}, "user name BO^?", "Node Number"},
      {"E-Mail Someone: title", "mm", {"12", "7", "Hi\x7F"}, "title Hi^?", nullptr},
      {"Post a Message: sub-type", "mp", {"gen\x7F"}, "sub-type GEN^?", "A Title"},
      {"Post a Message: title", "mp", {"general", "\x7FNews"}, "title ^?News", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    tree.Remove("NET\\P99.NET");
    OpenItem(c.keys, c.answers);
    Leave();
    EXPECT_FALSE(RunMenu().end_program);
    EXPECT_TRUE(terminal.StatusShowed(std::string("  Invalid ") + c.refused +
                                      " (code 127 is a control code)!  Aborting!"));
    EXPECT_TRUE(terminal.StatusShowed("1 failure - F3=Messages shows every message"));
    EXPECT_FALSE(tree.Exists("NET\\P99.NET")) << "nothing sent";
    EXPECT_TRUE(programs.empty()) << "no editor started";
    if (c.next_prompt != nullptr) {
      EXPECT_FALSE(terminal.InputShowed(c.next_prompt));
    }
  }
}

// Another program holds the spool's lock for good: the coordinator gives the wait up with
// Escape, and the command's other files fail at once rather than each waiting in turn; the
// next command waits again, and may be given up again.
TEST_F(MainMenuTest, EscapeGivesUpALockWaitForTheRestOfTheCommand) {
  tree.WriteFile("NET\\P99.NET", "");
  const int holder = ::open(tree.Host("NET\\P99.NET").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  Choose('e', 'b');  // BBSLIST.0, each listed group's list, BBSLIST.NET: four files there
  terminal.PushKeys({key::kEscape});  // taken by the first file's wait
  terminal.Type("b");                 // the same again, from the pull-down left open
  terminal.PushKeys({key::kEscape});
  Leave();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RunMenu().end_program);
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(holder);
  EXPECT_EQ(terminal.pending(), 0u);
  EXPECT_LT(took, std::chrono::milliseconds(5000)) << "the files after a wait given up waited";
  EXPECT_TRUE(tree.ReadBytes("NET\\P99.NET").empty());
  int notices = 0, hints = 0, given_up = 0;
  for (const std::string& line : screens->messages().Lines()) {
    if (line == "Esc stops waiting.") ++hints;
    if (line.find("Waiting for NET\\P99.NET: another program holds its lock...") !=
        std::string::npos) {
      ++notices;
    }
    if (line.find("the wait for the file's lock was given up") != std::string::npos) ++given_up;
  }
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(hints, 2);
  EXPECT_EQ(given_up, 8);
  EXPECT_TRUE(terminal.StatusShowed("6 failures - F3=Messages shows every message"));
}

}  // namespace
