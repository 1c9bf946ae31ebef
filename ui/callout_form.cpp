/*
 * Builds the callout editor's screen as a table of texts and fields at fixed positions, then runs
 * it once as a form. CalloutForm only assembles the definition; EditCallout loads it into a Form,
 * shows it, runs it and hides it. Labels, brackets and fields are separate entries tied together
 * by nothing but their coordinates, so moving one means moving its partners.
 */
#include "ui/callout_form.h"

#include <string>

#include "ui/fixed_colours.h"
#include "ui/form_parts.h"

namespace ui {
namespace {

using textui::FieldKind;
using textui::FormField;
using textui::FormText;

constexpr std::uint8_t kLabel = fixed::kFormLabel, kHeading = fixed::kFormHint,
                       kBracket = fixed::kCalloutBracket;
constexpr char kCheckMark = '\xFB';

// An on/off option: the check mark is on; the field starts on its first choice.
FormField OnOff(std::string name, int column, int row, bool starts_on) {
  // With starts_on true the choices are the check mark, then a blank; with false the blank comes
  // first, so the field opens unchecked.
  const std::string on(1, kCheckMark);
  return ChoiceField(std::move(name), 1, column, row, fixed::kCalloutOnOff,
                     starts_on ? on + "| " : " |" + on);
}

}  // namespace

textui::FormDef CalloutForm() {
  textui::FormDef def;
  def.title = "CALLOUT.NET Editor -- Please Input The Following";
  def.width = 78;
  def.height = 23;
  def.frame = textui::FrameStyle::double_line;
  def.attr = fixed::kFormBackground;
  def.title_attr = fixed::kCalloutFormTitle;
  def.cursor_attr = fixed::kFormCursor;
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
      {"Call every XX days       Call every 20/XX hours       Call between XX & XX", 2, 15,
       fixed::kFormSpaceHint},
      {"[Leave NUMERIC options =0 if you don't want that option]", 10, 16, fixed::kCalloutNote},
      {"Press F1 For Help On Any Field", 23, 20, fixed::kFormPressF1},
  };
  // Each pair of brackets encloses a one-character option: columns 33 and 35 leave 34 for TEST to
  // TEST3, and 73 and 75 leave 74 for TEST4 to TEST7.
  for (int row = 8; row <= 11; ++row) {
    for (int column : {33, 73}) {
      def.texts.push_back({"[", column, row, kBracket});
      def.texts.push_back({"]", column + 2, row, kBracket});
    }
  }
  // Position and width repeat those of the two buttons and of the F1 line, whose 30 characters
  // start at column 23, row 20.
  AddShadow(def.texts, 21, 18, 11);
  AddShadow(def.texts, 43, 18, 12);
  AddShadow(def.texts, 23, 20, 30);

  // The four TIME fields lie over the XX marks of the row 15 text: its first XX is 11 characters
  // in, and 2 + 11 gives column 13. Rewording that text shifts the columns needed here.
  def.fields = {
      TextField("NAME", 40, 16, 2, fixed::kCalloutIdentity, "", "", true),
      TextField("NODENUM", 5, 12, 4, fixed::kCalloutIdentity, "", "", true),
      TextField("MACRO", 2, 30, 4, fixed::kCalloutIdentity, "0", "#"),
      TextField("PASSWORD", 20, 46, 4, fixed::kCalloutIdentity, "", ""),
      OnOff("TEST", 34, 8, true),
      OnOff("TEST1", 34, 9, true),
      OnOff("TEST2", 34, 10, false),
      OnOff("TEST3", 34, 11, true),
      OnOff("TEST4", 74, 8, true),
      OnOff("TEST5", 74, 9, false),
      OnOff("TEST6", 74, 10, false),
      OnOff("TEST7", 74, 11, true),
      TextField("TIME", 2, 13, 15, fixed::kFormInput, "0", "#"),
      TextField("TIME1", 2, 41, 15, fixed::kFormInput, "0", "#"),
      TextField("TIME2", 2, 69, 15, fixed::kFormInput, "0", "#"),
      TextField("TIME3", 2, 74, 15, fixed::kFormInput, "0", "#"),
      ButtonField("SBUTTON", 11, 21, 18, fixed::kFormButton, " F2 = Save ", true),
      ButtonField("QBUTTON", 12, 43, 18, fixed::kFormButton, " ESC = Quit ", false),
  };
  return def;
}

void EditCallout(textui::Display& display) {
  textui::Form form;
  if (!form.Load(CalloutForm()) || !form.Show(display.screen, 1, 1)) return;
  form.Run(display);
  form.Hide();
}

}  // namespace ui
