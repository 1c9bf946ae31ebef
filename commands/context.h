// What a command is handed: where its messages go, who answers its questions and runs the
// editor, and the settings in force. The menu gives the status window and its screen's boxes
// and editor; tests give a buffer and a script. Commands never draw themselves.
#pragma once

#include <cstdint>
#include <string>

#include "commands/report.h"
#include "platform/output_port.h"
#include "settings/records.h"

namespace commands {

// What kind of thing a confirmation box asks; the screens give each kind its colours.
enum class QuestionLook : std::uint8_t {
  confirm_change,  // go ahead with what the form holds
  caution,         // going on overrides a check or replaces settings
  offer,           // a further step, or another round, is offered
  follow_up,       // a decision on what was just shown or done
  deletion,        // a system is to be deleted
  check_entries,   // the entries just typed are shown back for checking
};

// A Y/N confirmation box: the question at a screen place (column and row from 1).
struct YesNoQuestion {
  std::string question;
  int column = 1;
  int row = 1;
  QuestionLook look = QuestionLook::confirm_change;
};

// Column of a box centred the way the confirmation boxes are: (79 - length) / 2.
inline int CentredColumn(const std::string& question) {
  return (79 - static_cast<int>(question.size())) / 2;
}

class UserPort {
 public:
  virtual ~UserPort() = default;
  virtual bool AskYesNo(const YesNoQuestion& q) = 0;
  // Runs the coordinator's editor on a file of the network directory; with column and row both
  // non-zero the name is a pattern and a file is chosen from a list at that place.
  virtual void EditFile(const std::string& name_or_pattern, int column, int row) = 0;
  // Opens fresh status and input windows (the mail commands do this after the editor).
  virtual void ReopenMainWindows() = 0;
};

struct Context {
  platform::OutputPort& status;
  UserPort& user;
  const settings::SettingsInForce& settings;
  // Where reports are read; without one they go to `status` line by line.
  ReportPort* report = nullptr;
};

}  // namespace commands
