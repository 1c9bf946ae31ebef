#include "ui/callout_form.h"

#include <string>

#include "ui/form_parts.h"

namespace ui {
namespace {

using textui::FieldKind;
using textui::FormField;
using textui::FormText;

constexpr std::uint8_t kLabel = 0x30, kHeading = 0x31, kBracket = 0x3F;
constexpr char kCheckMark = '\xFB';

// An on/off option: the check mark is on; the field starts on its first choice.
FormField OnOff(std::string name, int column, int row, bool starts_on) {
  const std::string on(1, kCheckMark);
  return ChoiceField(std::move(name), 1, column, row, 0x2E, starts_on ? on + "| " : " |" + on);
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
    for (int column : {33, 73}) {
      def.texts.push_back({"[", column, row, kBracket});
      def.texts.push_back({"]", column + 2, row, kBracket});
    }
  }
  AddShadow(def.texts, 21, 18, 11);
  AddShadow(def.texts, 43, 18, 12);
  AddShadow(def.texts, 23, 20, 30);

  def.fields = {
      TextField("NAME", 40, 16, 2, 0x5F, "", "", true),
      TextField("NODENUM", 5, 12, 4, 0x5F, "", "", true),
      TextField("MACRO", 2, 30, 4, 0x5F, "0", "#"),
      TextField("PASSWORD", 20, 46, 4, 0x5F, "", ""),
      OnOff("TEST", 34, 8, true),
      OnOff("TEST1", 34, 9, true),
      OnOff("TEST2", 34, 10, false),
      OnOff("TEST3", 34, 11, true),
      OnOff("TEST4", 74, 8, true),
      OnOff("TEST5", 74, 9, false),
      OnOff("TEST6", 74, 10, false),
      OnOff("TEST7", 74, 11, true),
      TextField("TIME", 2, 13, 15, 0x1F, "0", "#"),
      TextField("TIME1", 2, 41, 15, 0x1F, "0", "#"),
      TextField("TIME2", 2, 69, 15, 0x1F, "0", "#"),
      TextField("TIME3", 2, 74, 15, 0x1F, "0", "#"),
      ButtonField("SBUTTON", 11, 21, 18, 0x4F, " F2 = Save ", true),
      ButtonField("QBUTTON", 12, 43, 18, 0x4F, " ESC = Quit ", false),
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
