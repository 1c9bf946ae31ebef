/*
 * Runs the menu bar in a loop until the user quits, a setup dialog ends the program or the screen
 * cannot be set up. A choice goes by title to a handler and by item to a command; the handler
 * prompts, checks the entry and hands the work to the send, mail and node list functions or to
 * another screen. Update Options and Options are second-level menus with loops of their own inside
 * a handler. The handlers share one status port, whose running failure count is compared after a
 * command so that new failures are announced. RunMainMenu keeps the lock wait port installed for
 * as long as the menu runs.
 */
#include "ui/main_menu.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "commands/context.h"
#include "commands/file_sends.h"
#include "commands/mail.h"
#include "commands/mail_entries.h"
#include "commands/pings_ssm.h"
#include "commands/spool_repair.h"
#include "nodelist/bbs_list.h"
#include "nodelist/gc_updates.h"
#include "packet/update_encryption.h"
#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/file_search.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/leading_number.h"
#include "platform/process.h"
#include "platform/send_log.h"
#include "platform/text_file.h"
#include "textui/boxes.h"
#include "textui/menu.h"
#include "textui/menu_bar.h"
#include "ui/callout_form.h"
#include "ui/colours.h"
#include "ui/edit_which.h"
#include "ui/entry_case.h"
#include "ui/find_system_screen.h"
#include "ui/fixed_colours.h"
#include "ui/help.h"
#include "ui/main_menu_defs.h"
#include "ui/message_viewer.h"
#include "ui/pending_review_screen.h"
#include "ui/report_box.h"
#include "ui/system_form.h"
#include "ui/user_port.h"

namespace ui {
namespace {

namespace text = menu_text;

using platform::Format;

// Entry lengths of the items.
constexpr int kGroupPositions = 3;
// Five positions allow entries up to 99999, more than 16 bits hold, so a node entry has to pass
// TypedNode before it is used.
constexpr int kNodePositions = 5;
constexpr int kSsmPositions = 60;
constexpr int kFileNamePositions = 12;
// The prompt already shows "DE", so ten more positions make up the twelve of a full file name, as
// in kFileNamePositions.
constexpr int kDeNamePositions = 10;
constexpr int kUserPositions = 30;
constexpr int kSubTypePositions = 30;
constexpr int kTitlePositions = 65;

// Maps the bar's pull-downs to their help. Setup shares the default with every other title; the
// bar's own help and that of Update Options are not chosen here but named where those menus are
// defined.
HelpSection SectionOf(int title) {
  switch (title) {
    case kEntireNet:
      return HelpSection::entire_net;
    case kGroupSpecific:
      return HelpSection::group_specific;
    case kMiscellaneous:
      return HelpSection::miscellaneous;
    default:
      return HelpSection::setup;
  }
}

class MainMenu {
 public:
  MainMenu(Screens& screens, settings::SettingsInForce& s)
      : screens_(screens),
        s_(s),
        user_(screens),
        report_(screens),
        context_{screens.status(), user_, s, &report_} {}

  SetupEnd Run();

 private:
  platform::OutputPort& status() { return screens_.status(); }
  textui::Display& display() { return screens_.display(); }
  const std::string& dir() const { return s_.net.network_dir; }

  // Prompt, entry and, for upper case, a-z turned into A-Z.
  std::string Ask(const std::string& prompt, int positions,
                  EntryCase letter_case = EntryCase::as_typed) {
    // The handlers below follow each Ask with one EndEntry on every path, refusals and empty
    // entries included. Where two or more entries are asked in a row, EndEntry comes before the
    // next prompt. Keep that pairing when adding an early break.
    return screens_.Ask(prompt, positions, letter_case);
  }
  bool Present(const std::string& name) { return packet::NetFileExists(status(), dir(), name); }
  bool GroupListed(std::uint16_t g) const { return nodelist::IsGroupListed(dir(), g); }
  bool TypedNumber(const std::string& entry, const char* what, std::uint16_t& number);
  bool TypedNode(const std::string& entry, std::uint16_t& node) {
    return TypedNumber(entry, "node number", node);
  }
  bool WithoutControlCodes(const std::string& entry, const char* what);
  void ClearWindows();
  void KeepInputColour();
  // After a command: when it had failures, the status window's last line says so and points
  // to the message viewer.
  void EndCommand();

  void EntireNet(int item);
  void GroupSpecific(int item);
  void Miscellaneous(int item);
  void Setup(int item);
  int RunSecondLevel(textui::Menu& menu);
  void UpdateOptions();
  void UpdateOptionsItem(int item);
  void Options();
  void OptionsItem(int item);

