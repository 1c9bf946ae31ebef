#include "ui/editor.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/file_search.h"
#include "platform/process.h"
#include "platform/send_log.h"
#include "textui/menu.h"
#include "ui/fixed_colours.h"

namespace ui {
namespace {

bool IsBlankText(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

// A name or pattern that stays inside the network directory: no drive, no directory part.
bool IsNetworkDirName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// A refused name is a failure of the command: said, counted and logged.
void Refuse(platform::OutputPort& status, const std::string& shown) {
  status.Printf("\n  %s is not a file name of the network directory.", shown.c_str());
  platform::NoteFailure(status, shown + " is not a file name of the network directory");
}

// A name or command typed in code page 437 as the Linux side spells it: names there are UTF-8.
std::string HostSpelling(std::string_view cp437) {
  return platform::IsAscii(cp437) ? std::string(cp437) : platform::Cp437ToUtf8(cp437);
}

// The editor as the shell's own process: /bin/sh forks even its last command, and a
// termination signal passed on to the shell would end the shell alone, leaving the editor on
// the terminal with nobody waiting for it. A setting that is more than one plain command (an
// operator, an assignment or a shell word first) stays the shell line it is.
std::string AsShellItself(const std::string& program) {
  if (program.find_first_of(";&|<>()`\n") != std::string::npos) return program;
  const std::size_t start = program.find_first_not_of(" \t");
  if (start == std::string::npos) return program;
  const std::string_view rest = std::string_view(program).substr(start);
  const std::string_view first = rest.substr(0, rest.find_first_of(" \t"));
  if (first.find('=') != std::string_view::npos) return program;
  for (std::string_view word : {"exec", "!", "{", "if", "case", "for", "while", "until", "time",
                                "command", "builtin", "eval", "."}) {
    if (first == word) return program;
  }
  return "exec " + program;
}

// Each position in turn against every later one, swapped when the later one is smaller.
void ExchangeSort(std::vector<std::string>& names) {
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      if (names[j] < names[i]) std::swap(names[i], names[j]);
    }
  }
}

// Decodes strict UTF-8 (no overlong forms, no surrogates); false for anything else.
bool DecodeUtf8(std::string_view bytes, std::u32string& out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t len = 0;
    char32_t cp = 0, least = 0;
    if (b < 0x80) {
      len = 1, cp = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2, cp = b & 0x1Fu, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, cp = b & 0x0Fu, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, cp = b & 0x07u, least = 0x10000;
    } else {
      return false;
    }
    if (i + len > bytes.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out += cp;
    i += len;
  }
  return true;
}

// The columns inside the list's frame and its blank either side on the widest list there is.
constexpr std::size_t kChooserNameRoom = textui::kColumns - 4;

textui::MenuDef ChooserMenu(const std::vector<std::string>& names) {
  textui::MenuDef def;
  def.title = "Which File";
  // A Linux name can be wider than the screen: shown cut, it keeps the list on the screen, and
  // the choice is still handed back by its place in `names`.
  for (const std::string& name : names)
    def.items.push_back(ShownFileName(name).substr(0, kChooserNameRoom));
  def.hot_keys = false;
  def.frame = textui::FrameStyle::double_line;
  def.colours = fixed::kFileChoiceMenu;
  def.closing_keys = {textui::key::kEscape};
  return def;
}

// The chosen name, or empty after Escape.
std::string RunChooser(Screens& screens, const std::vector<std::string>& names, int column,
                       int row) {
  textui::MenuDef def = ChooserMenu(names);
  textui::Menu menu;
  if (!menu.Define(def, column, row)) {
    // Long names near the right edge: move the list onto the screen rather than lose it.
    std::size_t longest = 0;
    for (const std::string& n : def.items) longest = std::max(longest, n.size());
    const int width = static_cast<int>(std::max(longest, def.title.size())) + 4;
    const int height = static_cast<int>(names.size()) + 2;
    const int fit_column = std::max(1, std::min(column, textui::kColumns + 1 - width));
    const int fit_row = std::max(1, std::min(row, textui::kRows + 1 - height));
    if (!menu.Define(std::move(def), fit_column, fit_row)) return {};
  }
  const int choice = menu.Run(screens.display());
  menu.Hide();
  if (!textui::MenuChose(choice)) return {};
  return names[static_cast<std::size_t>(choice - 1)];
}

}  // namespace

