/*
 * Describes the callout settings screen as data and runs it as a form. CalloutForm lists the fixed
 * labels, adds the brackets and shadows by calculation and then sets out the input fields, using
 * small helpers that fill in one FormField each; EditCallout loads the result, shows it, runs it
 * and hides it. Labels, brackets, shadows and fields carry separate coordinates that must agree,
 * so moving one means moving the others with it.
 */
#include "nodelist/callout_form.h"

#include <string>

namespace nodelist {
namespace {

using textui::FieldKind;
using textui::FormField;
using textui::FormText;

constexpr std::uint8_t kLabel = 0x30, kHeading = 0x31, kBracket = 0x3F, kShadow = 0x30;
constexpr char kCheckMark = '\xFB';

// Draws one cell just right of the box on its own row and a strip of `width` cells on the row
// below, shifted one to the right. For column 21, row 18, width 11 that is column 32 on row 18 and
// columns 22 to 32 on row 19.
void AddShadow(std::vector<FormText>& texts, int column, int row, int width) {
  texts.push_back({std::string(1, '\xDC'), column + width, row, kShadow});
  texts.push_back(
      {std::string(static_cast<std::size_t>(width), '\xDF'), column + 1, row + 1, kShadow});
}

FormField Field(std::string name, FieldKind kind, int width, int column, int row,
                std::uint8_t attr) {
  FormField f;
  f.name = std::move(name);
  f.kind = kind;
  f.width = width;
  f.column = column;
  f.row = row;
  f.attr = attr;
  return f;
}

FormField Text(std::string name, int width, int column, int row, std::uint8_t attr,
               std::string initial, std::string templ, bool is_protected = false) {
  FormField f = Field(std::move(name), FieldKind::text, width, column, row, attr);
  f.initial = std::move(initial);
  f.template_text = std::move(templ);
  f.is_protected = is_protected;
  return f;
}

// An on/off option: the check mark is on; the field starts on its first choice.
FormField OnOff(std::string name, int column, int row, bool starts_on) {
  FormField f = Field(std::move(name), FieldKind::choice, 1, column, row, 0x2E);
  const std::string on(1, kCheckMark);
  // Both texts hold the same two choices with "|" between them; only the order differs.
  f.choices = starts_on ? on + "| " : " |" + on;
  return f;
}

}  // namespace

textui::FormDef CalloutForm() {
  textui::FormDef def;
  def.title = "CALLOUT.NET Editor -- Please Input The Following";
  def.width = 78;
  def.height = 23;
  def.frame = textui::FrameStyle::double_line;
  def.attr = 0x38;
  def.title_attr = 0x3B;
  def.cursor_attr = 0x1E;
  def.texts = {
      {"System Name:", 2, 2, kLabel},
      {"Node #:  @", 2, 4, kLabel},
      {"Macro #:", 20, 4, kLabel},
      {"Password:", 35, 4, kLabel},
      {"[Extended Options]", 30, 6, kHeading},
      {"Send & Receive Data         :         Enable HS/Link Protocol       :", 2, 8, kLabel},
      {"Call at Night(prime time)   :         PC Pursuit                    :", 2, 9, kLabel},
      {"Never Call(system calls you):         Never Call(other system sends):", 2, 10, kLabel},
      {"Compress Net Packets        :         Call at least once every day  :", 2, 11, kLabel},
      {"[Callout Time Options]", 28, 13, kHeading},
      {"Call every XX days       Call every 20/XX hours       Call between XX & XX", 2, 15, 0x34},
      {"[Leave NUMERIC options =0 if you don't want that option]", 10, 16, 0x38},
      {"Press F1 For Help On Any Field", 23, 20, 0x4E},
  };
  for (int row = 8; row <= 11; ++row) {
    // Each pair encloses the single cell between its brackets, columns 34 and 74, where the OnOff
    // fields of these rows stand.
    for (int column : {33, 73}) {
      def.texts.push_back({"[", column, row, kBracket});
      def.texts.push_back({"]", column + 2, row, kBracket});
    }
  }
  // Position and width repeat those of the two buttons and of the 30-character help line; change
  // them together.
  AddShadow(def.texts, 21, 18, 11);
  AddShadow(def.texts, 43, 18, 12);
  AddShadow(def.texts, 23, 20, 30);

  FormField save = Field("SBUTTON", FieldKind::button, 11, 21, 18, 0x4F);
  save.initial = " F2 = Save ";
  save.is_protected = true;
  FormField quit = Field("QBUTTON", FieldKind::button, 12, 43, 18, 0x4F);
  quit.initial = " ESC = Quit ";
  // TEST to TEST3 run down the left column and TEST4 to TEST7 down the right. The TIME fields
  // cover the "XX" places of the row 15 text: it starts at column 2 and its first "XX" is 11
  // characters in, hence column 13. Rewording that text moves them.
  def.fields = {
      Text("NAME", 40, 16, 2, 0x5F, "", "", true),
      Text("NODENUM", 5, 12, 4, 0x5F, "", "", true),
      Text("MACRO", 2, 30, 4, 0x5F, "0", "#"),
      Text("PASSWORD", 20, 46, 4, 0x5F, "", ""),
      OnOff("TEST", 34, 8, true),
      OnOff("TEST1", 34, 9, true),
      OnOff("TEST2", 34, 10, false),
      OnOff("TEST3", 34, 11, true),
      OnOff("TEST4", 74, 8, true),
      OnOff("TEST5", 74, 9, false),
      OnOff("TEST6", 74, 10, false),
      OnOff("TEST7", 74, 11, true),
      Text("TIME", 2, 13, 15, 0x1F, "0", "#"),
      Text("TIME1", 2, 41, 15, 0x1F, "0", "#"),
      Text("TIME2", 2, 69, 15, 0x1F, "0", "#"),
      Text("TIME3", 2, 74, 15, 0x1F, "0", "#"),
      save,
      quit,
  };
  return def;
}

void EditCallout(textui::Display& display) {
  textui::Form form;
  // Load has to succeed before Show is tried; if either fails, the form is neither run nor hidden.
  if (!form.Load(CalloutForm()) || !form.Show(display.screen, 1, 1)) return;
  form.Run(display);
  form.Hide();
}

}  // namespace nodelist
