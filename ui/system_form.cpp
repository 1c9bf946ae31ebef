#include "ui/system_form.h"

#include <cstdio>

#include "nodelist/bbs_list.h"
#include "packet/fan_out.h"
#include "packet/node_record.h"
#include "platform/format.h"
#include "platform/send_log.h"
#include "textui/boxes.h"
#include "textui/keys.h"
#include "ui/fixed_colours.h"
#include "ui/form_parts.h"

namespace ui {
namespace {

using nodelist::AppendPendingUpdate;
using nodelist::BbsListEntry;
using nodelist::FindNodeLine;
using nodelist::IsGroupListed;
using nodelist::IsNodeListed;
using nodelist::kAllModemIdentifiers;
using nodelist::kSpeedTable;
using nodelist::LeadingInteger16;
using nodelist::NodeLineExtras;
using nodelist::NodeLineFields;
using nodelist::PositionFromChoice;
using nodelist::PositionFromFlags;
using nodelist::ReadNodeLineExtras;
using nodelist::SpeedEntry;
using nodelist::SpeedIndexForValue;
using nodelist::TrimTrailingSpacesKeepFirst;

using textui::FieldKind;
using textui::FormField;
using textui::FormText;

constexpr std::uint8_t kLabel = fixed::kFormLabel, kHint = fixed::kFormHint,
                       kSpace = fixed::kFormSpaceHint, kPressF1 = fixed::kFormPressF1;
constexpr std::uint8_t kInput = fixed::kFormInput, kButton = fixed::kFormButton;

std::string SpeedChoices() {
  std::string all;
  for (const SpeedEntry& s : kSpeedTable) {
    if (!all.empty()) all += '|';
    all += s.name;
  }
  return all;
}

std::string WithNetworkName(std::string_view line, const std::string& network_name) {
  std::string out(line);
  std::size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, network_name);
  return out;
}

commands::YesNoQuestion Centred(std::string text, int row, commands::QuestionLook look) {
  int column = commands::CentredColumn(text);
  return commands::YesNoQuestion{std::move(text), column, row, look};
}

const commands::YesNoQuestion kConnectQuestion{"Do you want to edit the connect files now? (y/n)",
                                               15, 11, commands::QuestionLook::offer};

enum class LineOutcome { refused, aborted, written };

// Turns the saved form into the node line and appends it to the group's pending update.
LineOutcome BuildAndWriteLine(textui::Form& form, const commands::Context& ports) {
  platform::OutputPort& status = ports.status;
  const std::string node_text = form.GetText("nodenum");
  const std::string shown_node = std::string("@").append(node_text, 0, 5);
  if (!IsValidNodeText(node_text)) {
    form.Hide();
    status.Printf("\r\nInvalid Node Number %s\r\n", shown_node.c_str());
    return LineOutcome::refused;
  }
  NodeLineFields fields;
  fields.node_text = node_text;
  fields.position = PositionFromChoice(form.GetChoiceText("pos"));
  fields.phone = form.GetText("phonenum");
  fields.speed_name = form.GetChoiceText("baud");
  fields.modem = form.GetText("modem");
  fields.registration = form.GetText("wwivreg");
  fields.name = form.GetText("name");
  const std::string line = BbsListEntry(fields);

  const std::uint16_t group = LeadingInteger16(form.GetText("group"));
  const std::string& dir = ports.settings.net.network_dir;
  if (!IsGroupListed(dir, group)) {
    form.Hide();
    status.Printf("\r\n  Invalid group %d\r\n", static_cast<int>(group));
    return LineOutcome::aborted;
  }
  std::string error;
  if (!AppendPendingUpdate(dir, group, line, error)) {
    form.Hide();
    status.Printf("\r\n%s\r\n", platform::ErrorLine(error).c_str());
    platform::NoteFailure(status, error);
    return LineOutcome::aborted;
  }
  form.Hide();
  if (ports.user.AskYesNo(kConnectQuestion)) ports.user.EditFile("CONNECT.*", 32, 2);
  return LineOutcome::written;
}

bool ShowSystemForm(textui::Form& form, textui::Display& display, const commands::Context& ports) {
  if (!form.Load(SystemForm())) return false;
  InstallSystemFormHandlers(form, display, ports.settings.net.network_name);
  return form.Show(display.screen, kSystemFormColumn, kSystemFormRow);
}

}  // namespace

