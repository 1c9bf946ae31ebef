#include "ui/system_form.h"

#include <cstdio>

#include "nodelist/bbs_list.h"
#include "nodelist/list_check.h"
#include "nodelist/list_line.h"
#include "nodelist/pending_review.h"
#include "packet/fan_out.h"
#include "packet/node_record.h"
#include "platform/ascii.h"
#include "platform/files.h"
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

// The node directory; a missing one holds nothing. False, with `error`, when BBSDATA.NET is
// there but cannot be read: a lookup that found nothing in it would pass a listed node as new.
bool ReadNodesForLookup(const std::string& dir, std::vector<packet::NodeRecord>& nodes,
                        std::string& error) {
  nodes.clear();
  if (packet::ReadNodeDirectory(dir, nodes, error)) return true;
  nodes.clear();
  return !platform::NameIsTaken(dir + "BBSDATA.NET");
}

void SayError(platform::OutputPort& status, const std::string& error) {
  status.Printf("\r\n%s\r\n", platform::ErrorLine(error).c_str());
  platform::NoteFailure(status, error);
}

enum class LineOutcome { refused, aborted, written };

// A group number as typed: digits, blanks around them allowed. "1 2" would be read as group 1
// and a sign would wrap, so neither is taken for a number.
bool IsGroupText(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The phone and the group as a node line needs them: the list check would flag any other
// phone, and the group must be a number. Said with the field's name, the form gone, when not.
bool NumbersCanBeSaved(textui::Form& form, platform::OutputPort& status) {
  std::string why;
  const std::string phone = form.GetText("PHONENUM");
  const std::string group = form.GetText("GROUP");
  if (!nodelist::IsNodeLinePhone(phone)) {
    why = platform::Format(
        "The PHONENUM field holds '%s', not a phone number ddd-ddd-dddd; not saved", phone.c_str());
  } else if (!IsGroupText(group)) {
    why = platform::Format("The GROUP field holds '%s', not a group number; not saved",
                           group.substr(0, group.find_last_not_of(' ') + 1).c_str());
  } else {
    return true;
  }
  form.Hide();
  status.Printf("\r\n%s\r\n", platform::ErrorLine(why).c_str());
  return false;
}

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
  // After the node number: a form saved untouched is refused for its node number first.
  if (!NumbersCanBeSaved(form, status)) return LineOutcome::aborted;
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
  // A group line without a number lists group 0, whose pending update is never sent.
  if (group == 0 || !IsGroupListed(dir, group)) {
    form.Hide();
    // A list that could not be read says so, not that the group is not in it.
    const std::string unreadable = nodelist::GroupListReadError(dir);
    if (!unreadable.empty()) {
      SayError(status, unreadable);
    } else {
      status.Printf("\r\n  Invalid group %d\r\n", static_cast<int>(group));
    }
    return LineOutcome::aborted;
  }
  std::string error;
  if (!AppendPendingUpdate(dir, group, line, error)) {
    form.Hide();
    SayError(status, error);
    return LineOutcome::aborted;
  }
  form.Hide();
  if (ports.user.AskYesNo(kConnectQuestion)) ports.user.EditFile("CONNECT.*", 32, 2);
  return LineOutcome::written;
}

// A text read from the node directory or a node list, as a field shows it: control codes as
// blanks, so none of them can reach the node line either.
std::string FieldTextFromFile(std::string_view text) {
  return platform::BlankControls(text);
}

// The first text field holding what no node line may carry: a control code would split the
// line, a '"' would end its name. Empty when every field may be saved.
std::string UnsavableField(textui::Form& form) {
  for (const char* field : {"NAME", "NODENUM", "PHONENUM", "WWIVREG", "MODEM", "GROUP"}) {
    for (char c : form.GetText(field)) {
      if (platform::IsControlCode(c) || c == '"') return field;
    }
  }
  return {};
}

// Whether a registration number has a blank before or between its digits: the node line
// would carry "[1 2]", which no node reads as a number. All blank is no number at all.
bool RegistrationHasGap(std::string_view registration) {
  const std::size_t last = registration.find_last_not_of(' ');
  return last != std::string_view::npos &&
         registration.substr(0, last + 1).find(' ') != std::string_view::npos;
}

