/*
 * Upper-cases an entry through the commands code and compares both texts to detect a change.
 */
#include "ui/entry_case.h"

#include "commands/mail_entries.h"

namespace ui {

bool UpperCaseEntry(std::string& entry) {
  std::string upper = commands::UpperCaseEntry(entry);
  const bool changed = upper != entry;
  entry = std::move(upper);
  return changed;
}

}  // namespace ui