  void SendAllGroupLists(bool bbslist, bool connect, bool net_files);
  void SpecificList(const char* prompt, const char* base);
  void GroupNodeLists(bool bbslist, bool connect);
  void NodeLoop(const char* prompt, const char* again, bool delete_node);
  void FindSystem();
  void SubListOptions();

  Screens& screens_;
  settings::SettingsInForce& s_;
  // Members are initialised in the order declared here. context_ is built from user_ and the
  // address of report_, so it has to stay below both.
  ScreenUserPort user_;
  ScreenReportPort report_;
  commands::Context context_;
  // Set by the first node prompt in NodeLoop and not cleared again while this menu lives.
  bool node_entry_colour_ = false;
  // The status port's failure count at the last EndCommand; what has been added since belongs to
  // the current command.
  int failures_said_ = 0;
  // The result of the latest setup dialog. Run looks at it after each choice, and a default one
  // lets the loop go on.
  SetupEnd end_;
};

// The leading number of a node or user entry. Their places hold numbers past 65535 (and a
// sign): wrapped to 16 bits, "65543" would be @7 and "-1" @65535, another than the one typed.
bool MainMenu::TypedNumber(const std::string& entry, const char* what, std::uint16_t& number) {
  return commands::TypedNumber16(status(), entry, what, number);
}

// The line entry takes code 127, the house sign of the PC screen, as it takes any glyph; to
// whoever reads a file name, a system message, a message's title, a user name or a sub-type it
// is DEL, a control code. Such an entry is refused, not passed on.
bool MainMenu::WithoutControlCodes(const std::string& entry, const char* what) {
  // Stops at the first control code, so an entry gets one message however many it holds. An empty
  // entry passes, which is why the callers that must not go on with one test for it themselves.
  for (const char c : entry) {
    if (!platform::IsControlCode(c)) continue;
    // Through unsigned char the code prints as 0 to 255 even where char is signed.
    const auto b = static_cast<unsigned char>(c);
    const std::string why = platform::Format("Invalid %s %s (code %u is a control code)", what,
                                             platform::CaretControls(entry).c_str(), unsigned{b});
    status().Printf("\r\n  %s!  Aborting!", why.c_str());
    // The same reason is written to the window for the user and noted as a failure, so EndCommand
    // counts the refusal.
    platform::NoteFailure(status(), why);
    return false;
  }
  return true;
}

void MainMenu::KeepInputColour() {
  // Does nothing until NodeLoop has asked for a node once. From then on the input window is to
  // keep this attribute, so it is set again after steps that clear or reopen the windows.
  if (node_entry_colour_) screens_.input_window().set_text_attr(fixed::kAfterNodeEntry);
}

void MainMenu::EndCommand() {
  // Stands before the early return below, so lock waits are resumed after a command without
  // failures too.
  platform::ResumeLockWaits();
  const int failures = status().failures();
  if (failures == failures_said_) return;
  // The port counts over the whole run. With 3 already announced and a count of 5 now, this
  // command is told as "2 failures".
  const int n = failures - failures_said_;
  // Brought up to date before the window is tested: failures met while the status window is closed
  // are not added to a later command's number. It also keeps Run silent about failures that a
  // second-level menu has already announced through its own EndCommand.
  failures_said_ = failures;
  if (!screens_.status_window().is_open()) return;
  // A column past 1 means the last message left its line unfinished, so the notice first moves to
  // a new line.
  const char* line_end = screens_.status_window().text_column() > 1 ? "\n" : "";
  status().Printf("%s  %d %s - F3=Messages shows every message\n", line_end, n,
                  n == 1 ? "failure" : "failures");
}

void MainMenu::ClearWindows() {
  // The attribute is put back first, so it is already in force when the windows are cleared.
  KeepInputColour();
  screens_.ClearMainWindows();
}

// Returns a default SetupEnd after a normal quit, a setup dialog's result when that ends the
// program, or kColourFileExitStatus with a message when the screen could not be set up.
SetupEnd MainMenu::Run() {
  textui::MenuBar bar;
  std::vector<textui::MenuDef> pull_downs;
  for (int t = kEntireNet; t <= kSetup; ++t) {
    textui::MenuDef def = PullDownDef(t);
    const HelpSection section = SectionOf(t);
    // `section` is captured by value because it changes with each round of the loop. `this` is
    // enough for the rest: the definitions are local to Run and do not outlive the menu object.
    def.help = [this, section](int item) { ShowHelp(display(), section, item); };
    pull_downs.push_back(std::move(def));
  }
  screens_.DrawBackdrop();
  screens_.OpenMainWindows();
  // Tested once the backdrop and windows have been tried and before the bar's colours are read, so
  // no menu is built on a screen that failed.
  if (screens_.failed()) {
    return SetupEnd{true, kColourFileExitStatus, screens_.failure_message()};
  }

  const textui::MenuBarColours c = screens_.ReadMenuBarColours();
  textui::MenuBarDef bar_def = MainBarDef({});
  bar_def.colours = c;
  bar_def.help = [this](int title) { ShowHelp(display(), HelpSection::menu_bar, title); };
  bar_def.hooked_keys = {textui::key::F(3)};
  // F3 is the only hooked key, so the hook has no need to look at which key it was given.
  bar_def.key_hook = [this](int) { ShowMessageHistory(screens_); };
  bar.Define(bar_def);
  for (int t = kEntireNet; t <= kSetup; ++t) {
    // The first loop pushed the definitions in title order, so title t is found at t - 1. This
    // relies on kEntireNet being 1 and on the titles up to kSetup following without a gap.
    bar.SetPullDown(t, pull_downs[static_cast<std::size_t>(t - 1)]);
  }

  // Looks for updates before the first menu appears, and sets up the label if there are some.
  // EndCommand follows as after a chosen command, so a failure in this first scan is announced
  // too.
  if (nodelist::ValidateGcUpdates(context_)) {
    screens_.ShowStatusLabel(text::kGcLabel, 14, 2);
  }
  EndCommand();

  for (;;) {
    screens_.SayColourFileLost();
    const textui::MenuBarChoice choice = bar.Run(display());
    ClearWindows();
    // Title 0, a bar left without a choice, ends the loop just as Quit does.
    if (choice.title == 0 || choice.title == kQuit) break;
    switch (choice.title) {
      case kEntireNet:
        EntireNet(choice.item);
        break;
      case kGroupSpecific:
        GroupSpecific(choice.item);
        break;
      case kMiscellaneous:
        Miscellaneous(choice.item);
        break;
      case kSetup:
        Setup(choice.item);
        break;
      default:
        break;
    }
    // Leaves at once: the offer and EndCommand below, the pending updates and the closing of bar
    // and windows after the loop are all passed over.
    if (end_.end_program) return end_;
    // A send that met a torn spool said so; cutting the torn end off is offered once after it.
    commands::OfferTornTailCut(context_);
    EndCommand();
    KeepInputColour();
  }

  // Quitting still sends what is pending. The loop's last offer came before this transmission, so
  // the torn end is offered again after it, while the windows are still open for the question.
  nodelist::TransmitPendingUpdates(context_, true);
  commands::OfferTornTailCut(context_);
  bar.Close();
  screens_.CloseMainWindows();
  return {};
}

// --- Entire Net ----------------------------------------------------------------------------

void MainMenu::SendAllGroupLists(bool bbslist, bool connect, bool net_files) {
  // The lists go out in a fixed order: the .0 files, then one list for each group, then the .NET
  // files. With both flags set, a group's BBSLIST goes before its CONNECT.
  if (bbslist && Present("BBSLIST.0")) commands::SendFileToNet(status(), s_, "BBSLIST.0");
  if (connect && Present("CONNECT.0")) commands::SendFileToNet(status(), s_, "CONNECT.0");
  std::vector<std::uint16_t> groups;
  // A group list that cannot be read drops only the lists of the groups; the .NET files below are
  // still sent if asked for.
  if (nodelist::ReadGroupList(dir(), groups)) {
    for (std::uint16_t g : groups) {
      // Group 0's lists went first; a line without a group number must not send them again.
      if (g == 0) continue;
      if (bbslist) commands::SendBbsListToNet(status(), s_, g);
      if (connect) commands::SendConnectToNet(status(), s_, g);
    }
  }
  if (net_files) {
    if (bbslist && Present("BBSLIST.NET")) commands::SendFileToNet(status(), s_, "BBSLIST.NET");
    if (connect && Present("CONNECT.NET")) commands::SendFileToNet(status(), s_, "CONNECT.NET");
  }
}

void MainMenu::SpecificList(const char* prompt, const char* base) {
  const std::string entry = Ask(prompt, kGroupPositions, EntryCase::upper);
  const std::string prefix = std::string(base) + ".";
  const std::uint16_t g = platform::LeadingInteger16(entry);
  // "NET" is tested ahead of the number because it has none, and the comparison needs capitals,
  // which is why Ask was told to turn the entry into upper case.
  if (entry == "NET") {
    // No presence check: a missing file fails in the encryption and nothing is sent.
    commands::SendFileToNet(status(), s_, prefix + "NET");
  } else if (entry.empty()) {
    status().Write(text::kAbortedLine);
  } else if (g != 0) {
    if (!GroupListed(g)) {
      status().Write(text::kInvalidGroupLong);
    } else if (prefix == "BBSLIST.") {
      // `prefix` carries the added point, so the test is against "BBSLIST." and not "BBSLIST". Any
      // other base is sent as a CONNECT list.
      commands::SendBbsListToNet(status(), s_, g);
    } else {
      commands::SendConnectToNet(status(), s_, g);
    }
  } else if (entry[0] == '0') {
    // g is 0 here, for a typed 0 as for an entry with no number in front. The first character
    // tells them apart: "0" sends the .0 file, "ABC" is turned down below. Group 0 is thus sent
    // without having to be in the group list.
    commands::SendFileToNet(status(), s_, prefix + "0");
  } else {
    status().Write(text::kInvalidFile);
  }
  screens_.EndEntry();
}

void MainMenu::EntireNet(int item) {
  using namespace entire_net;
  switch (item) {
    case kBbsListAll:
      SendAllGroupLists(true, false, true);
      break;
    case kConnectAll:
      SendAllGroupLists(false, true, true);
      break;
    case kCompleteNet:
      // The last flag is false: the complete net update sends the .0 files and the lists of the
      // groups but leaves out the .NET files that the two single items include.
      SendAllGroupLists(true, true, false);
      break;
    case kEditOptions:
      RunEditWhich(screens_, kEditWhichFromEntireNet.column, kEditWhichFromEntireNet.row);
      break;
    case kMailAllSysops:
      commands::MailAllSysops(status(), user_, s_, 0);
      break;
    case kDeFile: {
      std::string name = "DE" + Ask("Please Enter Which DE file to send(Full name only!)\n:  DE",
                                    kDeNamePositions);
      // Done after "DE" is put in front, so the whole name is in capitals before it is checked and
      // looked for: "1.exe" becomes "DE1.EXE".
      UpperCaseEntry(name);
      if (WithoutControlCodes(name, "file name") && Present(name)) {
        commands::SendFileToNet(status(), s_, name);
      }
      screens_.EndEntry();
      break;
    }
    case kNetworkSsm: {
      const std::string ssm = Ask("Enter the Network SSM you wish to send\nSSM:  ", kSsmPositions);
      if (ssm.empty()) {
        status().Write(text::kAbortedLine);
      } else if (WithoutControlCodes(ssm, "SSM")) {
        commands::SendSsm(status(), s_, commands::NetworkSsmText(ssm), 0, s_.net.node_number);
      }
      screens_.EndEntry();
      break;
    }
    case kSpecificBbsList:
      SpecificList("Please enter which BBSLIST to send(NET, 0, 1, 2, etc...)\n:  BBSLIST.",
                   "BBSLIST");
      break;
    case kSpecificConnect:
      SpecificList("Please enter which CONNECT to send(NET, 0, 1, 2, etc...)\n:  CONNECT.",
                   "CONNECT");
      break;
    case kMoreUpdateOptions:
      UpdateOptions();
      break;
    default:
      break;
  }
}

// --- Group Specific ------------------------------------------------------------------------

void MainMenu::GroupNodeLists(bool bbslist, bool connect) {
  const std::string entry = Ask("Please Enter Which Group To Update\n:  ", kGroupPositions);
  const std::uint16_t g = platform::LeadingInteger16(entry);
  // Tested before the group list is consulted, so Escape or an empty entry reads as an abort and
  // not as an invalid group.
  if (entry.empty()) {
    status().Write(text::kAborted);
  } else if (GroupListed(g)) {
    if (bbslist) commands::SendGroupBbsList(status(), s_, g);
    if (connect) commands::SendGroupConnect(status(), s_, g);
  } else {
    status().Write(text::kInvalidGroupShort);
  }
  screens_.EndEntry();
}

void MainMenu::GroupSpecific(int item) {
  using namespace group_specific;
  switch (item) {
    case kGroupBbsList:
      GroupNodeLists(true, false);
      break;
    case kGroupConnect:
      GroupNodeLists(false, true);
      break;
    case kCompleteGroup:
      GroupNodeLists(true, true);
      break;
    case kEditOptions:
      RunEditWhich(screens_, kEditWhichFromGroupSpecific.column, kEditWhichFromGroupSpecific.row);
      break;
    case kMailGroupSysops: {
      const std::string entry = Ask("Please Enter Which Group To Mail\n:  ", kGroupPositions);
      const std::uint16_t g = platform::LeadingInteger16(entry);
      if (entry.empty()) {
        status().Write(text::kAborted);
      } else if (!GroupListed(g)) {
        status().Write(text::kInvalidGroupLong);
      } else if (g < 1 || g > 5) {
        // Reached by a listed group outside 1 to 5. Group 0 has to stop here in particular: 0 is
        // what the Entire Net item passes to MailAllSysops, so letting it through would make the
        // same call as mailing the whole net.
        status().Printf(text::kNoGroupMailMethod, static_cast<int>(g));
      } else {
        commands::MailAllSysops(status(), user_, s_, g);
      }
      screens_.EndEntry();
      break;
    }
    case kGroupDeFile: {
      const std::string entry =
          Ask("Please enter which group's DE file to update\n:  ", kGroupPositions);
      const std::uint16_t g = platform::LeadingInteger16(entry);
      if (GroupListed(g)) {
        // The number in the name is the group's plus GcUpdateOffset, while the send and the notice
        // below take the plain group number.
        const std::string name = Format("DE%d.EXE", g + nodelist::GcUpdateOffset);
        // The notice goes where the file went: to the group, even when that is group 0.
        if (Present(name) && commands::SendFileToGroup(status(), s_, name, g)) {
          commands::AnnounceNewFileToGroup(status(), s_, name, g);
        }
      } else {
        status().Printf(text::kInvalidGroupNumbered, static_cast<int>(g));
      }
      screens_.EndEntry();
      break;
    }
    case kGroupSsm: {
      const std::string ssm = Ask("Enter the Group SSM you wish to send\nSSM:  ", kSsmPositions);
      if (ssm.empty()) status().Write(text::kAborted);
      if (ssm.empty() || !WithoutControlCodes(ssm, "SSM")) {
        screens_.EndEntry();
        break;
      }
      // Closes the SSM entry before the group is asked for. The text has passed its checks by now,
      // so only the group can still stop the send.
      screens_.EndEntry();
      const std::string entry =
          Ask("Enter which Group you wish to send the SSM to\n:  ", kSsmPositions);
      const std::uint16_t g = platform::LeadingInteger16(entry);
      if (entry.empty()) {
        status().Write(text::kAborted);
      } else if (GroupListed(g)) {
        // To the group even when it is group 0: a listed group 0 must not mean every node.
        commands::SendSsmToGroup(status(), s_, commands::GroupSsmText(ssm), g, s_.net.node_number);
      } else {
        status().Write(text::kInvalidGroupLong);
      }
      screens_.EndEntry();
      break;
    }
    default:
      break;
  }
}

// --- Miscellaneous/Other -------------------------------------------------------------------

void MainMenu::SubListOptions() {
  // Without the module, the built-in Options menu takes its place, and it is reached from nowhere
  // else.
  if (!platform::OrdinaryFileExists(text::kSubListModule)) {
    Options();
    return;
  }
  status().Write(text::kLoadingSubList);
  if (!platform::OrdinaryFileExists(text::kSubListModule)) {
    status().Write(text::kSubListGone);
  } else {
    // The module lies in the current directory, which the shell does not search; it is named
    // by its path as stored on disk.
    const platform::HostPath path = platform::ResolveDosPath(text::kSubListModule);
    std::string program = path.ok ? path.path : text::kSubListModule;
    if (program.find('/') == std::string::npos) program = "./" + program;
    // exec: the module is the shell's process itself, so a termination signal passed on
    // reaches it rather than the shell alone.
    const int run = screens_.RunWithScreenSaved("exec " + platform::ShellQuote(program) + " @");
    // Only a module that never started is a failure. Once it has run, its own exit status is not
    // examined and the item ends with the usual closing line.
    if (platform::NeverRan(run)) {
      status().Printf(text::kSubListNotRun, run);
      platform::NoteFailure(status(), "KORVEXSC.EXE could not be run");
      return;
    }
  }
  status().Write(text::kDone);
}

void MainMenu::Miscellaneous(int item) {
  using namespace miscellaneous;
  switch (item) {
    case kSubListOptions:
      SubListOptions();
      break;
    case kWwivNews:
      // The notice depends on the send's result: a file that is absent or was not sent is not
      // announced. The items that send a file named by the user keep to the same rule.
      if (Present("WWIVNEWS.NET") && commands::SendFileToNet(status(), s_, "WWIVNEWS.NET")) {
        commands::AnnounceNewFileToNet(status(), s_, "WWIVNEWS.NET");
      }
      break;
    case kNetworksLst:
      if (Present("NETWORKS.LST")) commands::SendFileToNet(status(), s_, "NETWORKS.LST");
      break;
    case kFbackHdr:
      if (Present("FBACKHDR.NET")) commands::SendFileToNet(status(), s_, "FBACKHDR.NET");
      break;
    case kMiscFile: {
      const std::string name =
          Ask("Please Enter Which File To Send(Full Name Only!)\n:  ", kFileNamePositions,
              EntryCase::upper);
      if (name.empty()) {
        status().Write(text::kAborted);
      } else if (WithoutControlCodes(name, "file name") && Present(name) &&
                 commands::SendFileToNet(status(), s_, name)) {
        commands::AnnounceNewFileToNet(status(), s_, name);
      }
      screens_.EndEntry();
      break;
    }
    case kFileToNode: {
      const std::string name =
          Ask("Please Enter Which File To Send(Full Name Only!)\n:  ", kFileNamePositions,
              EntryCase::upper);
      if (name.empty()) status().Write(text::kAborted);
      if (name.empty() || !WithoutControlCodes(name, "file name")) {
        screens_.EndEntry();
        break;
      }
      screens_.EndEntry();
      const std::string node_entry =
          Ask("\nPlease Enter The BBS's Node Number\n:  ", kNodePositions);
      std::uint16_t node = 0;
      // Node 0 is only a starting value; nothing is sent unless TypedNode accepted the entry and
      // stored its number.
      if (!node_entry.empty() && TypedNode(node_entry, node)) {
        if (Present(name) && commands::SendFileToNode(status(), s_, name, node)) {
          commands::AnnounceNewFileToNode(status(), s_, name, node);
        }
      }
      screens_.EndEntry();
      break;
    }
    case kEmail: {
      const std::string user =
          Ask("Please Enter The User's Name Or Number Only\n:  ", kUserPositions, EntryCase::upper);
      screens_.EndEntry();
      // Escape leaves the entry empty: the coordinator meant to stop, not to mail nobody.
      if (user.empty()) {
        status().Write(text::kAborted);
        break;
      }
      // Needed for the range check alone. EmailSomeone is given the entry itself and not this
      // number.
      std::uint16_t user_number = 0;
      // A number's digits are all that is sent of it; a name goes as typed.
      if (commands::ChooseEmailAddressee(user).by_number
              ? !TypedNumber(user, "user number", user_number)
              : !WithoutControlCodes(user, "user name")) {
        break;
      }
      const std::string node_entry = Ask("Please Enter The BBS's Node Number\n:  ", kNodePositions);
      screens_.EndEntry();
      // As at every node prompt, nothing typed stops here: it is no node 0 to search for.
      if (node_entry.empty()) {
        status().Write(text::kAborted);
        break;
      }
      std::uint16_t node = 0;
      // TypedNode has already said why it refused, so nothing more is written here, and the title
      // is not asked for.
      if (!TypedNode(node_entry, node)) break;
      const std::string title = Ask("Please Enter A Title For The Message\n:  ", kTitlePositions);
      screens_.EndEntry();
      if (title.empty()) {
        status().Write(text::kAborted);
      } else if (WithoutControlCodes(title, "title")) {
        commands::EmailSomeone(status(), user_, s_, user, node, title);
      }
      break;
    }
    case kPost: {
      // Whether the entry is a name or a number is settled here once, and by_name carries the
      // answer on to PostMessage.
      const commands::PostSubType sub = commands::ChoosePostSubType(
          Ask("Please enter the sub-type for the sub to post on(name OR number)\n:  ",
              kSubTypePositions));
      screens_.EndEntry();
      if (sub.sub_type.empty()) {
        status().Write(text::kAborted);
        break;
      }
      if (!WithoutControlCodes(sub.sub_type, "sub-type")) break;
      const std::string title = Ask("Please Enter A Title For The Message\n:  ", kTitlePositions);
      screens_.EndEntry();
      if (title.empty()) {
        status().Write(text::kAborted);
      } else if (WithoutControlCodes(title, "title")) {
        commands::PostMessage(status(), user_, s_, title, sub.sub_type, sub.by_name);
      }
      break;
    }
    case kEditOptions:
      RunEditWhich(screens_, kEditWhichFromMiscellaneous.column, kEditWhichFromMiscellaneous.row);
      break;
    default:
      break;
  }
}

// --- Setup ---------------------------------------------------------------------------------

void MainMenu::Setup(int item) {
  const auto confirmed = [this](const char* question) {
    // Centres the question: the one about the settings is 59 characters long and starts in column
    // (79 - 59) / 2 = 10, the shorter one about the passwords, with 54, in column 12.
    const int column = (79 - static_cast<int>(std::string_view(question).size())) / 2;
    const fixed::QuestionColours c = fixed::ForQuestion(commands::QuestionLook::caution);
    return textui::AskYesNo(display(), question, column, 11, c.frame, c.text);
  };
  // A file the dialog could not store is a failure of the command, logged and counted as any.
  const auto ran = [this](SetupEnd end) {
    // A write failure that comes with the end of the program is not noted here; it stays in end_,
    // which Run returns to its caller.
    if (!end.end_program && !end.write_failure.empty()) {
      platform::NoteFailure(screens_.status(), end.write_failure);
    }
    end_ = std::move(end);
  };
  switch (item) {
    case setup::kChangeSetup:
      if (confirmed("Are you sure you want to modify the current settings (Y/N)?")) {
        ran(NetworkSetupDialog(screens_, s_));
      }
      break;
    case setup::kViewSetup:
      ShowSettings(display(), s_.net);
      break;
    case setup::kSetupPasswords:
      if (confirmed("Are you sure you want to modify the \"passwords\" (Y/N)?")) {
        ran(PasswordSetupDialog(screens_, s_));
      }
      break;
    case setup::kViewPasswords:
      ShowPasswords(display(), s_);
      break;
    default:
      break;
  }
}

// --- Update Options ------------------------------------------------------------------------

void MainMenu::NodeLoop(const char* prompt, const char* again, bool delete_node) {
  textui::Window& input = screens_.input_window();
  do {
    // The prompt is written before the entry colour is set, so only what is typed gets kNodeEntry.
    // The second colour is set straight after the entry and is the one KeepInputColour restores
    // from now on.
    screens_.Prompt(prompt);
    input.set_text_attr(fixed::kNodeEntry);
    const std::string entry = screens_.Entry(kNodePositions);
    input.set_text_attr(fixed::kAfterNodeEntry);
    node_entry_colour_ = true;
    std::uint16_t node = 0;
    // An empty or refused entry does not leave the loop. The question at the bottom still follows,
    // and only its answer decides whether another node is asked for.
    if (entry.empty()) {
      status().Write(text::kAbortedLine);
    } else if (TypedNode(entry, node)) {
      if (delete_node) {
        nodelist::DeleteSystem(context_, node);
      } else {
        EditSystem(display(), context_, node);
      }
    }
    KeepInputColour();
    screens_.EndEntry();
  } while (user_.AskYesNo({again, delete_node ? 18 : 20, 11, commands::QuestionLook::offer}));
}

void MainMenu::UpdateOptionsItem(int item) {
  using namespace update_options;
  switch (item) {
    case kAddSystems:
      // The loop needs no body. When AddSystem returns false the question is not put at all, and
      // the item ends.
      while (AddSystem(display(), context_) &&
             user_.AskYesNo({"Do you want to add another system? (Y/N)", 19, 11,
                             commands::QuestionLook::follow_up})) {
      }
      break;
    case kDeleteSystems:
      NodeLoop("Which Node Do You Wish To Delete?\r\n@",
               "Do you want to delete another system? (y/n)", true);
      break;
    case kEditSystems:
      NodeLoop("Which Node Do You Wish To Edit?\r\n@", "Do you want to edit another system? (y/n)",
               false);
      break;
    case kEditCallout:
      EditCallout(display());
      break;
    case kValidateGc: {
      // Taken before the scan, since a false result alone does not tell "nothing waits" from
      // "could not look". Only an unchanged count lets the message about no updates appear.
      const int failures = status().failures();
      if (nodelist::ValidateGcUpdates(context_)) {
        screens_.ShowStatusLabel(text::kGcLabel, 14, 2);
      } else if (status().failures() == failures) {
        // A scan that failed somewhere does not know that nothing waits; its message stays.
        screens_.status_window().Close();
        screens_.OpenMainWindows();
        // The windows have just been opened anew, so the input window's attribute is set again if
        // a node prompt has changed it.
        KeepInputColour();
        status().Write(text::kNoGcUpdates);
      }
      break;
    }
    case kTransmitGc:
      nodelist::TransmitPendingUpdates(context_, false);
      break;
    case kFindSystem:
      FindSystem();
      break;
    case kReviewPending:
      RunPendingReview(display(), status(), dir());
      break;
    case kEditOptions:
      RunEditWhich(screens_, kEditWhichFromUpdateOptions.column, kEditWhichFromUpdateOptions.row);
      break;
    default:
      break;
  }
}

void MainMenu::FindSystem() {
  const std::string query = Ask(std::string(kFindSystemPrompt), kFindSystemEntryLength);
  screens_.EndEntry();
  if (query.empty()) {
    status().Write(text::kAbortedLine);
    return;
  }
  nodelist::FoundSystem chosen;
  if (RunFindSystem(display(), status(), dir(), query, chosen)) {
    // `chosen` is read only after RunFindSystem returned true. The group goes along with the node,
    // unlike in NodeLoop, where the user types a node number alone.
    EditSystem(display(), context_, chosen.node, chosen.group);
  }
}

// The status window names F3 after an item that failed here, with the menu still open: F3
// shows the messages in this menu as on the bar, rather than closing it.
int MainMenu::RunSecondLevel(textui::Menu& menu) {
  for (;;) {
    const int result = menu.Run(display());
    // F3 is the one result handled here: the messages are shown and the same menu runs again. A
    // chosen item or any other way of closing goes back to the caller, which tells the two apart
    // with MenuChose.
    if (result != textui::MenuClosedBy(textui::key::F(3))) return result;
    ShowMessageHistory(screens_);
  }
}

void MainMenu::UpdateOptions() {
  textui::Menu menu;
  textui::MenuDef def = UpdateOptionsDef();
  def.help = [this](int item) { ShowHelp(display(), HelpSection::update_options, item); };
  if (!menu.Define(std::move(def), kUpdateOptionsPlace.column, kUpdateOptionsPlace.row)) return;
  for (;;) {
    const int result = RunSecondLevel(menu);
    if (!textui::MenuChose(result)) break;
    UpdateOptionsItem(result);
    // Called for each item and not just when the menu closes, so a failure is announced while the
    // user is still in this menu.
    EndCommand();
  }
  menu.Hide();
}

// --- Options -------------------------------------------------------------------------------

void MainMenu::OptionsItem(int item) {
  using namespace options;
  switch (item) {
    case kPingNet: {
      commands::PingEntireNet(status(), s_);
      break;
    }
    case kPingNode: {
      const std::string entry = Ask("Enter which node # to ping\n:  ", kNodePositions);
      if (entry.empty()) {
        status().Write(text::kAborted);
      } else {
        std::uint16_t node = 0;
        if (TypedNode(entry, node)) commands::PingNode(status(), s_, node);
      }
      screens_.EndEntry();
      break;
    }
    case kSubsLst:
      if (Present("SUBS.LST")) commands::SendFileToNet(status(), s_, "SUBS.LST");
      break;
    case kCategNet:
      if (Present("CATEG.NET")) commands::SendFileToNet(status(), s_, "CATEG.NET");
      break;
    case kEditOptions:
      RunEditWhich(screens_, kEditWhichFromOptions.column, kEditWhichFromOptions.row);
      break;
    default:
      break;
  }
}

void MainMenu::Options() {
  textui::Menu menu;
  textui::MenuDef def = OptionsDef();
  // RunSecondLevel can only see F3 if the menu closes on it, so the key is added before the
  // definition is moved into Define.
  def.closing_keys.push_back(textui::key::F(3));
  if (!menu.Define(std::move(def), kOptionsPlace.column, kOptionsPlace.row)) return;
  for (;;) {
    const int result = RunSecondLevel(menu);
    if (!textui::MenuChose(result)) break;
    // The windows are cleared before each item here, whereas Update Options leaves earlier output
    // standing between its items.
    ClearWindows();
    OptionsItem(result);
    EndCommand();
  }
  menu.Hide();
}

}  // namespace

SetupEnd RunMainMenu(Screens& screens, settings::SettingsInForce& s) {
  // A lock another program holds is waited for in the status window, and the coordinator at
  // the keyboard may give the wait up rather than end the program.
  platform::SetLockWaitPort(
      &screens.status(), [&screens] { return screens.terminal().TakeEscape(); },
      "\nEsc stops waiting.\n");
  MainMenu menu(screens, s);
  SetupEnd end = menu.Run();
  // The callback holds a reference to `screens`, which belongs to the caller. Taking the port away
  // before returning keeps a later lock wait from using it.
  platform::SetLockWaitPort(nullptr);
  return end;
}

}  // namespace ui