// Says which field cannot be saved, the form gone; false when one cannot.
bool FieldsCanBeSaved(textui::Form& form, platform::OutputPort& status) {
  const std::string field = UnsavableField(form);
  std::string why;
  if (!field.empty()) {
    why = "The " + field + " field holds a control character or a '\"'; not saved";
  } else if (RegistrationHasGap(form.GetText("WWIVREG"))) {
    why = "The WWIVREG field has a blank before or between its digits; not saved";
  } else {
    return true;
  }
  form.Hide();
  status.Printf("\r\n%s\r\n", platform::ErrorLine(why).c_str());
  return false;
}

bool LoadSystemForm(textui::Form& form, textui::Display& display, const commands::Context& ports) {
  if (!form.Load(SystemForm())) return false;
  InstallSystemFormHandlers(form, display, ports.settings.net.network_name);
  return true;
}

bool ShowSystemForm(textui::Form& form, textui::Display& display, const commands::Context& ports) {
  return LoadSystemForm(form, display, ports) &&
         form.Show(display.screen, kSystemFormColumn, kSystemFormRow);
}

// Notes for the status window, each on a line of its own; the last one is left without a line
// end, so it stays on the window's bottom line, which the form does not cover.
class StatusNotes {
 public:
  StatusNotes(platform::OutputPort& status, bool at_line_start)
      : status_(status), at_line_start_(at_line_start) {}
  void Add(const std::string& note) {
    status_.Printf("%s  %s", at_line_start_ ? "" : "\r\n", note.c_str());
    at_line_start_ = false;
  }

 private:
  platform::OutputPort& status_;
  bool at_line_start_;
};

// The values Edit System shows, gathered from the node directory, the group's list and the
// group's pending update.
struct ShownSystem {
  std::string name;
  nodelist::Position position = nodelist::Position::normal;
  std::string speed;     // as the source has it: a speed name, or the record's value
  int speed_index = -1;  // into kSpeedTable; -1 when the form has no such speed
  std::string phone;
  bool has_modem = false;
  std::string modem;
  bool has_registration = false;
  std::string registration;
  int group = -1;  // -1: not known
};