textui::FormDef SystemForm() {
  textui::FormDef def;
  def.title = "Add/Edit A System -- Please Input The Following";
  def.width = 58;
  def.height = 19;
  def.frame = textui::FrameStyle::double_line;
  def.attr = fixed::kFormBackground;
  def.title_attr = fixed::kSystemFormTitle;
  def.cursor_attr = fixed::kFormCursor;
  def.texts = {
      {"System Name:", 2, 2, kLabel},
      {"Node #:  @", 2, 4, kLabel},
      {"[1-65535]", 19, 4, kHint},
      {"Maximum Baud Rate:", 2, 6, kLabel},
      {"300-115200", 30, 6, kHint},
      {"Space To Change", 42, 6, kSpace},
      {"Position:", 2, 8, kLabel},
      {"[  /AC/GC/NC]", 17, 8, kHint},
      {"Space To Change", 32, 8, kSpace},
      {"Phone #:", 2, 10, kLabel},
      {"WWIV/NETxx Reg. #:", 27, 10, kLabel},
      {"Modem Identifiers:", 2, 12, kLabel},
      {"Group:", 37, 12, kLabel},
      {"Press F1 For Help On Any Field", 14, 16, kPressF1},
  };
  AddShadow(def.texts, 12, 14, 11);
  AddShadow(def.texts, 34, 14, 12);
  AddShadow(def.texts, 14, 16, 30);
  def.fields = {
      TextField("NAME", 40, 16, 2, kInput, ""),
      TextField("NODENUM", 5, 12, 4, kInput, "0", "#"),
      ChoiceField("BAUD", 6, 22, 6, kInput, SpeedChoices()),
      ChoiceField("POS", 2, 13, 8, kInput, "  |AC|GC|NC"),
      TextField("PHONENUM", 12, 12, 10, kInput, "", "###-###-####"),
      TextField("WWIVREG", 6, 47, 10, kInput, "999999"),
      TextField("MODEM", 12, 22, 12, kInput, std::string(kAllModemIdentifiers)),
      TextField("GROUP", 3, 45, 12, kInput, "1", "#"),
      ButtonField("SBUTTON", 11, 12, 14, kButton, " F2 = Save ", true),
      ButtonField("QBUTTON", 12, 34, 14, kButton, " ESC = Quit ", false),
  };
  return def;
}

textui::FormAction SystemFormFunctionKey(textui::Display& display, int n) {
  if (n == 2) return textui::FormAction::End(kFormSaved);
  display.Beep();
  return textui::FormAction::Continue();
}

textui::FormAction SystemFormButton(const std::string& field_name) {
  if (textui::SameFieldName(field_name, "sbutton")) return textui::FormAction::End(kFormSaved);
  if (textui::SameFieldName(field_name, "qbutton")) return textui::FormAction::End(kFormQuit);
  return textui::FormAction::Continue();
}

std::vector<std::string> SystemFormHelpLines(std::string_view field_name,
                                             const std::string& network_name) {
  static const struct {
    const char* field;
    std::vector<std::string_view> lines;
  } kHelp[] = {
      {"NAME", {"This field is used to input the name of the", "BBS which you are adding to %s"}},
      {"NODENUM",
       {"This field is used to assign a node number to",
        "the system that you are currently adding to", "%s, valid node numbers are 1-65535."}},
      {"BAUD",
       {"This field is used to \"toggle\" between different",
        "modem speeds (from 300 to 115200 baud/bps)",
        "Use the SPACE bar to switch between the values."}},
      {"POS",
       {"This field is used to tell the network software", "what position this system has in %s.",
        "Use the SPACE bar to toggle between AC(Area",
        "Coordinator), GC(Group Coordinator), NC(Network",
        "Coordinator), and \"  \"(normal system)."}},
      {"PHONENUM",
       {"This field is used to simply input the node's",
        "phone number(NOTE:  You do NOT have to type the",
        "dashes(-), as Korvex does it automatically."}},
      {"WWIVREG",
       {"This field is used to input the system's WWIV",
        "or the network software registration number.",
        "Leave as is or change it to any non-important",
        "number if the system isn't registered(ie. 00000)"}},
      {"MODEM",
       {"This field is used to let the netxx software", "know what capabilities a system has.",
        "Here is a list of what each means:", " < = USR HST       > = Hayes V-series",
        " | = Telebit PEP   ! = v.32 protocol", " $ = v.32bis       / = Compucom 9600",
        " ? = Fax modem     + = Network Server", " = = PCPursuit     \\ = FidoNet front-end",
        " _ = DeadEnd node", "Simply \"space out\" any unwanted identifiers."}},
      {"GROUP",
       {"This field simply tells Korvex the group that",
        "this system is located in(valid groups are 1-256)"}},
  };
  std::vector<std::string> lines;
  for (const auto& h : kHelp) {
    if (!textui::SameFieldName(field_name, h.field)) continue;
    for (std::string_view line : h.lines) lines.push_back(WithNetworkName(line, network_name));
  }
  lines.emplace_back();
  lines.emplace_back("  Press ENTER or ESCAPE to continue");
  return lines;
}

