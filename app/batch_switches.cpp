#include "app/batch_switches.h"

#include <climits>
#include <cstdio>

#include "packet/fan_out.h"
#include "packet/group_list.h"
#include "packet/update_encryption.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/leading_number.h"
#include "platform/locale_text.h"
#include "platform/send_log.h"
#include "platform/signals.h"
#include "platform/version.h"

namespace app {
namespace {

using platform::AsciiUpper;

// A termination signal ends the run between items: between switches, and between the files
// of an update.
bool Interrupted() {
  return platform::TerminationRequested() != 0;
}

void SendNetworkFileTo(platform::OutputPort& console, const settings::SettingsInForce& s,
                       const std::string& name, const packet::DestinationList* all) {
  if (Interrupted()) return;
  if (packet::NetFileExistsConsole(console, s.net.network_dir, name)) {
    packet::BatchSendFile(console, s, name, all);
  }
}

// Every node of the directory, read once for a whole update, before the sends begin.
bool LoadNetDestinations(const std::string& network_dir, packet::DestinationList& all) {
  std::vector<std::uint16_t> numbers;
  std::string error;
  if (!packet::ReadNodeNumbers(network_dir, numbers, error)) return false;
  all = packet::NetDestinations(std::move(numbers));
  return true;
}

// The groups of the area list in BBSLIST.0, when its second line carries the area marker.
void SendGroupLists(platform::OutputPort& console, const settings::SettingsInForce& s,
                    const packet::DestinationList* all) {
  std::vector<std::string> lines;
  if (!packet::ReadGroupLines(s.net.network_dir, lines)) return;
  for (const std::string& line : lines) {
    if (Interrupted()) return;
    // BBSLIST.0 and CONNECT.0 went first; a line without a group would send them again.
    if (!packet::NamesAGroup(line)) continue;
    int g = platform::LeadingInteger(line);
    packet::BatchSendBbsList(console, s, g, all);
    if (Interrupted()) return;
    packet::BatchSendConnect(console, s, g, all);
  }
}

}  // namespace

std::string BatchHelpText() {
  std::string text = "\r\nKorvex v";
  text += platform::kVersionText;
  text += " - Valid Command Line Arguments:\r\n";
  text += std::string(44, '\xCD') + "\r\n";
  text += "/? or -H will give you this list (ie. KORVEX /h)\n";
  text += "/U or -U will perform a COMPLETE network update (ie.  KORVEX /U)\n";
  text += "/Bxxx or -Bxxx will update BBSLIST.xxx (ie.  KORVEX /B1)\n";
  text += "/Cxxx or -Cxxx will update CONNECT.xxx (ie.  KORVEX /c0)\n";
  text += "(KORVEX /Bnet and/or /Cnet will send out BBSLIST.NET and/or CONNECT.NET)\n";
  text += "/F or -F will perform a FBACKHDR.NET update (ie.  KORVEX /f)\n";
  text += "/@ or -@ will send out the file after the @ (ie. KORVEX /@testfile.txt)\n";
  text += "/N or -N will perform a NETWORKS.LST update (ie.  KORVEX /n)\n";
  text += "/W or -W will perform a WWIVNEWS.NET update (ie.  KORVEX /w)\n";
  text += "/S or -S will run Korvex's setup (ie.  KORVEX /s)\n";
  text += "/P or -P will run Korvex's password setup (ie.  KORVEX /p)\n\n";
  text += "As of Korvex v2.30, multiple arguments are allowed(ie. KORVEX /u /W /F /n ...)\r\n";
  text += "\nTyping 'KORVEX' with no parameters will take you to the main menu\n";
  return text;
}

std::string NodeListFileOfSwitch(std::string_view arg, std::string_view base) {
  std::string name(base);
  if (arg.size() > 2 && AsciiUpper(arg[2]) == 'N') return name + ".NET";
  name += '.';
  for (std::size_t i = 2; i < 5 && i < arg.size() && arg[i] != '\0'; ++i) name += arg[i];
  return name;
}

void SendNetworkFile(platform::OutputPort& console, const settings::SettingsInForce& s,
                     const std::string& name) {
  SendNetworkFileTo(console, s, name, nullptr);
}

void RunCompleteUpdate(platform::OutputPort& console, const settings::SettingsInForce& s) {
  // One reading of the node directory serves every file of the update; when it cannot be
  // read, each send says so itself.
  packet::DestinationList all;
  const packet::DestinationList* preloaded =
      LoadNetDestinations(s.net.network_dir, all) ? &all : nullptr;
  SendNetworkFileTo(console, s, "BBSLIST.0", preloaded);
  SendNetworkFileTo(console, s, "CONNECT.0", preloaded);
  SendGroupLists(console, s, preloaded);
  SendNetworkFileTo(console, s, "BBSLIST.NET", preloaded);
  SendNetworkFileTo(console, s, "CONNECT.NET", preloaded);
}

namespace {

// Arguments arrive in the locale's character set, while the names they give travel in code page
// 437, as typed entries do. One that code page 437 cannot spell is refused: a name sent to the
// nodes in any other spelling would not be the file the coordinator named.
bool SwitchInCp437(platform::OutputPort& console, const std::string& typed,
                   const std::string& codeset, std::string& arg) {
  const platform::Cp437Text t = platform::ToCp437(typed, codeset);
  if (t.ok) {
    arg = t.bytes;
    return true;
  }
  std::string why;
  if (t.missing != 0) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(t.missing));
    why = std::string("has a character that code page 437 lacks (") + code + ")";
  } else {
    why = "is not text in the locale's character set (" + codeset + ")";
  }
  packet::ReportError(console, packet::Voice::console,
                      "The argument '" + t.shown + "' " + why + "; it is skipped");
  return false;
}

