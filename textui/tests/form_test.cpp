/*
 * Drives whole forms with scripted keys and clicks and checks their values, colours, beeps and way
 * of ending. Two definitions serve the tests: one with the different field kinds, shown through
 * Rig, and one with prefilled fields for the editing rules. A form is loaded, shown on a screen
 * and then run; Run reads events until an ending key, a handler or the end of the script stops it,
 * and the values stay readable afterwards. Tests reach a field by sending one Tab per field from
 * the first, so the order of the definitions matters.
 */
#include "textui/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/screens.h"

namespace textui {
namespace {

// The field and cursor colours differ in the foreground alone, which is enough for the attribute
// checks to tell where the cursor is.
constexpr std::uint8_t kField = 0x1F, kButton = 0x4F, kCursor = 0x1E;

// A form of the kind the program uses: texts, a plain and two templated text fields, two
// choices, a protected text field, a protected and a plain button.
FormDef Definition() {
  FormDef def;
  def.title = "Add/Edit";
  // Width and height include the frame, which leaves 56 columns by 17 rows inside. Field and text
  // positions count from 1 within that space, so a field's screen column is the form's column plus
  // its own.
  def.width = 58;
  def.height = 19;
  def.attr = 0x38;
  def.title_attr = 0x3A;
  def.cursor_attr = kCursor;
  def.texts = {{"System Name:", 2, 2, 0x30}, {"Press F1", 14, 16, 0x4E}, {"\xDC", 22, 16, 0x30}};
  const auto text = [](std::string name, int width, int column, int row, std::string initial,
                       std::string tmpl) {
    FormField f;
    f.name = std::move(name);
    f.width = width;
    f.column = column;
    f.row = row;
    f.attr = kField;
    f.initial = std::move(initial);
    f.template_text = std::move(tmpl);
    return f;
  };
  // The fields are pushed in the order of the Field enum below, which serves both as the number of
  // Tabs and as the index into def().fields. A field put in between needs its enumerator at the
  // same place.
  def.fields.push_back(text("NAME", 10, 16, 2, "", ""));
  def.fields.push_back(text("NODENUM", 5, 12, 4, "0", "#"));
  FormField baud;
  baud.name = "BAUD";
  baud.kind = FieldKind::choice;
  baud.width = 6;
  baud.column = 22;
  baud.row = 6;
  baud.attr = kField;
  baud.choices = "300|1200|2400|4800|9600|12000|14400|19200|28800|38400|57600|115200";
  def.fields.push_back(baud);
  // The copy brings the kind, column and colour of BAUD along; only what differs is set again.
  FormField pos = baud;
  pos.name = "POS";
  pos.width = 2;
  pos.row = 8;
  // The bar separates the choices, so the first one is two blanks. It fills the field's width of 2
  // and is a value that can be selected like the others.
  pos.choices = "  |AC|GC|NC";
  def.fields.push_back(pos);
  def.fields.push_back(text("PHONENUM", 12, 12, 10, "", "###-###-####"));
  FormField locked = text("LOCKED", 4, 40, 10, "ab", "");
  locked.is_protected = true;
  def.fields.push_back(locked);
  FormField save;
  save.name = "SBUTTON";
  save.kind = FieldKind::button;
  save.width = 11;
  save.column = 12;
  save.row = 14;
  save.attr = kButton;
  save.initial = " F2 = Save ";
  // A protected button still takes the cursor and can be clicked, but Enter and Space on it only
  // beep. The handler tests depend on this.
  save.is_protected = true;
  def.fields.push_back(save);
  FormField quit = save;
  quit.name = "QBUTTON";
  quit.width = 12;
  quit.column = 34;
  quit.initial = " ESC = Quit ";
  // Needed because quit starts as a copy of the protected save button.
  quit.is_protected = false;
  def.fields.push_back(quit);
  return def;
}

// With 58 by 19 cells the frame runs from (12, 4) to (69, 22).
constexpr int kColumn = 12, kRow = 4;  // where the form is shown
enum Field { kName, kNode, kBaud, kPos, kPhone, kLocked, kSave, kQuit };

// A loaded and shown form with a terminal of its own. The display keeps references to the screen
// and the terminal next to it, so these two stay declared before it, and a test that wants another
// script assigns to term in place.
struct Rig {
  Screen screen;
  HeadlessTerminal term;
  Display display{screen, term};
  Form form;
  Rig() {
    // EXPECT and not ASSERT, because the fatal form returns from the function and GoogleTest does
    // not allow that in a constructor.
    EXPECT_TRUE(form.Load(Definition()));
    EXPECT_TRUE(form.Show(screen, kColumn, kRow));
  }
  // Tabs from the first field to a field, then the keys, then Escape.
  FormResult RunAt(int field, const std::vector<Event>& keys) {
    // Tab stops on protected fields too, so the count equals the field's index: kPhone takes 4
    // Tabs and kLocked 5.
    for (int i = 0; i < field; ++i) term.Push(Event::Key(key::kTab));
    for (const Event& e : keys) term.Push(e);
    term.Push(Event::Key(key::kEscape));
    return form.Run(display);
  }
};

std::vector<Event> Typed(const std::string& text) {
  std::vector<Event> keys;
  // Without the cast a byte such as 0xFB would become a negative key code wherever char is signed.
  for (char c : text) keys.push_back(Event::Key(static_cast<unsigned char>(c)));
  return keys;
}
// Lets a case join typed text and named keys into one script. The left side is a copy, so
// appending to it changes no other script.
std::vector<Event> operator+(std::vector<Event> a, const std::vector<Event>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<Event> Keys(std::initializer_list<int> codes) {
  std::vector<Event> keys;
  for (int c : codes) keys.push_back(Event::Key(c));
  return keys;
}

TEST(Form, DrawsFrameTextsAndFieldsInside) {
  Rig rig;
  const Screen& s = rig.screen;
  EXPECT_EQ(s.At(kColumn, kRow).ch, 201);
  // The bottom right corner: 12 + 57 is column 69 and 4 + 18 is row 22.
  EXPECT_EQ(s.At(kColumn + 57, kRow + 18).ch, 188);
  EXPECT_NE(s.RowText(kRow).find("Add/Edit"), std::string::npos);
  // (1, 1) is the first cell inside the frame.
  EXPECT_EQ(s.RowText(kRow + 2).substr(kColumn + 2 - 1, 12), "System Name:");
  EXPECT_EQ(s.At(kColumn + 2, kRow + 2).attr, 0x30);
  EXPECT_EQ(s.At(kColumn + 22, kRow + 16).ch, 0xDC);
  EXPECT_EQ(s.RowText(kRow + 14).substr(kColumn + 34 - 1, 12), " ESC = Quit ");
  EXPECT_EQ(s.At(kColumn + 34, kRow + 14).attr, kButton);
  // BAUD starts on its first choice, padded with blanks to the field's 6 columns. The minus 1 here
  // and in the other substr calls turns a screen column into a string position.
  EXPECT_EQ(s.RowText(kRow + 6).substr(kColumn + 22 - 1, 6), "300   ");
  EXPECT_EQ(s.RowText(kRow + 10).substr(kColumn + 12 - 1, 12), "   -   -    ")
      << "a template's fixed characters are in the value from the start";
  EXPECT_EQ(s.At(kColumn + 1, kRow + 1).attr, 0x38) << "background";
}

TEST(Form, CursorColourFollowsTheCursor) {
  Rig rig;
  rig.term.PushKeys({key::kTab, key::kTab});
  rig.form.Run(rig.display);  // ends on end of input, on BAUD
  const Screen& s = rig.term.last_presented();
  // BAUD is 6 cells wide and has the cursor colour over its whole width, blanks included. NAME and
  // NODENUM, which the cursor has passed, must be back in the field colour.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.At(kColumn + 22 + i, kRow + 6).attr, kCursor);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.At(kColumn + 16 + i, kRow + 2).attr, kField);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.At(kColumn + 12 + i, kRow + 4).attr, kField);
}

// A template position holding # takes digits, points and minus signs, and a fixed character is
// stepped over. After 5551 in the phone field the first Backspace blanks the 1, the second passes
// the dash and blanks the third 5, and 9 lands there: 559. In NODENUM the template is a single #,
// so 1x2 is taken while x in the first place is refused.
TEST(Form, TextEntry) {
  struct Case {
    const char* note;
    int field;
    std::vector<Event> keys;
    std::string name, value;
    // Counts refused keys: an eleventh digit finds the ten phone places full and beeps once, while
    // two letters, Backspace and Delete on the protected field make four.
    int beeps;
  } cases[] = {
      {"phone digits fill around the fixed dashes", kPhone, Typed("5551234567"), "PHONENUM",
       "555-123-4567", 0},
      {"a letter is refused where the template takes a digit", kPhone, Typed("55a5"), "PHONENUM",
       "555-   -    ", 1},
      {"points and minus signs are taken by #", kPhone, Typed(".-"), "PHONENUM", ".- -   -    ", 0},
      {"typing into a full field beeps", kPhone, Typed("55512345678"), "PHONENUM", "555-123-4567",
       1},
      {"backspace blanks and keeps the dashes", kPhone,
       Typed("5551") + Keys({key::kBackspace, key::kBackspace}) + Typed("9"), "PHONENUM",
       "559-   -    ", 0},
      {"left skips the fixed characters", kPhone,
       Typed("5551") + Keys({key::kLeft, key::kLeft}) + Typed("0"), "PHONENUM", "550-1  -    ", 0},
      {"a short template only constrains its positions", kNode, Typed("1x2"), "NODENUM", "1x2  ",
       0},
      {"the first position takes only what # takes", kNode, Typed("x"), "NODENUM", "0    ", 1},
      {"typing overwrites", kNode, Typed("123"), "NODENUM", "123  ", 0},
      {"backspace closes up a plain field", kName,
       Typed("abcd") + Keys({key::kLeft, key::kLeft, key::kBackspace}), "NAME", "acd       ", 0},
      {"delete closes up a plain field", kName, Typed("abcd") + Keys({key::kHome, key::kDelete}),
       "NAME", "bcd       ", 0},
      {"end goes past the text", kName, Typed("ab") + Keys({key::kHome, key::kEnd}) + Typed("c"),
       "NAME", "abc       ", 0},
      {"right and home", kName, Typed("abc") + Keys({key::kHome, key::kRight}) + Typed("X"), "NAME",
       "aXc       ", 0},
      {"protected fields only beep", kLocked, Typed("zz") + Keys({key::kBackspace, key::kDelete}),
       "LOCKED", "ab  ", 4},
      {"code page 437 characters", kName, Typed("\xFB\x81"), "NAME", "\xFB\x81        ", 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    EXPECT_EQ(rig.RunAt(c.field, c.keys).how, FormEnd::escape) << c.note;
    // GetText returns the full width of the field, so the expected values carry their trailing
    // blanks. The case gives the field twice, by index for the Tabs and by name here, and both
    // must mean the same one.
    EXPECT_EQ(rig.form.GetText(c.name), c.value) << c.note;
    EXPECT_EQ(rig.term.beeps, c.beeps) << c.note;
    EXPECT_EQ(rig.term.pending(), 0u) << c.note;
    // The screen shows the value.
    const FormField& f = rig.form.def().fields[static_cast<std::size_t>(c.field)];
    // Row and column within the form are added to the form's own place to find the field on the
    // screen.
    EXPECT_EQ(rig.screen.RowText(kRow + f.row)
                  .substr(static_cast<std::size_t>(kColumn + f.column - 1),
                          static_cast<std::size_t>(f.width)),
              c.value)
        << c.note;
  }
}

// Each Space goes one choice on and the last is followed by the first. BAUD has 12 choices, so 11
// steps reach index 11 and 12 steps give 0 again; POS has 4, so 4 steps return to its two blanks.
TEST(Form, ChoiceStepping) {
  struct Case {
    const char* note;
    int field, spaces;
    std::string name, text;
    int index;
  } cases[] = {
      {"first choice at the start", kBaud, 0, "BAUD", "300", 0},
      {"three steps", kBaud, 3, "BAUD", "4800", 3},
      {"the last choice", kBaud, 11, "BAUD", "115200", 11},
      {"wraps to the first", kBaud, 12, "BAUD", "300", 0},
      {"a choice of two blanks", kPos, 4, "POS", "  ", 0},
      {"position choice", kPos, 2, "POS", "GC", 2},
  };
  for (const Case& c : cases) {
    Rig rig;
    // Builds a script of c.spaces equal Space events; with 0 the form is only tabbed to and left.
    rig.RunAt(c.field, std::vector<Event>(static_cast<std::size_t>(c.spaces), Event::Key(' ')));
    EXPECT_EQ(rig.form.GetChoiceText(c.name), c.text) << c.note;
    EXPECT_EQ(rig.form.GetText(c.name), c.text) << c.note;
    EXPECT_EQ(rig.form.GetChoiceIndex(c.name), c.index) << c.note;
    EXPECT_EQ(rig.term.beeps, 0) << c.note;
  }
  Rig rig;
  // The digit and the Backspace make one beep each and leave the index at 0.
  rig.RunAt(kBaud, Typed("9") + Keys({key::kBackspace}));
  EXPECT_EQ(rig.term.beeps, 2) << "only SPACE changes a choice";
  EXPECT_EQ(rig.form.GetChoiceIndex("BAUD"), 0);
}

// These scripts hold no ending key, so each run stops at the end of input, which counts as Escape.
// Up from the first field wraps to QBUTTON, and a second Up reaches SBUTTON. The phone field
// covers columns 12-23 inside the form, so the click at 13 hits it.
TEST(Form, MovingBetweenFields) {
  struct Case {
    const char* note;
    std::vector<Event> keys;
    int field;
  } cases[] = {
      {"tab", Keys({key::kTab}), kNode},
      {"down", Keys({key::kDown, key::kDown}), kBaud},
      {"enter in a text field", Keys({key::kEnter}), kNode},
      {"tab wraps from the last to the first", Keys({key::kShiftTab, key::kTab}), kName},
      {"shift-tab wraps to the last", Keys({key::kShiftTab}), kQuit},
      {"up", Keys({key::kUp, key::kUp}), kSave},
      {"a click on a field", {Event::Click(MouseButton::left, kColumn + 13, kRow + 10)}, kPhone},
  };
  for (const Case& c : cases) {
    Rig rig;
    // Assigned in place, so the reference in rig.display still names this terminal.
    rig.term = HeadlessTerminal(c.keys);
    EXPECT_EQ(rig.form.Run(rig.display).how, FormEnd::escape) << c.note;
    EXPECT_EQ(rig.form.current_field(), c.field) << c.note;
  }
  // Each run starts from the first field.
  Rig rig;
  // The first run ends on BAUD. Had the second one gone on from there, the 7 would have met a
  // choice field and NAME would have stayed blank.
  rig.term.PushKeys({key::kTab, key::kTab});
  rig.form.Run(rig.display);
  rig.term.PushKeys({'7'});
  rig.form.Run(rig.display);
  EXPECT_EQ(rig.form.GetText("NAME"), "7         ");
}

TEST(Form, EndingKeys) {
  struct Case {
    int key;
    FormEnd how;
  } cases[] = {{key::kEscape, FormEnd::escape},
               {key::kPgUp, FormEnd::page_up},
               {key::kPgDn, FormEnd::page_down},
               {key::kCtrlC, FormEnd::ctrl_c}};
  for (const Case& c : cases) {
    Rig rig;
    // The Tab shows that the keys work away from the first field too, and the x has to be left
    // over: Run returns on the ending key without reading on.
    rig.term.PushKeys({key::kTab, c.key, 'x'});
    EXPECT_EQ(rig.form.Run(rig.display).how, c.how) << c.key;
    EXPECT_EQ(rig.term.pending(), 1u);
  }
  Rig rig;
  EXPECT_EQ(rig.form.Run(rig.display).how, FormEnd::escape) << "end of input";
}

TEST(Form, HandlersAndButtons) {
  struct Log {
    std::vector<int> keys;
    std::vector<std::string> buttons, help;
  };
  // The handlers hold a reference to the log, so the log must live until the last Run of that form
  // is over.
  const auto install = [](Form& form, Log& log) {
    form.SetFunctionKeyHandler([&log](int n) {
      log.keys.push_back(n);
      // End(1) stops Run with FormEnd::handler and code 1; Continue lets it read the next event.
      // F5 and F10 are logged and the run goes on to Escape.
      return n == 2 ? FormAction::End(1) : FormAction::Continue();
    });
    form.SetButtonHandler([&log](const std::string& name) {
      log.buttons.push_back(name);
      // The code tells the buttons apart: 1 for SBUTTON and 2 for the other one.
      return FormAction::End(name == "SBUTTON" ? 1 : 2);
    });
    form.SetHelpHandler([&log](const std::string& name) { log.help.push_back(name); });
  };
  // The protected button is reached with two Ups. Enter, Space and x there must leave the button
  // log empty, whereas the click at column 14, inside its columns 12-22, calls the handler with
  // SBUTTON.
  struct Case {
    const char* note;
    std::vector<Event> keys;
    FormResult result;
    std::vector<int> fkeys;
    std::vector<std::string> buttons;
  } cases[] = {
      {"F2 ends through the handler", Keys({key::F(2)}), {FormEnd::handler, 1}, {2}, {}},
      {"F5 goes on",
       Keys({key::F(5), key::F(10), key::kEscape}),
       {FormEnd::escape, 0},
       {5, 10},
       {}},
      {"enter presses a plain button",
       Keys({key::kShiftTab, key::kEnter}),
       {FormEnd::handler, 2},
       {},
       {"QBUTTON"}},
      {"space presses a plain button",
       Keys({key::kShiftTab, ' '}),
       {FormEnd::handler, 2},
       {},
       {"QBUTTON"}},
      {"enter on a protected button only beeps",
       Keys({key::kUp, key::kUp, key::kEnter, ' ', 'x', key::kEscape}),
       {FormEnd::escape, 0},
       {},
       {}},
      {"a click presses even a protected button",
       {Event::Click(MouseButton::left, kColumn + 14, kRow + 14)},
       {FormEnd::handler, 1},
       {},
       {"SBUTTON"}},
  };
  for (const Case& c : cases) {
    Rig rig;
    Log log;
    install(rig.form, log);
    rig.term = HeadlessTerminal(c.keys);
    const FormResult r = rig.form.Run(rig.display);
    EXPECT_EQ(r.how, c.result.how) << c.note;
    EXPECT_EQ(r.code, c.result.code) << c.note;
    EXPECT_EQ(log.keys, c.fkeys) << c.note;
    EXPECT_EQ(log.buttons, c.buttons) << c.note;
  }
  // The protected button's keys: Enter, Space and x, three beeps.
  Rig rig;
  Log log;
  install(rig.form, log);
  // Run again outside the table because the cases there do not count beeps.
  rig.term.PushKeys({key::kUp, key::kUp, key::kEnter, ' ', 'x', key::kEscape});
  rig.form.Run(rig.display);
  EXPECT_EQ(rig.term.beeps, 3);
  // F1 passes the current field's name.
  rig.term.PushKeys({key::kF1, key::kTab, key::kTab, key::kF1, key::kEscape});
  rig.form.Run(rig.display);
  // One name from the first field and one after two Tabs. F1 goes to the help handler with the
  // field's name, and moving between fields adds nothing to the log.
  EXPECT_EQ(log.help, (std::vector<std::string>{"NAME", "BAUD"}));
}

TEST(Form, MissingHandlersBeep) {
  Rig rig;
  rig.term.PushKeys({key::kF1, key::F(2), key::F(9), key::kShiftTab, key::kEnter, key::kEscape});
  EXPECT_EQ(rig.form.Run(rig.display).how, FormEnd::escape);
  // F1, F2, F9 and Enter on QBUTTON make the four beeps; Shift-Tab makes none. With no handler set
  // these keys do not end the form, so Escape is still reached.
  EXPECT_EQ(rig.term.beeps, 4);
  // A click on the button takes the same path and adds the fifth beep. The script then runs out,
  // which ends the run as Escape.
  rig.term.Push(Event::Click(MouseButton::left, kColumn + 14, kRow + 14));
  EXPECT_EQ(rig.form.Run(rig.display).how, FormEnd::escape);
  EXPECT_EQ(rig.term.beeps, 5);
}

TEST(Form, GetAndSetByName) {
  Rig rig;
  Form& f = rig.form;
  // Names are matched without regard to case in the setters and the getters alike.
  EXPECT_TRUE(f.SetText("nodenum", "12345"));
  EXPECT_EQ(f.GetText("NodeNum"), "12345");
  EXPECT_FALSE(f.SetText("NODENUM", "123456")) << "longer than the field";
  EXPECT_EQ(f.GetText("nodenum"), "12345") << "a refused text keeps the value";
  EXPECT_TRUE(f.SetText("name", ""));
  EXPECT_EQ(f.GetText("NAME"), std::string(10, ' '));
  EXPECT_TRUE(f.SetText("PHONENUM", "555-123-4567"));
  // No Run comes in between: SetText itself redraws the field on the screen the form was shown on.
  EXPECT_EQ(rig.screen.RowText(kRow + 10).substr(kColumn + 12 - 1, 12), "555-123-4567")
      << "a shown form shows the new value";

  // 11 is the last of BAUD's 12 choices, so 12 and -1 are the nearest values outside the range.
  EXPECT_TRUE(f.SetChoice("baud", 11));
  EXPECT_EQ(f.GetChoiceText("BAUD"), "115200");
  EXPECT_FALSE(f.SetChoice("BAUD", 12));
  EXPECT_FALSE(f.SetChoice("BAUD", -1));
  EXPECT_EQ(f.GetChoiceIndex("baud"), 11) << "a refused choice keeps the value";
  // On a choice field SetText looks for a choice with that text and selects it. A text that
  // matches none is refused and the index stays.
  EXPECT_TRUE(f.SetText("pos", "GC"));
  EXPECT_EQ(f.GetChoiceIndex("POS"), 2);
  EXPECT_TRUE(f.SetText("pos", ""));
  EXPECT_EQ(f.GetChoiceIndex("POS"), 0) << "blanks match the choice of two blanks";
  EXPECT_FALSE(f.SetText("POS", "XX"));
  EXPECT_EQ(f.GetChoiceIndex("POS"), 0);

  EXPECT_FALSE(f.SetChoice("NAME", 0)) << "not a choice field";
  // -1 marks a field without choices, so it cannot be mistaken for the first choice, 0.
  EXPECT_EQ(f.GetChoiceIndex("NAME"), -1);
  EXPECT_FALSE(f.SetText("QBUTTON", "x"));
  // A button's caption can be read as its text but not replaced by SetText.
  EXPECT_EQ(f.GetText("qbutton"), " ESC = Quit ");
  EXPECT_FALSE(f.SetText("NOSUCH", "x"));
  EXPECT_FALSE(f.SetChoice("NOSUCH", 0));
  EXPECT_EQ(f.GetText("NOSUCH"), "");
  EXPECT_FALSE(f.HasField("NOSUCH"));
  EXPECT_TRUE(f.HasField("wwivreg") == false && f.HasField("sbutton"));
}

// The cases step just past a limit of the 56 by 17 inside. NAME is 10 wide, so column 56 - 10 + 2
// = 48 would end at 57; the 12 characters of "System Name:" from column 46 end at 57 as well; row
// 18 is the frame.
TEST(Form, LoadRefusesBadDefinitions) {
  struct Case {
    const char* note;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(FormDef&);
  } cases[] = {
      {"field past the right side",
       [](FormDef& d) { d.fields[0].column = 56 - d.fields[0].width + 2; }},
      {"field below the inside", [](FormDef& d) { d.fields[0].row = 18; }},
      {"field at column 0", [](FormDef& d) { d.fields[0].column = 0; }},
      {"text past the right side", [](FormDef& d) { d.texts[0].column = 46; }},
      {"duplicate name in another case", [](FormDef& d) { d.fields[1].name = "name"; }},
      {"empty name", [](FormDef& d) { d.fields[1].name.clear(); }},
      {"initial value longer than the field", [](FormDef& d) { d.fields[1].initial = "123456"; }},
      {"template longer than the field", [](FormDef& d) { d.fields[1].template_text = "######"; }},
      {"choice longer than the field", [](FormDef& d) { d.fields[3].choices = "  |ACX"; }},
      {"caption longer than the button", [](FormDef& d) { d.fields[7].initial += "x"; }},
      {"frame larger than the screen", [](FormDef& d) { d.width = 81; }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh definition and makes a single change, so a refusal can have no
    // other cause.
    FormDef def = Definition();
    c.change(def);
    Form form;
    EXPECT_FALSE(form.Load(def)) << c.note;
  }
  FormDef edge = Definition();
  edge.fields[0].column = 56 - edge.fields[0].width + 1;  // ends in the last inside column
  // 19 rows less the two of the frame: 17 is the last row inside.
  edge.fields[0].row = 17;
  Form form;
  EXPECT_TRUE(form.Load(edge));
}

// Prefilled fields of the kinds the system form has: a registration of digits, a name that
// refuses double quotes, identifiers at fixed places, a phone template and a node number.
FormDef EditingDefinition() {
  FormDef def;
  def.width = 40;
  def.height = 8;
  const auto text = [](std::string name, int width, int row, std::string initial) {
    FormField f;
    f.name = std::move(name);
    f.width = width;
    f.column = 2;
    f.row = row;
    f.attr = kField;
    f.initial = std::move(initial);
    return f;
  };
  def.fields.push_back(text("REG", 6, 1, "999999"));
  // back() is the field just pushed, so each of these settings has to follow its own push_back.
  def.fields.back().digits_only = true;
  def.fields.push_back(text("NAME", 10, 2, "Old name"));
  def.fields.back().refused = "\"";
  def.fields.push_back(text("MODEM", 12, 3, "<|>!$/?+=\\_~"));
  // Each place takes the character that slots has at that position, or a blank. The initial value
  // above is the same string, so the field starts with each place filled.
  def.fields.back().slots = "<|>!$/?+=\\_~";
  def.fields.push_back(text("PHONE", 12, 4, "555-123-4567"));
  def.fields.back().template_text = "###-###-####";
  def.fields.push_back(text("NODE", 5, 5, "110"));
  // The template covers the first of five places; the other four take other characters as well.
  def.fields.back().template_text = "#";
  return def;
}
// Same order as the fields in EditingDefinition, for the Tab count and the index.
enum EditingField { kReg, kEName, kModem, kEPhone, kENode };

// Tab selects a text field's whole value, and the first key decides what becomes of it. A taken
// character replaces it and Delete or Backspace blanks it, while a movement key drops the
// selection and edits in place. In NODE, Right moves to the second 1 of 110 and the typed 2 gives
// 120. The field with slots is never selected, so Delete there blanks one place.
TEST(Form, EditingPrefilledFields) {
  struct Case {
    const char* note;
    int field;
    // In a template the digits move and the dashes stay. Two Rights in 555-123-4567 put the cursor
    // on the third 5; Backspace removes the second, and the nine digits left close up to
    // 551-234-567. Inserting 0 before 555-123-456 pushes them on to 055-512-3456.
    std::vector<Event> keys;
    std::string value;
    // Insert refuses a character once the field is full: "Old name" has two blanks left of its 10,
    // so A and n go in and the blank after them beeps. A Backspace at the start of a field does
    // nothing and is silent.
    int beeps;
  } cases[] = {
      // The first character typed replaces the whole value.
      {"typed digits replace a prefilled registration", kReg, Typed("12345"), "12345 ", 0},
      {"typed digits replace a prefilled node", kENode, Typed("12"), "12   ", 0},
      {"a phone is replaced, its dashes kept", kEPhone, Typed("999"), "999-   -    ", 0},
      {"delete on a selected field blanks it", kEName, Keys({key::kDelete}), std::string(10, ' '),
       0},
      {"backspace on a selected field blanks it", kENode, Keys({key::kBackspace}), "     ", 0},
      {"a refused first character leaves the selection", kReg, Typed("x1"), "1     ", 1},
      // A movement key first edits in place.
      {"end, then typing appends", kEName, Keys({key::kEnd}) + Typed("!"), "Old name! ", 0},
      {"right, then typing overwrites", kENode, Keys({key::kRight}) + Typed("2"), "120  ", 0},
      {"home, then delete closes up", kEName, Keys({key::kHome, key::kDelete}), "ld name   ", 0},
      {"left, then backspace does nothing at the start", kReg,
       Keys({key::kLeft, key::kBackspace}) + Typed("1"), "199999", 0},
      {"backspace in a phone closes up the digits around the dashes", kEPhone,
       Keys({key::kRight, key::kRight, key::kBackspace}), "551-234-567 ", 0},
      {"delete in a phone closes up", kEPhone, Keys({key::kEnd, key::kHome, key::kDelete}),
       "551-234-567 ", 0},
      // Insert pushes the rest right, in either field kind; Delete and Backspace still work.
      {"insert in a plain field, until it is full", kEName,
       Keys({key::kHome, key::kInsert}) + Typed("An "), "AnOld name", 1},
      {"insert stops at a full field", kReg, Keys({key::kHome, key::kInsert}) + Typed("1"),
       "999999", 1},
      {"insert in a template moves digits past the dashes", kEPhone,
       Keys({key::kEnd, key::kBackspace, key::kHome, key::kInsert}) + Typed("0"), "055-512-3456",
       0},
      {"insert toggled back is overwrite", kEName,
       Keys({key::kHome, key::kInsert, key::kInsert}) + Typed("X"), "Xld name  ", 0},
      {"backspace in insert mode", kEName,
       Keys({key::kInsert, key::kEnd, key::kBackspace, key::kBackspace}), "Old na    ", 0},
      // Identifier places.
      {"modem: delete blanks the place, nothing moves", kModem, Keys({key::kDelete}),
       " |>!$/?+=\\_~", 0},
      {"modem: backspace blanks the place to the left", kModem,
       Keys({key::kRight, key::kRight, key::kBackspace}), "< >!$/?+=\\_~", 0},
      {"modem: a typed blank blanks and moves on", kModem, Typed("  ") + Keys({key::kDelete}),
       "   !$/?+=\\_~", 0},
      {"modem: only the place's own identifier is taken", kModem,
       Keys({key::kDelete}) + Typed("|>"), " |>!$/?+=\\_~", 2},
      {"modem: the identifier goes back where it belongs", kModem,
       Keys({key::kDelete}) + Typed("<"), "<|>!$/?+=\\_~", 0},
      {"modem: insert does not push", kModem,
       Keys({key::kInsert, key::kRight, key::kDelete}) + Typed("|"), "<|>!$/?+=\\_~", 0},
      // Refused characters.
      {"a name refuses a double quote", kEName, Keys({key::kEnd}) + Typed("\"x"), "Old namex ", 1},
      {"a registration refuses letters", kReg, Typed("12a3"), "123   ", 1},
      {"a registration takes blanks", kReg, Typed("  "), "      ", 0},
  };
  for (const Case& c : cases) {
    // Screen, terminal and form are new for each case, so neither a value nor insert mode carries
    // over from the one before.
    Screen screen;
    HeadlessTerminal term;
    Display display{screen, term};
    Form form;
    ASSERT_TRUE(form.Load(EditingDefinition()));
    ASSERT_TRUE(form.Show(screen, 1, 1));
    for (int i = 0; i < c.field; ++i) term.Push(Event::Key(key::kTab));
    for (const Event& e : c.keys) term.Push(e);
    term.Push(Event::Key(key::kEscape));
    form.Run(display);
    const FormField& f = form.def().fields[static_cast<std::size_t>(c.field)];
    EXPECT_EQ(form.GetText(f.name), c.value) << c.note;
    EXPECT_EQ(term.beeps, c.beeps) << c.note;
    // The form stands at (1, 1), so the field begins at screen column 1 + f.column, which is
    // string position f.column.
    EXPECT_EQ(screen.RowText(1 + f.row).substr(static_cast<std::size_t>(f.column), c.value.size()),
              c.value)
        << c.note << ": the screen shows the value";
  }
}

TEST(Form, SelectionIsShownUntilAKeyEdits) {
  Screen screen;
  HeadlessTerminal term;
  Display display{screen, term};
  Form form;
  ASSERT_TRUE(form.Load(EditingDefinition()));
  ASSERT_TRUE(form.Show(screen, 1, 1));
  const FormDef& def = form.def();
  // Reads the colour of a field's first cell from the picture last shown to the user, not from the
  // working screen.
  const auto attr_of = [&](int field) {
    const FormField& f = def.fields[static_cast<std::size_t>(field)];
    return term.last_presented().At(1 + f.column, 1 + f.row).attr;
  };
  term.PushKeys({key::kTab});
  form.Run(display);  // ends on end of input, on NAME
  EXPECT_TRUE(form.is_selected());
  EXPECT_EQ(attr_of(kEName), def.selected_attr);
  // REG was the first field and must lose its colour once the Tab has moved on.
  EXPECT_EQ(attr_of(kReg), kField);
  term.PushKeys({key::kTab, key::kRight});
  form.Run(display);
  EXPECT_FALSE(form.is_selected()) << "a movement key ends the selection";
  EXPECT_EQ(attr_of(kEName), def.cursor_attr);
  // Two Tabs lead to MODEM, the field with slots.
  term.PushKeys({key::kTab, key::kTab});
  form.Run(display);
  EXPECT_FALSE(form.is_selected()) << "identifier places are edited one by one";
  // A click puts the cursor in the field, not selecting it.
  term.Push(Event::Click(MouseButton::left, 1 + 2 + 3, 1 + 5));
  // NODE starts at screen column 3 and shows 110 in columns 3-5. The click at column 6 is on the
  // first blank, so the 7 is added there; a selected field would have become 7 alone.
  term.PushKeys({'7'});
  form.Run(display);
  EXPECT_EQ(form.GetText("NODE"), "1107 ") << "a digit typed at the clicked place, past 110";
  EXPECT_FALSE(form.insert_mode());
}

// SetText keeps to the rules that typing does. "555-1234" has a 4 where the phone template has its
// second dash, and "><" begins with a character whose place is the third; "< >!" passes because a
// blank is allowed in any place.
TEST(Form, SetTextRefusesWhatTheFieldCannotHold) {
  Form form;
  ASSERT_TRUE(form.Load(EditingDefinition()));
  struct Case {
    const char* field;
    const char* value;
    bool taken;
  } cases[] = {
      {"REG", "12345", true},
      {"REG", "12a", false},
      {"REG", "", true},
      {"NAME", "A \"q\" name", false},
      {"NAME", "A name", true},
      {"MODEM", "< >!", true},
      {"MODEM", "><", false},
      {"MODEM", "ABCDEFGHIJKL", false},
      {"PHONE", "555-1234", false},
      {"PHONE", "555-123-", true},
      {"PHONE", "", true},
      {"NODE", "x1", false},
      {"NODE", "1x", true},
  };
  for (const Case& c : cases) {
    // The cases share one form, so a refused value is compared with what the last accepted one
    // left there.
    const std::string before = form.GetText(c.field);
    EXPECT_EQ(form.SetText(c.field, c.value), c.taken) << c.field << " " << c.value;
    if (!c.taken) {
      EXPECT_EQ(form.GetText(c.field), before) << c.field << " " << c.value;
    }
  }
  // The last phone text taken was the empty one.
  EXPECT_EQ(form.GetText("PHONE"), "   -   -    ") << "an empty phone keeps its dashes";
  FormDef bad = EditingDefinition();
  bad.fields[kModem].initial = "ABC";
  EXPECT_FALSE(form.Load(bad)) << "an initial value the slots do not hold";
}

TEST(Form, ShowAndHideRestoreTheScreen) {
  Screen screen = fixtures::PatternScreen();
  const Screen before = screen;
  Form form;
  ASSERT_TRUE(form.Load(Definition()));
  // The form would end at column 24 + 58 - 1 = 81.
  EXPECT_FALSE(form.Show(screen, 24, 4)) << "58 columns from column 24 pass the edge";
  // The furthest place that fits: the frame ends at column 23 + 57 = 80 and row 7 + 18 = 25.
  ASSERT_TRUE(form.Show(screen, 23, 7));
  form.Hide();
  // The copy was made before both calls to Show, so the refused one must not have left a mark
  // either.
  EXPECT_TRUE(fixtures::SameScreen(screen, before));
}

}  // namespace
}  // namespace textui