void SystemFormHelp(textui::Display& display, const std::string& network_name,
                    const std::string& field_name) {
  textui::InfoBox(display, "Add System Help", SystemFormHelpLines(field_name, network_name), 13, 5,
                  textui::FrameStyle::single_line, fixed::kSystemFormHelpBox.title,
                  fixed::kSystemFormHelpBox.frame, fixed::kSystemFormHelpBox.text);
}

void InstallSystemFormHandlers(textui::Form& form, textui::Display& display,
                               const std::string& network_name) {
  form.SetFunctionKeyHandler([&display](int n) { return SystemFormFunctionKey(display, n); });
  form.SetButtonHandler([](const std::string& name) { return SystemFormButton(name); });
  form.SetHelpHandler([&display, network_name](const std::string& field) {
    SystemFormHelp(display, network_name, field);
  });
}

bool EndedAsSaved(const textui::FormResult& result) {
  if (result.how == textui::FormEnd::page_up) return true;
  return result.how == textui::FormEnd::handler && result.code == kFormSaved;
}

bool IsValidNodeText(std::string_view node_text) {
  while (!node_text.empty() && node_text.back() == ' ') node_text.remove_suffix(1);
  if (node_text.empty() || node_text.size() > 5 || node_text[0] < '1' || node_text[0] > '9')
    return false;
  unsigned value = 0;
  for (char c : node_text) {
    if (c < '0' || c > '9') return false;
    value = value * 10u + static_cast<unsigned>(c - '0');
  }
  return value <= 65535u;
}

bool AddSystem(textui::Display& display, const commands::Context& ports) {
  platform::OutputPort& status = ports.status;
  textui::Form form;
  if (!ShowSystemForm(form, display, ports) || !EndedAsSaved(form.Run(display))) {
    form.Hide();
    status.Write("\r\n  Aborted!");
    return false;
  }
  if (!ports.user.AskYesNo(Centred(
          "Do you want to add this system to " + ports.settings.net.network_name + " (Y/N)?", 18,
          commands::QuestionLook::confirm_change))) {
    form.Hide();
    status.Write("\r\n  Aborted!");
    return false;
  }
  const std::string node_text = form.GetText("nodenum");
  if (IsNodeListed(ports.settings.net.network_dir, LeadingInteger16(node_text)) &&
      !ports.user.AskYesNo(Centred("That node already exists, add it anyway (Y/N)?", 18,
                                   commands::QuestionLook::caution))) {
    form.Hide();
    status.Printf("\r\nInvalid Node Number %s\r\n", TrimTrailingSpacesKeepFirst(node_text).c_str());
    return true;
  }
  return BuildAndWriteLine(form, ports) != LineOutcome::aborted;
}

int EditSystem(textui::Display& display, const commands::Context& ports, std::uint16_t node) {
  platform::OutputPort& status = ports.status;
  const settings::NetSettings& net = ports.settings.net;
  const unsigned number = node;
  status.Printf("\r\n  Searching for system @%u...", number);
  std::vector<packet::NodeRecord> nodes;
  std::string error;
  const packet::NodeRecord* record = nullptr;
  if (packet::ReadNodeDirectory(net.network_dir, nodes, error)) {
    record = packet::FindNode(nodes, node);
  }
  std::string line;
  bool have_line = false;
  if (record == nullptr) {
    if (!ports.user.AskYesNo(commands::YesNoQuestion{"System not found, edit it anyway? (y/n)", 20,
                                                     11, commands::QuestionLook::offer}))
      return 0;
  } else {
    status.Write("Found it!\n");
    status.Printf("  Gathering extra info on @%u...", number);
    have_line = FindNodeLine(net.network_dir, record->group, node, line);
    if (have_line) status.Write("Done!\n");
  }

  textui::Form form;
  if (!ShowSystemForm(form, display, ports)) {
    status.Write("\r\n  Aborted!");
    return 0;
  }
  form.SetText("nodenum", std::to_string(number));
  if (record != nullptr) {
    form.SetText("name", record->name);
    form.SetChoice("pos", static_cast<int>(PositionFromFlags(record->flags)));
    if (int speed = SpeedIndexForValue(record->speed); speed >= 0) form.SetChoice("baud", speed);
    if (have_line) {
      NodeLineExtras extras = ReadNodeLineExtras(line);
      form.SetText("modem", extras.modem);
      form.SetText("wwivreg", extras.registration);
    }
    form.SetText("phonenum", record->phone);
    form.SetText("group", std::to_string(record->group));
  }
  if (!EndedAsSaved(form.Run(display))) {
    form.Hide();
    status.Write("\r\n  Aborted!");
    return 0;
  }
  if (!ports.user.AskYesNo(Centred("Are you sure you want to make these changes (Y/N)?", 18,
                                   commands::QuestionLook::confirm_change))) {
    form.Hide();
    status.Write("\r\n  Aborted!");
    return 0;
  }
  return BuildAndWriteLine(form, ports) == LineOutcome::aborted ? 0 : 1;
}

}  // namespace ui
