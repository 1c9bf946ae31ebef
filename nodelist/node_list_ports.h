// What the node-list commands are handed: where their messages go, who answers their
// questions and runs the editor, and the settings in force. The menu passes the status window,
// its screen's boxes and editor; tests pass a buffer and a script.
#pragma once

#include <functional>
#include <string>

#include "commands/ports.h"
#include "platform/output_port.h"
#include "settings/records.h"

namespace nodelist {

struct NodeListPorts {
  platform::OutputPort& status;
  commands::UserPort& user;
  const settings::SettingsInForce& settings;
};

// Sends a file of the network directory to every node, encrypted with the file-update method,
// reporting its own progress and failures; true only when the packet was appended to the spool.
using FileSender = std::function<bool(const std::string& name)>;

}  // namespace nodelist