std::string ShownFileName(std::string_view host_name) {
  std::u32string decoded;
  if (!DecodeUtf8(host_name, decoded)) return std::string(host_name);
  std::string shown;
  for (char32_t ch : decoded) {
    const auto code = platform::Cp437FromUnicode(ch);
    shown += code ? static_cast<char>(*code) : '?';
  }
  return shown;
}

std::string EditorProgram(const settings::NetSettings& settings) {
  if (!IsBlankText(settings.editor_command)) return settings.editor_command;
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && !IsBlankText(value)) return value;
  }
  return "vi";
}

EditorCommand BuildEditorCommand(const settings::NetSettings& settings, std::string_view name) {
  EditorCommand command;
  const platform::HostPath path =
      platform::ResolveDosPath(settings.network_dir + std::string(name));
  if (!path.ok) {
    command.error = path.error;
    return command;
  }
  // Absolute, so that no name can be taken for one of the editor's options.
  std::error_code ec;
  std::string host = path.path;
  if (host.empty() || host.front() != '/') {
    const std::filesystem::path absolute = std::filesystem::absolute(host, ec);
    if (ec) {
      command.error = "cannot find the current directory: " + ec.message();
      return command;
    }
    host = absolute.string();
  }
  command.ok = true;
  // The setting was typed in code page 437; $VISUAL and $EDITOR are the host's already.
  const std::string program = IsBlankText(settings.editor_command)
                                  ? EditorProgram(settings)
                                  : HostSpelling(settings.editor_command);
  command.command_line = AsShellItself(program) + " " + platform::ShellQuote(host);
  return command;
}

std::vector<std::string> MatchingFiles(const settings::NetSettings& settings,
                                       std::string_view pattern) {
  std::vector<std::string> names = platform::FindFiles(settings.network_dir + std::string(pattern));
  if (names.size() > kChooserLimit) names.resize(kChooserLimit);
  ExchangeSort(names);
  return names;
}

std::string ChooseFile(Screens& screens, std::string_view pattern, int column, int row) {
  const std::vector<std::string> names = MatchingFiles(screens.settings(), pattern);
  const std::string shown(pattern);
  if (names.size() >= 2) return RunChooser(screens, names, column, row);
  if (names.size() == 1) {
    screens.status().Printf("\n  Found %s, editing it.", ShownFileName(names.front()).c_str());
    return names.front();
  }
  if (!pattern.empty() && pattern.back() == '*') {
    screens.status().Printf(
        "\n  Can't find/edit %s!\n  Enter the FULL filename of the file you wish to "
        "create/edit.",
        shown.c_str());
    return {};
  }
  // The search compares ASCII letters only: a name with letters beyond them (a Linux name in
  // UTF-8, or one a copy from DOS left raw) is found the way every other command finds it.
  const std::string dos = screens.settings().network_dir + shown;
  if (shown.find_first_of("*?") == std::string::npos && platform::OrdinaryFileExists(dos)) {
    const platform::HostPath there = platform::ResolveDosPath(dos);
    if (there.ok) {
      const std::string name = there.path.substr(there.path.rfind('/') + 1);
      screens.status().Printf("\n  Found %s, editing it.", ShownFileName(name).c_str());
      return name;
    }
  }
  screens.status().Printf("\n  %s NOT found, creating it!\n", shown.c_str());
  return HostSpelling(shown);
}

void EditFile(Screens& screens, std::string_view name, int column, int row) {
  std::string file(name);
  if (!file.empty() && !IsNetworkDirName(file)) {
    Refuse(screens.status(), file);
    file.clear();
  } else if (column != 0 && row != 0) {
    file = ChooseFile(screens, file, column, row);
    // A name from the directory is held to the typed rule: on Linux a backslash is an ordinary
    // character of a name, and as a DOS path it would lead out of the network directory.
    if (!file.empty() && !IsNetworkDirName(file)) {
      Refuse(screens.status(), ShownFileName(file));
      file.clear();
    }
  }
  if (file.empty()) {
    screens.status().Write("\n  File Edit Aborted!");
    return;
  }
  const EditorCommand command = BuildEditorCommand(screens.settings(), file);
  if (!command.ok) {
    screens.status().Printf("\n  %s\n  File Edit Aborted!", command.error.c_str());
    platform::NoteFailure(screens.status(), command.error);
    return;
  }
  const int status = screens.RunWithScreenSaved(command.command_line);
  if (platform::NeverRan(status)) {
    const std::string what =
        "The editor could not be started: " + EditorProgram(screens.settings());
    screens.status().Printf("\n  %s", what.c_str());
    platform::NoteFailure(screens.status(), what);
  }
}

}  // namespace ui
