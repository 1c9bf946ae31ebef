#include "ui/system_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "nodelist/bbs_list.h"
#include "nodelist/list_check.h"
#include "nodelist/tests/test_tree.h"
#include "tests/fixtures/full_disk.h"
#include "textui/keys.h"
#include "ui/fixed_colours.h"
#include "ui/tests/screen_user.h"

namespace ui {
namespace {

using nodelist::testing::Dos;
using nodelist::testing::EditCall;
using nodelist::testing::TestTree;
using testing::RecordingTerminal;
using testing::ScreenUser;
namespace key = textui::key;

const std::string kTitle = "Add/Edit A System -- Please Input The Following";
// The form's frame is at screen column 12, row 4; a field at (c, r) inside it is at screen
// column 12 + c, row 4 + r.
std::string ScreenField(const textui::Screen& s, int column, int row, int width) {
  return s.RowText(4 + row).substr(static_cast<std::size_t>(12 + column - 1),
                                   static_cast<std::size_t>(width));
}

struct Session {
  TestTree tree;
  settings::SettingsInForce settings;
  platform::BufferPort status;
  textui::Screen screen;
  RecordingTerminal term;
  textui::Display display{screen, term};
  ScreenUser user{display};
  Session() {
    settings.net.network_dir = tree.dir();
    settings.net.network_name = "TESTNET";
    tree.Write("BBSLIST.0", Dos("Groups\n:A\n1 East\n2 West\n"));
    screen.Fill(1, 1, textui::kColumns, textui::kRows, '.', 0x07);
  }
  commands::Context Ports() { return {status, user, settings}; }
  bool Add() { return AddSystem(display, Ports()); }
  int Edit(std::uint16_t node) { return EditSystem(display, Ports(), node); }
  // Whether the form's title stood on the screen when question i came.
  bool FormUpAt(std::size_t i) const {
    return user.screens_at_question.at(i).RowText(4).find(kTitle) != std::string::npos;
  }
};

// What to type into the form, field by field; unset fields are left alone.
struct Typing {
  std::string name;
  std::optional<std::string> node;
  int baud_steps = 0;
  int pos_steps = 0;
  std::string phone;
  std::optional<std::string> registration;  // replaces the whole value
  std::optional<std::string> modem;         // replaces the whole value
  std::optional<std::string> group;
};

void Replace(RecordingTerminal& term, int width, const std::string& text) {
  for (int i = 0; i < width; ++i) term.PushKeys({key::kDelete});
  term.Type(text);
}

void TypeInto(RecordingTerminal& term, const Typing& t) {
  term.Type(t.name);
  term.PushKeys({key::kTab});
  if (t.node) term.Type(*t.node);
  term.PushKeys({key::kTab});
  for (int i = 0; i < t.baud_steps; ++i) term.Type(" ");
  term.PushKeys({key::kTab});
  for (int i = 0; i < t.pos_steps; ++i) term.Type(" ");
  term.PushKeys({key::kTab});
  term.Type(t.phone);
  term.PushKeys({key::kTab});
  if (t.registration) Replace(term, 6, *t.registration);
  term.PushKeys({key::kTab});
  if (t.modem) Replace(term, 12, *t.modem);
  term.PushKeys({key::kTab});
  if (t.group) term.Type(*t.group);
}

const std::string kModems = "<|>!$/?+=\\_~";

TEST(AddSystemTest, SavedFormAppendsTheExactLine) {
  Session s;
  TypeInto(s.term, {"Four    ", "7", 6, 0, "5551234567", std::nullopt, std::nullopt, "2"});
  s.term.PushKeys({key::F(2)});
  s.term.Type("yn");  // add it; no connect files
  EXPECT_TRUE(s.Add());
  const std::string expected = std::string("@7    ") + "     " + "*555-123-4567 #" + "14400" + " " +
                               kModems + " " + "[999999] " + "\"Four\"\n";
  EXPECT_EQ(s.tree.Read("BBSLIST.514"), Dos(expected));
  EXPECT_EQ(s.status.text, "");
  ASSERT_EQ(s.user.questions(),
            (std::vector<std::string>{"Do you want to add this system to TESTNET (Y/N)?",
                                      "Do you want to edit the connect files now? (y/n)"}));
  const auto& add = s.user.asked[0];
  EXPECT_EQ(add.column, (79 - static_cast<int>(add.question.size())) / 2);
  EXPECT_EQ(add.row, 18);
  EXPECT_EQ(fixed::ForQuestion(add.look).frame, 0x1F);
  EXPECT_EQ(fixed::ForQuestion(add.look).text, 0x1B);
  EXPECT_TRUE(s.FormUpAt(0)) << "the row-18 question comes over the form";
  EXPECT_FALSE(s.FormUpAt(1)) << "the form is hidden before the connect question";
  EXPECT_EQ(s.user.asked[1].column, 15);
  EXPECT_EQ(s.user.asked[1].row, 11);
  EXPECT_TRUE(s.user.edits.empty());
  EXPECT_EQ(s.screen.RowText(4), std::string(80, '.')) << "the screen beneath is back";
}

TEST(AddSystemTest, CoordinatorPositionsRegistrationWidthsAndConnectEditing) {
  struct Case {
    const char* why;
    int pos_steps;
    const char* marker;
    const char* registration;
    const char* field;
  } cases[] = {
      {"group coordinator, 5 digits", 2, "  %  ", "12345", "[12345]  "},
      {"area coordinator, all blank", 1, "  ^  ", "      ", "[ ]      "},
      {"net coordinator, one digit", 3, "  &  ", "7", "[7]      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Session s;
    TypeInto(s.term, {"Name", "123", 0, c.pos_steps, "5551234567", std::string(c.registration),
                      std::nullopt, std::nullopt});
    s.term.PushKeys({key::F(2)});
    s.term.Type("yy");
    EXPECT_TRUE(s.Add());
    const std::string expected = std::string("@123  ") + c.marker + "*555-123-4567 #300 " +
                                 kModems + " " + c.field + "\"Name\"\n";
    EXPECT_EQ(s.tree.Read("BBSLIST.513"), Dos(expected));
    EXPECT_EQ(s.user.edits, (std::vector<EditCall>{{"CONNECT.*", 32, 2}}));
  }
}

// The registration reaches the nodes as a number between brackets: a blank before or between
// its digits would make it none, so such a form is not saved; blanks after the digits are fine.
TEST(AddSystemTest, RegistrationWithABlankAmongItsDigitsIsNotSaved) {
  struct Case {
    const char* why;
    const char* registration;
    const char* field;  // in the line; nullptr: not saved
  } cases[] = {
      {"a blank between the digits", "1 2", nullptr},
      {"a blank before the digits", " 12", nullptr},
      {"blanks between and after", "12 3  ", nullptr},
      {"blanks after the digits", "12", "[12]     "},
      {"all blank", "      ", "[ ]      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Session s;
    TypeInto(s.term, {"Name", "123", 0, 0, "5551234567", std::string(c.registration), std::nullopt,
                      std::nullopt});
    s.term.PushKeys({key::F(2)});
    s.term.Type("yn");
    const bool offered = s.Add();
    if (c.field == nullptr) {
      EXPECT_FALSE(offered);
      EXPECT_FALSE(s.tree.Exists("BBSLIST.513"));
      EXPECT_NE(s.status.text.find(
                    "The WWIVREG field has a blank before or between its digits; not saved"),
                std::string::npos)
          << s.status.text;
      EXPECT_TRUE(s.user.questions().empty()) << "refused before the add question";
      EXPECT_EQ(s.screen.RowText(4), std::string(80, '.')) << "the form is hidden";
    } else {
      EXPECT_TRUE(offered);
      EXPECT_EQ(s.tree.Read("BBSLIST.513"), Dos(std::string("@123       *555-123-4567 #300 ") +
                                                kModems + " " + c.field + "\"Name\"\n"));
    }
  }
}

TEST(AddSystemTest, RefusedNodeNumbersWriteNothingAndOfferAnother) {
  struct Case {
    const char* why;
    std::vector<int> node_keys;  // typed into the node field
    const char* shown;
    // A node of the directory that the refused text's leading number names: no question is
    // asked about that other node.
    std::uint16_t listed = 0;
  } cases[] = {
      {"untouched", {}, "@0    "},
      {"leading zero", {'0', '0', '1', '2', '3'}, "@00123"},
      {"blanked", {key::kDelete}, "@     "},
      {"beyond 65535", {'7', '0', '0', '0', '0'}, "@70000"},
      {"leading zero, the number listed", {'0', '0', '1', '2', '3'}, "@00123", 123},
      {"wrapping onto a listed node", {'6', '5', '5', '4', '3'}, "@65543", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Session s;
    if (c.listed != 0) s.tree.WriteNodes({{c.listed, "", "Listed", 1, 9600, 0}});
    s.term.PushKeys({key::kTab});
    for (int k : c.node_keys) s.term.PushKeys({k});
    s.term.PushKeys({key::F(2)});
    s.term.Type("y");
    EXPECT_TRUE(s.Add());
    EXPECT_EQ(s.status.text, std::string("\r\nInvalid Node Number ") + c.shown + "\r\n");
    EXPECT_FALSE(s.tree.Exists("BBSLIST.513"));
    EXPECT_EQ(s.user.asked.size(), 1u) << "no connect question";
  }
}

TEST(AddSystemTest, DuplicateNodeQuestion) {
  for (bool anyway : {false, true}) {
    Session s;
    s.tree.WriteNodes({{7, "", "Seven", 1, 9600, 0}});
    TypeInto(s.term, {"Dup", "7", 0, 0, "5551234567", std::nullopt, std::nullopt, std::nullopt});
    s.term.PushKeys({key::F(2)});
    s.term.Type(anyway ? "yyn" : "yn");
    EXPECT_TRUE(s.Add());
    ASSERT_GE(s.user.asked.size(), 2u);
    const auto& q = s.user.asked[1];
    EXPECT_EQ(q.question, "That node already exists, add it anyway (Y/N)?");
    EXPECT_EQ(q.row, 18);
    EXPECT_EQ(q.column, (79 - static_cast<int>(q.question.size())) / 2);
    EXPECT_EQ(fixed::ForQuestion(q.look).frame, 0x4F);
    EXPECT_EQ(fixed::ForQuestion(q.look).text, 0x4B);
    EXPECT_TRUE(s.FormUpAt(1));
    EXPECT_EQ(s.tree.Exists("BBSLIST.513"), anyway);
    if (!anyway) {
      EXPECT_EQ(s.status.text, "\r\nInvalid Node Number 7\r\n");
    }
  }
}

TEST(AddSystemTest, UnlistedGroupAborts) {
  for (bool listed : {false, true}) {
    Session s;
    if (listed) s.tree.Write("BBSLIST.0", Dos("Groups\n:A\n1 East\n300 Far\n"));
    TypeInto(s.term, {"Far", "9", 0, 0, "5551234567", std::nullopt, std::nullopt, "300"});
    s.term.PushKeys({key::F(2)});
    s.term.Type(listed ? "yn" : "y");
    EXPECT_EQ(s.Add(), listed);
    EXPECT_EQ(s.tree.Exists("BBSLIST.812"), listed);
    if (!listed) {
      EXPECT_EQ(s.status.text, "\r\n  Invalid group 300\r\n");
    }
  }
  // A line of the group list without a number lists group 0, whose pending update BBSLIST.512
  // no transmission sends: group 0 is no node's group, typed or from the node directory.
  for (bool typed : {true, false}) {
    Session s;
    s.tree.Write("BBSLIST.0", Dos("Groups\n:A\n1 East\n\n"));
    if (typed) {
      TypeInto(s.term, {"Zero", "9", 0, 0, "5551234567", std::nullopt, std::nullopt, "0"});
    } else {
      s.tree.WriteNodes({{9, "555-123-4567", "Zero", 0, 2400, 0}});
    }
    s.term.PushKeys({key::F(2)});
    s.term.Type("y");
    EXPECT_EQ(typed ? int{s.Add()} : s.Edit(9), 0) << typed;
    EXPECT_FALSE(s.tree.Exists("BBSLIST.512")) << typed;
    EXPECT_NE(s.status.text.find("\r\n  Invalid group 0\r\n"), std::string::npos) << s.status.text;
  }
  // A group list that is there but cannot be read is said as such.
  Session s;
  std::filesystem::remove(s.tree.path("BBSLIST.0"));
  std::filesystem::create_directory(s.tree.path("BBSLIST.0"));
  TypeInto(s.term, {"Far", "9", 0, 0, "5551234567", std::nullopt, std::nullopt, "300"});
  s.term.PushKeys({key::F(2)});
  s.term.Type("y");
  EXPECT_FALSE(s.Add());
  EXPECT_FALSE(s.tree.Exists("BBSLIST.812"));
  EXPECT_EQ(s.status.text.find("Invalid group"), std::string::npos) << s.status.text;
  EXPECT_NE(s.status.text.find("!! ERROR:  "), std::string::npos) << s.status.text;
  EXPECT_NE(s.status.text.find("BBSLIST.0"), std::string::npos) << s.status.text;
}

TEST(AddSystemTest, HowTheFormEndsDecidesSavedOrAborted) {
  // From the node field, Shift-Tab goes to the name, then round to the Quit button and the
  // Save button before it. A key left after the ending shows that the form ended there, not
  // at the end of the keys.
  const textui::Event left_over = textui::Event::Key('x');
  struct Case {
    const char* why;
    std::vector<textui::Event> ending;
    bool saved;
    int beeps = 0;
  } cases[] = {
      {"Esc", {textui::Event::Key(key::kEscape), left_over}, false},
      {"PgDn", {textui::Event::Key(key::kPgDn), left_over}, false},
      {"Ctrl-C", {textui::Event::Key(key::kCtrlC), left_over}, false},
      {"Quit button from the keyboard",
       {textui::Event::Key(key::kShiftTab), textui::Event::Key(key::kShiftTab),
        textui::Event::Key(key::kEnter), left_over},
       false},
      {"Save button from the keyboard only beeps",
       {textui::Event::Key(key::kShiftTab), textui::Event::Key(key::kShiftTab),
        textui::Event::Key(key::kShiftTab), textui::Event::Key(key::kEnter),
        textui::Event::Key(key::kEscape), left_over},
       false,
       1},
      {"PgUp", {textui::Event::Key(key::kPgUp)}, true},
      {"Save button clicked",
       {textui::Event::Click(textui::MouseButton::left, 12 + 12, 4 + 14)},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Session s;
    // A phone a saved form can carry; then back to the node field.
    s.term.PushKeys({key::kTab, key::kTab, key::kTab, key::kTab});
    s.term.Type("5551234567");
    s.term.PushKeys({key::kShiftTab, key::kShiftTab, key::kShiftTab});
    s.term.Type("5");
    for (const textui::Event& e : c.ending) s.term.Push(e);
    if (c.saved) s.term.Type("yn");
    EXPECT_EQ(s.Add(), c.saved);
    EXPECT_EQ(s.tree.Exists("BBSLIST.513"), c.saved);
    if (!c.saved) {
      EXPECT_EQ(s.status.text, "\r\n  Aborted!");
      EXPECT_EQ(s.term.pending(), 1u) << "the form did not end at its key";
    }
    EXPECT_EQ(s.term.beeps, c.beeps);
  }
}

TEST(AddSystemTest, DeclinedAddQuestionAborts) {
  Session s;
  s.term.PushKeys({key::kTab});
  s.term.Type("5");
  s.term.PushKeys({key::F(2)});
  s.term.Type("n");
  EXPECT_FALSE(s.Add());
  EXPECT_EQ(s.status.text, "\r\n  Aborted!");
  EXPECT_FALSE(s.tree.Exists("BBSLIST.513"));
}

TEST(SystemFormTest, FunctionKeysBeepAndHelpBoxShowsTheFieldsLines) {
  Session s;
  s.term.PushKeys({key::F(5), key::F(10)});
  for (int i = 0; i < 7; ++i) s.term.PushKeys({key::kTab});  // to GROUP
  s.term.PushKeys({key::kF1, key::kEnter, key::kEscape});
  EXPECT_FALSE(s.Add());
  EXPECT_EQ(s.term.beeps, 2);
  const textui::Screen* help = s.term.Showing(5, "Add System Help");
  ASSERT_NE(help, nullptr);
  const std::vector<std::string> lines = {"This field simply tells Korvex the group that",
                                          "this system is located in(valid groups are 1-256)", "",
                                          "  Press ENTER or ESCAPE to continue"};
  std::size_t widest = 0;
  for (const auto& l : lines) widest = std::max(widest, l.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string row = help->RowText(6 + static_cast<int>(i));
    EXPECT_EQ(row.substr(14, widest), lines[i] + std::string(widest - lines[i].size(), ' '));
    EXPECT_EQ(help->At(15, 6 + static_cast<int>(i)).attr, 0x2E);
  }
  EXPECT_EQ(help->At(13, 5).ch, 0xDA) << "single-line frame";
  EXPECT_EQ(help->At(13, 5).attr, 0x2F);
  const std::size_t title_at = help->RowText(5).find("Add System Help");
  EXPECT_EQ(help->At(static_cast<int>(title_at) + 1, 5).attr, 0xA0);
  EXPECT_EQ(help->RowText(6 + static_cast<int>(lines.size())).substr(12, 1), "\xC0");
}

TEST(SystemFormTest, HelpLinesCarryTheNetworkName) {
  auto node = SystemFormHelpLines("nodenum", "TESTNET");
  ASSERT_EQ(node.size(), 5u);
  EXPECT_EQ(node[2], "TESTNET, valid node numbers are 1-65535.");
  EXPECT_EQ(SystemFormHelpLines("POS", "X")[1], "what position this system has in X.");
  EXPECT_EQ(SystemFormHelpLines("MODEM", "X").size(), 12u);
  EXPECT_EQ(SystemFormHelpLines("SBUTTON", "X"),
            (std::vector<std::string>{"", "  Press ENTER or ESCAPE to continue"}));
}

TEST(SystemFormTest, DefinitionIsAcceptedAndDrawnWithItsColours) {
  textui::Form form;
  ASSERT_TRUE(form.Load(SystemForm()));
  textui::Screen screen;
  ASSERT_TRUE(form.Show(screen, 12, 4));
  EXPECT_EQ(screen.RowText(4).substr(11, 1), "\xC9");
  EXPECT_NE(screen.RowText(4).find(kTitle), std::string::npos);
  EXPECT_EQ(screen.At(12 + 16, 4 + 2).attr, 0x1E) << "NAME, the cursor's field";
  EXPECT_EQ(screen.At(12 + 12, 4 + 4).attr, 0x1F) << "NODENUM";
  EXPECT_EQ(screen.At(12 + 2, 4 + 2).attr, 0x30) << "label";
  EXPECT_EQ(ScreenField(screen, 12, 10, 12), "   -   -    ");
  EXPECT_EQ(ScreenField(screen, 22, 6, 6), "300   ");
  EXPECT_EQ(ScreenField(screen, 22, 12, 12), kModems);
  EXPECT_EQ(ScreenField(screen, 12, 14, 12), " F2 = Save \xDC");
  EXPECT_EQ(ScreenField(screen, 13, 15, 11), std::string(11, '\xDF'));
  EXPECT_EQ(screen.At(12 + 13, 4 + 15).attr, 0x30);
  EXPECT_EQ(ScreenField(screen, 15, 17, 30), std::string(30, '\xDF'));
  EXPECT_EQ(screen.At(12 + 14, 4 + 16).attr, 0x4E);
}

TEST(EditSystemTest, FormShowsTheRecordAndTheNodeLine) {
  Session s;
  s.tree.WriteNodes(
      {{120, "555-000-0000", "Other", 1, 300, 0}, {12, "555-123-4567", "Twelve BBS", 1, 2400, 0}});
  const std::string own_modem = "< >!$ ?+=\\_~";
  s.tree.Write("BBSLIST.1", Dos("@120         *555-000-0000 #300 <|>!$/?+=\\_~ [1]      \"Other\"\n"
                                "@12          *555-123-4567 #2400 " +
                                own_modem + " [12345]  \"Twelve BBS\"\n"));
  s.term.PushKeys({key::F(2)});
  s.term.Type("yn");
  EXPECT_EQ(s.Edit(12), 1);
  EXPECT_EQ(s.status.text,
            "\r\n  Searching for system @12...Found it!\n  Gathering extra info on @12...Done!\n");
  ASSERT_EQ(s.user.questions(),
            (std::vector<std::string>{"Are you sure you want to make these changes (Y/N)?",
                                      "Do you want to edit the connect files now? (y/n)"}));
  EXPECT_TRUE(s.FormUpAt(0));
  EXPECT_EQ(s.user.asked[0].row, 18);
  const std::string expected = std::string("@12   ") + "     " + "*555-123-4567 #2400 " +
                               own_modem + " " + "[12345]  " + "\"Twelve BBS\"\n";
  EXPECT_EQ(s.tree.Read("BBSLIST.513"), Dos(expected));
}

TEST(EditSystemTest, PositionAndSpeedFromTheRecord) {
  struct Case {
    std::uint16_t flags, speed;
    const char* pos;
    const char* baud;
  } cases[] = {
      {0x0110, 49664, "GC", "115200"},
      {0x0310, 9600, "NC", "9600  "},
      {0x0010, 57600, "AC", "57600 "},
      {0x0001, 1200, "  ", "1200  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    Session s;
    s.tree.WriteNodes({{5, "555-123-4567", "Five", 2, c.speed, c.flags}});
    s.term.PushKeys({key::F(2)});
    s.term.Type("n");
    EXPECT_EQ(s.Edit(5), 0);
    EXPECT_EQ(s.status.text,
              "\r\n  Searching for system @5...Found it!\n  Gathering extra info "
              "on @5...\r\n  Aborted!");
    ASSERT_EQ(s.user.screens_at_question.size(), 1u);
    const textui::Screen& shown = s.user.screens_at_question[0];
    EXPECT_EQ(ScreenField(shown, 13, 8, 2), c.pos);
    EXPECT_EQ(ScreenField(shown, 22, 6, 6), c.baud);
    EXPECT_EQ(ScreenField(shown, 16, 2, 4), "Five");
    EXPECT_EQ(ScreenField(shown, 12, 4, 5), "5    ");
    EXPECT_EQ(ScreenField(shown, 45, 12, 3), "2  ");
    EXPECT_EQ(ScreenField(shown, 12, 10, 12), "555-123-4567");
    EXPECT_EQ(ScreenField(shown, 47, 10, 6), "999999") << "no node line: initial value";
    EXPECT_FALSE(s.tree.Exists("BBSLIST.514"));
  }
}

TEST(EditSystemTest, UnknownNode) {
  {
    Session s;
    s.term.Type("n");
    EXPECT_EQ(s.Edit(77), 0);
    ASSERT_EQ(s.user.asked.size(), 1u);
    const auto& q = s.user.asked[0];
    EXPECT_EQ(q.question, "System not found, edit it anyway? (y/n)");
    EXPECT_EQ(q.column, 20);
    EXPECT_EQ(q.row, 11);
    EXPECT_EQ(fixed::ForQuestion(q.look).frame, 0x78);
    EXPECT_EQ(fixed::ForQuestion(q.look).text, 0x74);
    EXPECT_EQ(s.status.text, "\r\n  Searching for system @77...");
  }
  {
    Session s;  // edited anyway: only the node number is known
    s.term.Type("y");
    TypeInto(s.term,
             {"New", std::nullopt, 0, 0, "5551234567", std::nullopt, std::nullopt, std::nullopt});
    s.term.PushKeys({key::F(2)});
    s.term.Type("yn");
    EXPECT_EQ(s.Edit(77), 1);
    EXPECT_EQ(s.tree.Read("BBSLIST.513"),
              Dos("@77        *555-123-4567 #300 " + kModems + " [999999] \"New\"\n"));
  }
}

TEST(EditSystemTest, ValuesTheFormCannotHoldAreSaidWhenItOpens) {
  struct Case {
    const char* why;
    packet::NodeRecord record;
    const char* list_line;  // BBSLIST.1's line of node 5
    std::string note;       // what the status window says after the search, "" for nothing
    std::string modem, registration, baud, phone;
  } cases[] = {
      {"a speed the form does not have",
       {5, "555-123-4567", "Five", 1, 2000, 0},
       "",
       "  speed 2000 is not one of the form's speeds; 300 is shown",
       kModems,
       "999999",
       "300   ",
       "555-123-4567"},
      {"a registration longer than the field",
       {5, "555-123-4567", "Five", 1, 2400, 0},
       "@5          *555-123-4567 #2400 <|>!$/?+=\\_~ [1234567]\"Five\"\n",
       "  registration 1234567 is not one the form can hold (up to 6 digits); 999999 is shown",
       kModems,
       "999999",
       "2400  ",
       "555-123-4567"},
      {"a line without identifiers: the defaults, not the name",
       {5, "555-123-4567", "Short line", 1, 2400, 0},
       "@5 *555 #2400 \"Short line\"\n",
       "",
       kModems,
       "999999",
       "2400  ",
       "555-123-4567"},
      {"identifiers out of their places",
       {5, "555-123-4567", "Five", 1, 2400, 0},
       "@5          *555-123-4567 #2400 ABCDEFGHIJKL [12]     \"Five\"\n",
       "  modem identifiers \"ABCDEFGHIJKL\" are not the form's; " + kModems + " is shown",
       kModems,
       "12    ",
       "2400  ",
       "555-123-4567"},
      {"a phone written another way keeps its digits",
       {5, "555-7", "Five", 1, 2400, 0},
       "",
       "  phone 555-7 is not written ddd-ddd-dddd; 555-7  - is shown",
       kModems,
       "999999",
       "2400  ",
       "555-7  -    "},
      {"no phone at all: the template's dashes, nothing said",
       {5, "", "Five", 1, 2400, 0},
       "",
       "",
       kModems,
       "999999",
       "2400  ",
       "   -   -    "},
      {"a phone of other characters",
       {5, "(555) 1234", "Five", 1, 2400, 0},
       "",
       "  phone (555) 1234 is not written ddd-ddd-dddd; 555-123-4 is shown",
       kModems,
       "999999",
       "2400  ",
       "555-123-4   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Session s;
    s.tree.WriteNodes({c.record});
    if (*c.list_line != '\0') s.tree.Write("BBSLIST.1", Dos(c.list_line));
    s.term.PushKeys({key::kEscape});
    EXPECT_EQ(s.Edit(5), 0);
    const std::string searched = std::string("\r\n  Searching for system @5...Found it!\n") +
                                 "  Gathering extra info on @5..." +
                                 (*c.list_line != '\0' ? "Done!\n" : "");
    const std::string note = c.note.empty() || *c.list_line != '\0' ? c.note : "\r\n" + c.note;
    EXPECT_EQ(s.status.text, searched + note + "\r\n  Aborted!");
    const textui::Screen& shown = s.term.last_presented();
    EXPECT_EQ(ScreenField(shown, 22, 12, 12), c.modem);
    EXPECT_EQ(ScreenField(shown, 47, 10, 6), c.registration);
    EXPECT_EQ(ScreenField(shown, 22, 6, 6), c.baud);
    EXPECT_EQ(ScreenField(shown, 12, 10, 12), c.phone);
  }
}

TEST(EditSystemTest, PendingLinesAreFoundAndShown) {
  const std::string added =
      "@1234   &  *555-111-2222 #19200 < >!$/?+=\\_~ [4321]   \"Not Sent Yet\"\n";
  {
    // Added, not sent: the directory does not have it; the pending update does.
    Session s;
    s.tree.Write("BBSLIST.514",
                 Dos("@1000        *555-000-0000 #300 <|>!$/?+=\\_~ [1] \"X\"\n" + added));
    s.term.PushKeys({key::F(2)});
    s.term.Type("yn");
    EXPECT_EQ(s.Edit(1234), 1);
    EXPECT_EQ(s.status.text,
              "\r\n  Searching for system @1234...Found it in the pending update for group 2!\n");
    EXPECT_TRUE(s.user.asked.size() == 2 && s.FormUpAt(0));
    const textui::Screen& shown = s.user.screens_at_question[0];
    EXPECT_EQ(ScreenField(shown, 16, 2, 12), "Not Sent Yet");
    EXPECT_EQ(ScreenField(shown, 45, 12, 3), "2  ");
    // Saved untouched, the line comes out as it went in.
    EXPECT_EQ(s.tree.Read("BBSLIST.514"),
              Dos("@1000        *555-000-0000 #300 <|>!$/?+=\\_~ [1] \"X\"\n" + added + added));
  }
  {
    // Listed, with a change waiting: the form shows the change.
    Session s;
    s.tree.WriteNodes({{1234, "555-999-9999", "Old Name", 2, 300, 0}});
    s.tree.Write("BBSLIST.514", Dos(added));
    s.term.PushKeys({key::kEscape});
    EXPECT_EQ(s.Edit(1234), 0);
    EXPECT_EQ(s.status.text,
              "\r\n  Searching for system @1234...Found it!\n  Gathering extra info on @1234..."
              "\r\n  the form shows @1234's line in the pending update for group 2"
              "\r\n  Aborted!");
    const textui::Screen& shown = s.term.last_presented();
    EXPECT_EQ(ScreenField(shown, 16, 2, 12), "Not Sent Yet");
    EXPECT_EQ(ScreenField(shown, 13, 8, 2), "NC");
    EXPECT_EQ(ScreenField(shown, 22, 6, 6), "19200 ");
    EXPECT_EQ(ScreenField(shown, 12, 10, 12), "555-111-2222");
    EXPECT_EQ(ScreenField(shown, 47, 10, 6), "4321  ");
    EXPECT_EQ(ScreenField(shown, 22, 12, 12), "< >!$/?+=\\_~");
  }
  {
    // A pending deletion is said; the form shows the system as listed.
    Session s;
    s.tree.WriteNodes({{1234, "555-999-9999", "Old Name", 2, 300, 0}});
    s.tree.Write("BBSLIST.514", Dos("@1234   .\n"));
    s.term.PushKeys({key::kEscape});
    EXPECT_EQ(s.Edit(1234), 0);
    EXPECT_NE(s.status.text.find("\r\n  @1234 is deleted by the pending update for group 2"),
              std::string::npos)
        << s.status.text;
    EXPECT_EQ(ScreenField(s.term.last_presented(), 16, 2, 8), "Old Name");
  }
  {
    // Find a System gives the group: a node listed in another group's list.
    Session s;
    s.tree.Write("BBSLIST.2",
                 Dos("@88          *555-888-8888 #2400 <|>!$/?+=\\_~ [8] \"Eights\"\n"));
    s.term.PushKeys({key::kEscape});
    EXPECT_EQ(EditSystem(s.display, s.Ports(), 88, 2), 0);
    EXPECT_EQ(s.status.text,
              "\r\n  Searching for system @88...Found it in BBSLIST.2!\n\r\n  Aborted!");
    EXPECT_EQ(ScreenField(s.term.last_presented(), 16, 2, 6), "Eights");
    EXPECT_TRUE(s.user.asked.empty()) << "no 'System not found' question";
  }
}

TEST(AddSystemTest, PendingDuplicateQuestion) {
  for (bool anyway : {false, true}) {
    SCOPED_TRACE(anyway);
    Session s;
    const std::string pending = "@1234        *555-111-2222 #300 <|>!$/?+=\\_~ [1] \"First\"\n";
    s.tree.Write("BBSLIST.514", Dos(pending));
    TypeInto(s.term, {"Again", "1234", 0, 0, "5551234567", std::nullopt, std::nullopt, "2"});
    s.term.PushKeys({key::F(2)});
    s.term.Type(anyway ? "yyn" : "yn");
    EXPECT_TRUE(s.Add());
    ASSERT_GE(s.user.asked.size(), 2u);
    const auto& q = s.user.asked[1];
    EXPECT_EQ(q.question,
              "@1234 is already in the pending update for group 2, add it anyway (Y/N)?");
    EXPECT_EQ(q.row, 18);
    EXPECT_EQ(q.column, (79 - static_cast<int>(q.question.size())) / 2);
    EXPECT_TRUE(s.FormUpAt(1));
    const std::string written = s.tree.Read("BBSLIST.514");
    EXPECT_EQ(written.size() > Dos(pending).size(), anyway);
    if (!anyway) {
      EXPECT_EQ(s.status.text, "\r\nInvalid Node Number 1234\r\n");
    }
  }
  // Pending in another group than the one typed: still warned about, with that group.
  Session s;
  s.tree.Write("BBSLIST.513", Dos("@1234        *555-111-2222 #300 <|>!$/?+=\\_~ [1] \"A\"\n"));
  TypeInto(s.term, {"Again", "1234", 0, 0, "5551234567", std::nullopt, std::nullopt, "2"});
  s.term.PushKeys({key::F(2)});
  s.term.Type("yn");
  EXPECT_TRUE(s.Add());
  ASSERT_GE(s.user.asked.size(), 2u);
  EXPECT_EQ(s.user.asked[1].question,
            "@1234 is already in the pending update for group 1, add it anyway (Y/N)?");
  EXPECT_FALSE(s.tree.Exists("BBSLIST.514"));
}

TEST(AddSystemTest, RefusedCharactersAndModemPlacesWriteWhatTheFormShowed) {
  Session s;
  // Typed: a quote in the name, letters in the node number and the registration, a wrong
  // identifier and a blank (Delete) in the modem field, a letter in the group.
  TypeInto(s.term, {"A \"q\" name", "9x", 0, 0, "5551234567", std::string("12x3"), std::nullopt,
                    std::nullopt});
  // Delete blanks "<", "x" beeps at the place of "|", Right and Delete blank ">".
  s.term.PushKeys({key::kShiftTab});  // back from GROUP to MODEM
  s.term.PushKeys({key::kDelete, key::kRight});
  s.term.Type("x");
  s.term.PushKeys({key::kRight, key::kDelete, key::kTab});
  s.term.Type("2a");
  s.term.PushKeys({key::F(2)});
  s.term.Type("yn");
  EXPECT_TRUE(s.Add());
  EXPECT_EQ(s.term.beeps, 6);
  EXPECT_EQ(s.tree.Read("BBSLIST.514"),
            Dos(std::string("@9    ") + "     " + "*555-123-4567 #300 " + " | !$/?+=\\_~" + " " +
                "[123]    " + "\"A q name\"\n"))
      << "what the form showed";
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// Texts from the node directory reach the form with control codes as blanks; a field holding a
// control code or a '"' is never saved: either would let a name write a second node line.
TEST(EditSystemTest, ControlCodesShowAsBlanksAndUnsavableFieldsAreRefused) {
  struct Case {
    const char* why;
    std::string name;   // in BBSDATA.NET
    std::string shown;  // in the form's name field
    bool saved;
  };
  const Case cases[] = {
      // The quote is left out (and said), the line break is a blank: one line, the name whole.
      {"a name with a line break and a quote", "Evil\"\n@1       .", "Evil @1       .", true},
      {"a control code alone is a blank", "Ev\x01il\x1b[2J", "Ev il [2J", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Session s;
    s.tree.WriteNodes({{12, "555-123-4567", c.name, 1, 2400, 0}});
    s.term.PushKeys({key::F(2)});
    s.term.Type("yn");
    EXPECT_EQ(s.Edit(12), c.saved ? 1 : 0);
    bool shown = false;
    for (const textui::Screen& screen : s.term.screens) {
      if (ScreenField(screen, 16, 2, static_cast<int>(c.shown.size())) == c.shown) shown = true;
    }
    EXPECT_TRUE(shown) << "the name field as shown";
    if (c.saved) {
      EXPECT_EQ(s.tree.Read("BBSLIST.513"),
                Dos(std::string("@12   ") + "     " + "*555-123-4567 #2400 " + kModems +
                    " [999999] \"" + c.shown + "\"\n"));
    } else {
      EXPECT_FALSE(s.tree.Exists("BBSLIST.513"));
      EXPECT_NE(s.status.text.find("The NAME field holds a control character or a '\"'; not saved"),
                std::string::npos)
          << s.status.text;
    }
  }
}

// The name field beeps at what a node line cannot carry, where it is typed, rather than the
// whole form being refused once it is saved: a quote would end the name on every node, and code
// 127 (a UTF-8 terminal's house sign arrives as it) is a control code there.
TEST(AddSystemTest, RefusedNameCharactersBeepAndNeverReachTheLine) {
  const struct {
    const char* typed;
    const char* line;
    int beeps;
  } cases[] = {
      {"Say \"hi\"", "\"Say hi\"\r\n", 2},
      {"Ho\x7Fme", "\"Home\"\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Session s;
    TypeInto(s.term, {c.typed, "7", 0, 0, "5551234567", std::nullopt, std::nullopt, "2"});
    s.term.PushKeys({key::F(2)});
    s.term.Type("y");
    EXPECT_TRUE(s.Add());
    EXPECT_EQ(s.term.beeps, c.beeps);
    EXPECT_EQ(s.status.text, "");
    const std::string list = s.tree.Read("BBSLIST.514");
    EXPECT_NE(list.find(c.line), std::string::npos) << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '"'), 2) << list;
  }
}

// A full disk: the append fails, and a pending file it created is not left behind, where it
// would later go out as an empty update. One that was there stays as it was.
TEST(AddSystemTest, FailedAppendRemovesThePendingFileItCreated) {
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "pending file there before" : "no pending file before");
    Session s;
    if (existed) s.tree.Write("BBSLIST.514", Dos("@5           earlier line\n"));
    TypeInto(s.term, {"Four", "7", 0, 0, "5551234567", std::nullopt, std::nullopt, "2"});
    s.term.PushKeys({key::F(2)});
    s.term.Type("y");
    bool offered;
    {
      fixtures::ScopedFullDisk full(existed ? 27 : 0);
      offered = s.Add();
    }
    EXPECT_FALSE(offered);
    EXPECT_NE(s.status.text.find("Couldn't write"), std::string::npos) << s.status.text;
    EXPECT_NE(s.status.text.find("BBSLIST.514"), std::string::npos) << s.status.text;
    EXPECT_EQ(s.tree.Exists("BBSLIST.514"), existed);
    if (existed) {
      EXPECT_EQ(s.tree.Read("BBSLIST.514"), Dos("@5           earlier line\n"));
    }
  }
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// A node line with a long name runs past the pieces a node list is read in; a node only the
// group's list has (found through Find a System) takes its name from that line, so the form
// must have the whole of it, or saving the form untouched would cut the name.
TEST(EditSystemTest, ListedLineLongerThanAReadPieceKeepsItsWholeName) {
  const std::string name = "A Forty Character Name For The Long Line";
  ASSERT_EQ(name.size(), 40u);
  for (const char* speed : {"14400", "115200"}) {
    SCOPED_TRACE(speed);
    Session s;
    const std::string line = std::string("@88        *555-888-8888 #") + speed + " " + kModems +
                             " [8]      \"" + name + "\"\n";
    ASSERT_GT(line.size(), nodelist::kNodeListPiece);
    s.tree.Write("BBSLIST.2", Dos(line));
    s.term.PushKeys({key::F(2)});
    s.term.Type("yn");
    EXPECT_EQ(EditSystem(s.display, s.Ports(), 88, 2), 1);
    ASSERT_FALSE(s.user.screens_at_question.empty());
    EXPECT_EQ(ScreenField(s.user.screens_at_question[0], 16, 2, 40), name);
    EXPECT_EQ(s.tree.Read("BBSLIST.514"), Dos(line)) << "saved untouched, the line as it was";
  }
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// A node directory that is there but cannot be read is said, and neither command goes on as
// if the node were unknown: Add would pass a listed node as new, Edit would offer an empty
// form for it. A missing directory still holds nothing (the edge cases above).
TEST(SystemFormTest, UnreadableNodeDirectoryIsSaidAndNothingIsWritten) {
  for (bool add : {true, false}) {
    SCOPED_TRACE(add ? "add" : "edit");
    Session s;
    std::filesystem::create_directory(s.tree.path("BBSDATA.NET"));
    s.tree.Write("BBSLIST.1",
                 Dos("@12        *555-123-4567 #2400 " + kModems + " [12345]  \"Twelve BBS\"\n"));
    if (add) {
      TypeInto(s.term, {"Twelve", "12", 0, 0, "5551234567", std::nullopt, std::nullopt, "1"});
      s.term.PushKeys({key::F(2)});
      s.term.Type("yyyn");
      EXPECT_FALSE(s.Add());
    } else {
      s.term.Type("y");
      s.term.PushKeys({key::F(2)});
      s.term.Type("yn");
      EXPECT_EQ(s.Edit(12), 0);
      EXPECT_EQ(s.status.text.rfind("\r\n  Searching for system @12...", 0), 0u) << s.status.text;
    }
    EXPECT_NE(s.status.text.find("!! ERROR:"), std::string::npos) << s.status.text;
    EXPECT_NE(s.status.text.find("BBSDATA.NET"), std::string::npos) << s.status.text;
    EXPECT_FALSE(s.tree.Exists("BBSLIST.513"));
    EXPECT_EQ(s.screen.RowText(4), std::string(80, '.')) << "the form is gone";
  }
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// The phone and the group go into the node line as they stand in the form. The phone's
// template takes points and minus signs and leaves blanks, which no node line may carry; a
// group with a blank or a sign among its digits would be read as another number. Such a form is
// not saved; what is saved passes the node-list check.
TEST(AddSystemTest, PhonesAndGroupsANodeLineCannotCarryAreNotSaved) {
  struct Case {
    const char* why;
    const char* phone;            // typed into the phone field
    std::vector<int> group_keys;  // in the group field, which starts selected
    const char* refusal;          // nullptr: saved to BBSLIST.514
  } cases[] = {
      {"a whole phone", "5551234567", {'2'}, nullptr},
      {"blanks around the group's digits", "5551234567", {key::kDelete, key::kRight, '2'}, nullptr},
      {"the phone untouched",
       "",
       {'2'},
       "The PHONENUM field holds '   -   -    ', not a phone number ddd-ddd-dddd; not saved"},
      {"an incomplete phone",
       "555",
       {'2'},
       "The PHONENUM field holds '555-   -    ', not a phone number ddd-ddd-dddd; not saved"},
      {"the dashes typed too",
       "555-123-4567",
       {'2'},
       "The PHONENUM field holds '555--12-3-45', not a phone number ddd-ddd-dddd; not saved"},
      {"a point in the phone",
       "555.1234567",
       {'2'},
       "The PHONENUM field holds '555-.12-3456', not a phone number ddd-ddd-dddd; not saved"},
      {"a blank between the group's digits",
       "5551234567",
       {'1', ' ', '2'},
       "The GROUP field holds '1 2', not a group number; not saved"},
      {"the group blanked",
       "5551234567",
       {key::kDelete},
       "The GROUP field holds '', not a group number; not saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Session s;
    TypeInto(s.term, {"Four", "7", 0, 0, c.phone, std::nullopt, std::nullopt, std::nullopt});
    for (int k : c.group_keys) s.term.PushKeys({k});
    s.term.PushKeys({key::F(2)});
    s.term.Type("yn");
    const bool offered = s.Add();
    if (c.refusal == nullptr) {
      EXPECT_TRUE(offered);
      EXPECT_EQ(s.status.text, "");
      std::vector<nodelist::NodeListLine> lines;
      EXPECT_TRUE(nodelist::CheckNodeList(s.tree.Read("BBSLIST.514"), &lines).empty());
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].phone, "555-123-4567");
    } else {
      EXPECT_FALSE(offered);
      EXPECT_EQ(s.status.text, std::string("\r\n!! ERROR:  ") + c.refusal + " !!\r\n");
      EXPECT_FALSE(s.tree.Exists("BBSLIST.514"));
      EXPECT_FALSE(s.tree.Exists("BBSLIST.513")) << "not group 1 either";
      EXPECT_TRUE(s.user.edits.empty());
      EXPECT_EQ(s.user.questions(),
                (std::vector<std::string>{"Do you want to add this system to TESTNET (Y/N)?"}))
          << "no connect question";
      EXPECT_EQ(s.screen.RowText(4), std::string(80, '.')) << "the form is hidden";
    }
  }
}

// A record's phone written another way is shown as near as the form can; saved as it is shown,
// it is refused until the coordinator puts the missing digits in.
TEST(EditSystemTest, APhoneShownIncompleteIsNotSavedUntilCompleted) {
  for (bool completed : {false, true}) {
    SCOPED_TRACE(completed ? "completed" : "as shown");
    Session s;
    s.tree.WriteNodes({{5, "555-1234", "Five", 1, 2400, 0}});
    if (completed) {
      for (int i = 0; i < 4; ++i) s.term.PushKeys({key::kTab});
      s.term.Type("5551234567");
    }
    s.term.PushKeys({key::F(2)});
    s.term.Type("yn");
    EXPECT_EQ(s.Edit(5), completed ? 1 : 0);
    if (completed) {
      EXPECT_EQ(s.tree.Read("BBSLIST.513"),
                Dos("@5         *555-123-4567 #2400 " + kModems + " [999999] \"Five\"\n"));
    } else {
      EXPECT_NE(s.status.text.find("!! ERROR:  The PHONENUM field holds '555-123-4   ', not a "
                                   "phone number ddd-ddd-dddd; not saved !!"),
                std::string::npos)
          << s.status.text;
      EXPECT_FALSE(s.tree.Exists("BBSLIST.513"));
    }
  }
}

}  // namespace
}  // namespace ui
