// Editing a file of the network directory with the coordinator's editor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/records.h"
#include "ui/screens.h"

namespace ui {

// The file chooser lists at most this many names.
inline constexpr std::size_t kChooserLimit = 21;

// The editor program: editor_command, or when that is empty (or blank) $VISUAL, then $EDITOR,
// then "vi". Used as a command line of its own, options included.
std::string EditorProgram(const settings::NetSettings& settings);

struct EditorCommand {
  bool ok = false;
  std::string command_line;  // when ok
  std::string error;         // when not
};

// The editor program (a setting typed in code page 437 turned into UTF-8), a blank, and the
// absolute host path of network_dir followed by the name, quoted for the shell so the name
// stays one argument whatever it holds. A program that is one plain command is started with
// "exec ", so the editor is the shell's process itself and a signal passed on reaches it. Not
// ok when the path cannot be resolved (a drive that is not mapped).
EditorCommand BuildEditorCommand(const settings::NetSettings& settings, std::string_view name);

// The ordinary files of the network directory matching the pattern: the first 21 that the
// directory search returns, sorted by character codes.
std::vector<std::string> MatchingFiles(const settings::NetSettings& settings,
                                       std::string_view pattern);

// A name from the Linux directory as the screen shows it. A name in valid UTF-8 is decoded, each
// character into its code page 437 byte, '?' for one that code page 437 has no form for; a
// name that is not UTF-8 is taken for code page 437 bytes already (as a DOS system names
// files). Only for showing: the file is always opened by its bytes on disk.
std::string ShownFileName(std::string_view host_name);

// Resolves a pattern to one file name: a chooser "Which File" at (column, row) for two or
// more matches (moved onto the screen where it would not fit there, names wider than the
// screen shown cut; Escape gives an empty name), the one match with "\n  Found %s, editing it.",
// and for none either the pattern itself in UTF-8, the new file's name on disk ("\n  %s NOT
// found, creating it!\n"), or, when the pattern ends in '*', an empty name ("\n  Can't
// find/edit %s!\n  Enter the FULL filename of the file you wish to create/edit."). Messages go
// to the status window.
std::string ChooseFile(Screens& screens, std::string_view pattern, int column, int row);

// Runs the editor on a file of the network directory with the screen saved and restored
// around it. With column and row both non-zero the name is a pattern resolved by ChooseFile at
// that place; otherwise it is used as it stands. An empty result gives "\n  File Edit
// Aborted!". A name with a directory part is refused: only the network directory is edited.
// A refused name, a path that cannot be resolved and an editor that never ran are failures of
// the command (counted and logged); the editor's own exit status is not looked at.
void EditFile(Screens& screens, std::string_view name, int column, int row);

}  // namespace ui
