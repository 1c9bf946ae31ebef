// Batch mode: the command-line switches, each run to completion in order, texts on the console.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_port.h"
#include "settings/records.h"

namespace app {

// The setup dialogs the S and P switches run; start-up supplies them. An empty hook makes
// the switch report that the dialog is not available.
struct SetupHooks {
  std::function<void(settings::SettingsInForce&)> network_setup;
  std::function<void(settings::SettingsInForce&)> password_setup;
};

// Every argument, first to last, as a switch; none stops the ones after it. A setup switch
// changes `s` for the switches after it.
void RunSwitches(platform::OutputPort& console, settings::SettingsInForce& s,
                 const std::vector<std::string>& args, const SetupHooks& hooks);

// The help text, as printed by /? and -H.
std::string BatchHelpText();

// Switch U: BBSLIST.0, CONNECT.0, each group of the area list, BBSLIST.NET, CONNECT.NET.
void RunCompleteUpdate(platform::OutputPort& console, const settings::SettingsInForce& s);

// A file of the network directory to every node, when it is there; the not-found message
// otherwise.
void SendNetworkFile(platform::OutputPort& console, const settings::SettingsInForce& s,
                     const std::string& name);

// The file a B or C switch names: "<base>.NET" when the third character is N or n, otherwise
// "<base>." and the third to fifth characters (fewer when the argument ends).
std::string NodeListFileOfSwitch(std::string_view arg, std::string_view base);

}  // namespace app