int SpeedIndexForName(std::string_view name) {
  for (std::size_t i = 0; i < kSpeedTable.size(); ++i) {
    if (kSpeedTable[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

void TakeLine(ShownSystem& shown, const nodelist::ListLine& line, int group) {
  shown.name = line.name;
  shown.position = line.position;
  shown.speed = line.speed_name;
  shown.speed_index = SpeedIndexForName(line.speed_name);
  shown.phone = line.phone;
  shown.has_modem = !line.modem.empty();
  shown.modem = line.modem;
  shown.has_registration = line.has_registration;
  shown.registration = line.registration;
  shown.group = group;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text.substr(0, 40));
  return quoted.append(1, '"');
}

// The phone's digits in the template's places, for a phone written another way.
std::string PhoneDigits(std::string_view phone) {
  std::string out = "   -   -    ";
  std::size_t at = 0;
  for (char c : phone) {
    if (c < '0' || c > '9') continue;
    if (at == 3 || at == 7) ++at;
    if (at >= out.size()) break;
    out[at++] = c;
  }
  return out;
}

// Fills the loaded form. A value it cannot hold is left at the form's own value (or shown as
// near as it can be) and said in a note.
void FillForm(textui::Form& form, const ShownSystem& from_files, StatusNotes& notes) {
  ShownSystem v = from_files;
  for (std::string* text : {&v.name, &v.speed, &v.phone, &v.modem, &v.registration}) {
    *text = FieldTextFromFile(*text);
  }
  std::string name = v.name;
  if (name.find('"') != std::string::npos) {
    notes.Add("name " + name.substr(0, 40) +
              " holds a double quote, which a node line cannot carry; it is shown without");
    std::erase(name, '"');
  }
  if (name.size() > 40) {
    notes.Add("name " + Quoted(name) +
              "... is longer than the form's 40 places; its start is shown");
    name.resize(40);
  }
  form.SetText("name", name);
  form.SetChoice("pos", static_cast<int>(v.position));
  if (v.speed_index >= 0) {
    form.SetChoice("baud", v.speed_index);
  } else {
    notes.Add("speed " + v.speed + " is not one of the form's speeds; " +
              form.GetChoiceText("baud") + " is shown");
  }
  if (v.has_modem && !form.SetText("modem", v.modem)) {
    notes.Add("modem identifiers " + Quoted(v.modem) + " are not the form's; " +
              TrimTrailingSpacesKeepFirst(form.GetText("modem")) + " is shown");
  }
  if (v.has_registration && !form.SetText("wwivreg", v.registration)) {
    notes.Add("registration " + v.registration.substr(0, 20) +
              " is not one the form can hold (up to 6 digits); " +
              TrimTrailingSpacesKeepFirst(form.GetText("wwivreg")) + " is shown");
  }
  // The template's dashes are put in; a phone written another way keeps its digits.
  if (!form.SetText("phonenum", v.phone)) form.SetText("phonenum", PhoneDigits(v.phone));
  const std::string phone = TrimTrailingSpacesKeepFirst(form.GetText("phonenum"));
  const bool no_phone = v.phone.find_first_not_of(' ') == std::string::npos;
  if (!no_phone && phone != TrimTrailingSpacesKeepFirst(v.phone)) {
    notes.Add("phone " + v.phone.substr(0, 20) + " is not written ddd-ddd-dddd; " + phone +
              " is shown");
  }
  if (v.group >= 0 && !form.SetText("group", std::to_string(v.group))) {
    notes.Add("group " + std::to_string(v.group) + " does not fit the form's 3 places; " +
              TrimTrailingSpacesKeepFirst(form.GetText("group")) + " is shown");
  }
}

// A node line of the node in a pending update: the typed group's first, then any group's.
bool FindPendingSystem(const std::string& dir, std::uint16_t node, int& group) {
  std::string line;
  if (nodelist::FindPendingLine(dir, group, node, line) &&
      nodelist::ParseListLine(line).kind == nodelist::ListLineKind::node)
    return true;
  int other = 0;
  if (nodelist::FindPendingNode(dir, node, other, line) &&
      nodelist::ParseListLine(line).kind == nodelist::ListLineKind::node) {
    group = other;
    return true;
  }
  return false;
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
  for (FormField& f : def.fields) {
    // A quote would end the name on every node, and code 127 (the house sign) is a control
    // code there; letters in the registration read as 0 there.
    if (f.name == "NAME") f.refused = "\"\x7F";
    // The node and group numbers are read up to their first non-digit: nothing else is taken.
    if (f.name == "WWIVREG" || f.name == "NODENUM" || f.name == "GROUP") f.digits_only = true;
    // Each identifier has its own place on the wire.
    if (f.name == "MODEM") f.slots = std::string(kAllModemIdentifiers);
  }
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
  if (!FieldsCanBeSaved(form, status)) return false;
  if (!ports.user.AskYesNo(Centred(
          "Do you want to add this system to " + ports.settings.net.network_name + " (Y/N)?", 18,
          commands::QuestionLook::confirm_change))) {
    form.Hide();
    status.Write("\r\n  Aborted!");
    return false;
  }
  const std::string node_text = form.GetText("nodenum");
  std::vector<packet::NodeRecord> nodes;
  std::string error;
  if (!ReadNodesForLookup(ports.settings.net.network_dir, nodes, error)) {
    form.Hide();
    SayError(status, error);
    return false;
  }
  // A node text that is refused anyway names no node to ask about ("00123" is not @123).
  if (IsValidNodeText(node_text) &&
      packet::FindNode(nodes, LeadingInteger16(node_text)) != nullptr &&
      !ports.user.AskYesNo(Centred("That node already exists, add it anyway (Y/N)?", 18,
                                   commands::QuestionLook::caution))) {
    form.Hide();
    status.Printf("\r\nInvalid Node Number %s\r\n", TrimTrailingSpacesKeepFirst(node_text).c_str());
    return true;
  }
  // Added before but not sent yet: the node directory does not know it, the pending update does.
  int pending_group = LeadingInteger16(form.GetText("group"));
  if (IsValidNodeText(node_text) &&
      FindPendingSystem(ports.settings.net.network_dir, LeadingInteger16(node_text),
                        pending_group) &&
      !ports.user.AskYesNo(
          Centred(nodelist::PendingUpdateWarning(LeadingInteger16(node_text), pending_group) +
                      ", add it anyway (Y/N)?",
                  18, commands::QuestionLook::caution))) {
    form.Hide();
    status.Printf("\r\nInvalid Node Number %s\r\n", TrimTrailingSpacesKeepFirst(node_text).c_str());
    return true;
  }
  return BuildAndWriteLine(form, ports) != LineOutcome::aborted;
}

int EditSystem(textui::Display& display, const commands::Context& ports, std::uint16_t node,
               int group) {
  platform::OutputPort& status = ports.status;
  const settings::NetSettings& net = ports.settings.net;
  const std::string& dir = net.network_dir;
  const unsigned number = node;
  status.Printf("\r\n  Searching for system @%u...", number);
  std::vector<packet::NodeRecord> nodes;
  std::string error;
  if (!ReadNodesForLookup(dir, nodes, error)) {
    SayError(status, error);
    return 0;
  }
  const packet::NodeRecord* record = packet::FindNode(nodes, node);
  if (group < 0 && record != nullptr) group = record->group;

  // The newest line of the node in a pending update: the group's own, else any group's (a
  // system added, or moved, and not sent yet).
  std::string pending_text;
  int pending_group = group;
  bool have_pending = group >= 0 && nodelist::FindPendingLine(dir, group, node, pending_text);
  if (!have_pending && group < 0) {
    have_pending = nodelist::FindPendingNode(dir, node, pending_group, pending_text);
  }
  const nodelist::ListLine pending =
      have_pending ? nodelist::ParseListLine(pending_text) : nodelist::ListLine{};
  const bool pending_node = have_pending && pending.kind == nodelist::ListLineKind::node;
  const bool pending_deletion = have_pending && pending.kind == nodelist::ListLineKind::deletion;
  if (pending_node) group = pending_group;

  ShownSystem shown;
  bool known = true, at_line_start = false;
  std::string line;
  if (record != nullptr) {
    status.Write("Found it!\n");
    status.Printf("  Gathering extra info on @%u...", number);
    const bool have_line = FindNodeLine(dir, record->group, node, line);
    if (have_line) status.Write("Done!\n");
    at_line_start = have_line;
    shown.name = record->name;
    shown.position = PositionFromFlags(record->flags);
    shown.speed = std::to_string(record->speed);
    shown.speed_index = SpeedIndexForValue(record->speed);
    shown.phone = record->phone;
    shown.group = record->group;
    if (have_line) {
      const NodeLineExtras extras = ReadNodeLineExtras(line);
      shown.has_modem = extras.has_modem;
      shown.modem = extras.modem;
      shown.has_registration = extras.has_registration;
      shown.registration = extras.registration;
    }
  } else if (pending_node) {
    status.Printf("Found it in the pending update for group %d!\n", pending_group);
    at_line_start = true;
  } else if (group >= 0 && nodelist::FindWholeNodeLine(dir, group, node, line) &&
             nodelist::ParseListLine(line).kind == nodelist::ListLineKind::node) {
    // Listed in the group's list but not in the node directory.
    status.Printf("Found it in %s!\n", nodelist::BbsListName(group).c_str());
    at_line_start = true;
    TakeLine(shown, nodelist::ParseListLine(line), group);
  } else {
    known = false;
    if (!ports.user.AskYesNo(commands::YesNoQuestion{"System not found, edit it anyway? (y/n)", 20,
                                                     11, commands::QuestionLook::offer}))
      return 0;
  }
  if (pending_node) TakeLine(shown, pending, pending_group);

  textui::Form form;
  if (!LoadSystemForm(form, display, ports)) {
    status.Write("\r\n  Aborted!");
    return 0;
  }
  form.SetText("nodenum", std::to_string(number));
  StatusNotes notes(status, at_line_start);
  if (pending_node && record != nullptr) {
    notes.Add("the form shows @" + std::to_string(number) +
              "'s line in the pending update for group " + std::to_string(pending_group));
  }
  if (pending_deletion) {
    notes.Add("@" + std::to_string(number) + " is deleted by the pending update for group " +
              std::to_string(pending_group));
  }
  if (known) FillForm(form, shown, notes);
  if (!form.Show(display.screen, kSystemFormColumn, kSystemFormRow)) {
    status.Write("\r\n  Aborted!");
    return 0;
  }
  if (!EndedAsSaved(form.Run(display))) {
    form.Hide();
    status.Write("\r\n  Aborted!");
    return 0;
  }
  if (!FieldsCanBeSaved(form, status)) return 0;
  if (!ports.user.AskYesNo(Centred("Are you sure you want to make these changes (Y/N)?", 18,
                                   commands::QuestionLook::confirm_change))) {
    form.Hide();
    status.Write("\r\n  Aborted!");
    return 0;
  }
  return BuildAndWriteLine(form, ports) == LineOutcome::aborted ? 0 : 1;
}

}  // namespace ui