// A setup switch runs its dialog, or says that this build has none.
void RunSetup(platform::OutputPort& console,
              const std::function<void(settings::SettingsInForce&)>& dialog,
              settings::SettingsInForce& s, const char* what) {
  if (dialog) {
    dialog(s);
  } else {
    packet::ReportError(console, packet::Voice::console,
                        std::string("The ") + what + " is not available");
  }
}

}  // namespace

void RunSwitches(platform::OutputPort& console, settings::SettingsInForce& s,
                 const std::vector<std::string>& args, const SetupHooks& hooks) {
  const std::string codeset = platform::LocaleCodeset();
  for (const std::string& typed : args) {
    if (Interrupted()) return;
    std::string arg;
    if (!SwitchInCp437(console, typed, codeset, arg)) continue;
    char letter = arg.size() > 1 ? AsciiUpper(arg[1]) : '\0';
    switch (letter) {
      case '?':
      case 'H':
        console.Write(BatchHelpText());
        break;
      case 'U':
        RunCompleteUpdate(console, s);
        break;
      case 'B':
        SendNetworkFile(console, s, NodeListFileOfSwitch(arg, "BBSLIST"));
        break;
      case 'C':
        SendNetworkFile(console, s, NodeListFileOfSwitch(arg, "CONNECT"));
        break;
      case 'F':
        SendNetworkFile(console, s, "FBACKHDR.NET");
        break;
      case 'N':
        SendNetworkFile(console, s, "NETWORKS.LST");
        break;
      case 'W':
        SendNetworkFile(console, s, "WWIVNEWS.NET");
        break;
      case '@': {
        // Upper-cased as DOS keeps names, the letters above 127 included.
        const std::string name = platform::Cp437UpperText(std::string_view(arg).substr(2));
        SendNetworkFile(console, s, name);
        break;
      }
      case 'S':
        RunSetup(console, hooks.network_setup, s, "network setup");
        break;
      case 'P':
        RunSetup(console, hooks.password_setup, s, "password setup");
        break;
      default:
        console.Write(
            "\r\nUnknown command line argument type KORVEX /? for a list of valid commands!\r\n");
        platform::NoteFailure(console, "Unknown command line argument " + arg);
        break;
    }
  }
}

}  // namespace app
