#include "ui/editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/file_search.h"
#include "platform/process.h"
#include "platform/tests/temp_dir.h"
#include "textui/keys.h"
#include "ui/edit_which.h"
#include "ui/tests/screen_rig.h"

namespace {

namespace key = textui::key;
using platform::testing::ScopedEnv;

// A real editor for the real shell: it writes the number of its arguments and then each
// argument on a line of its own into ARGS.TXT in the tree's root.
struct EditorRig : ui_test::ScreenRig {
  EditorRig() {
    const std::string args = tree.Host("ARGS.TXT").string();
    tree.WriteFile("record.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + args + "'\n");
    net.editor_command = "sh " + tree.Host("record.sh").string();
    screens.DrawBackdrop();
    screens.OpenMainWindows();
  }
  // The editor's arguments; empty when it did not run.
  std::vector<std::string> EditorArgs() {
    std::vector<std::string> lines;
    if (!tree.Exists("ARGS.TXT")) return lines;
    std::string text = tree.ReadFile("ARGS.TXT");
    tree.Remove("ARGS.TXT");
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    if (!lines.empty()) lines.erase(lines.begin());  // the count, checked by the size
    return lines;
  }
  std::string NetHost(const std::string& name) {
    return std::filesystem::weakly_canonical(tree.Host("NET/" + name)).string();
  }
  std::vector<std::string> Status() {
    return ui_test::WindowLines(screen, screens.status_window());
  }
  void Touch(const std::string& name) { tree.WriteFile("NET\\" + name, "x\r\n"); }
};

std::string Canonical(const std::string& path) {
  return std::filesystem::weakly_canonical(path).string();
}

TEST(EditorCommand, FileNamesStayOneArgumentForTheRealShell) {
  const char* names[] = {"it's.txt",   "a;touch PWNED", "$(touch PWNED)", "`touch PWNED`",
                         "two  words", "a\"b",          "x|y&z"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EditorRig rig;
    ui::EditFile(rig.screens, name, 0, 0);
    const std::vector<std::string> args = rig.EditorArgs();
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(Canonical(args[0]), rig.NetHost(name));
    EXPECT_FALSE(rig.tree.Exists("PWNED"));
    EXPECT_FALSE(rig.tree.Exists("NET/PWNED"));
  }
}

TEST(EditorCommand, OptionsOfTheEditorSettingAreKept) {
  EditorRig rig;
  rig.net.editor_command += " -n +1";
  rig.Touch("FBACKHDR.NET");
  ui::EditFile(rig.screens, "FBACKHDR.NET", 0, 0);
  const std::vector<std::string> args = rig.EditorArgs();
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0], "-n");
  EXPECT_EQ(args[1], "+1");
  EXPECT_EQ(Canonical(args[2]), rig.NetHost("FBACKHDR.NET"));
}

TEST(EditorCommand, AbsolutePathSpeltAsOnDisk) {
  EditorRig rig;
  rig.Touch("wwivnews.net");
  const ui::EditorCommand command = ui::BuildEditorCommand(rig.net, "WWIVNEWS.NET");
  ASSERT_TRUE(command.ok);
  const std::string quoted =
      platform::ShellQuote((std::filesystem::current_path() / "NET" / "wwivnews.net").string());
  EXPECT_EQ(command.command_line, "exec " + rig.net.editor_command + " " + quoted);
}

// A plain command is exec'd, so the editor is the process a passed-on signal reaches; a setting
// that is a shell line of more than that is run as it stands.
TEST(EditorCommand, APlainEditorSettingIsTheShellItself) {
  struct Case {
    const char* setting;
    bool exec;
  } cases[] = {
      {"vi", true},          {"  emacs -nw +1", true}, {"$HOME/bin/ed 'a b'", true},
      {"exec vi", false},    {"LANG=C vi", false},     {"cd /tmp && vi", false},
      {"vi; true", false},   {"vi | cat", false},      {"(vi)", false},
      {"command vi", false}, {"time vi", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EditorRig rig;
    rig.net.editor_command = c.setting;
    const ui::EditorCommand command = ui::BuildEditorCommand(rig.net, "FBACKHDR.NET");
    ASSERT_TRUE(command.ok);
    const std::string quoted =
        platform::ShellQuote((std::filesystem::current_path() / "NET" / "FBACKHDR.NET").string());
    EXPECT_EQ(command.command_line,
              (c.exec ? std::string("exec ") : std::string()) + c.setting + " " + quoted);
  }
}

// Typed text is code page 437, names and commands on Linux are UTF-8: a new file typed with
// an accent gets the UTF-8 name (so the chooser and the shell show it as typed), and so does an
// editor setting with one. A file already there is edited under its own bytes.
TEST(EditorCommand, TypedAccentsReachTheHostInUtf8) {
  struct Case {
    const char* why;
    const char* setting_arg;  // after the editor setting; nullptr: none
    const char* typed;        // the Specific file entry, code page 437
    const char* on_disk;      // a file there before; nullptr: none
    std::vector<std::string> args;
    const char* said;  // the status window's line about the file
  } cases[] = {
      // Octal escapes: \202 is code page 437's e acute, \201 its u umlaut, \232 its capital.
      {"a new name",
       nullptr,
       "N\202E.TXT",
       nullptr,
       {"N\303\251E.TXT"},
       "  N\202E.TXT NOT found, creating it!"},
      {"a name there in UTF-8",
       nullptr,
       "M\201LLER.TXT",
       "m\303\274ller.txt",
       {"m\303\274ller.txt"},
       "  Found m\201ller.txt, editing it."},
      {"a name there in UTF-8, typed with the capital",
       nullptr,
       "M\232LLER.TXT",
       "m\303\274ller.txt",
       {"m\303\274ller.txt"},
       "  Found m\201ller.txt, editing it."},
      {"a name there in code page 437",
       nullptr,
       "N\202E.TXT",
       "N\202E.TXT",
       {"N\202E.TXT"},
       "  Found N\202E.TXT, editing it."},
      {"a name a copy from DOS left raw, typed in the other case",
       nullptr,
       "M\232LLER.TXT",
       "m\201ller.txt",
       {"m\201ller.txt"},
       "  Found m\201ller.txt, editing it."},
      {"the setting",
       "-t\202",
       "A.TXT",
       nullptr,
       {"-t\303\251", "A.TXT"},
       "  A.TXT NOT found, creating it!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EditorRig rig;
    if (c.setting_arg != nullptr) rig.net.editor_command.append(" ").append(c.setting_arg);
    if (c.on_disk != nullptr) rig.Touch(c.on_disk);
    ui::EditFile(rig.screens, c.typed, 33, 2);
    std::vector<std::string> args = rig.EditorArgs();
    ASSERT_EQ(args.size(), c.args.size());
    args.back() = std::filesystem::path(args.back()).filename().string();
    EXPECT_EQ(args, c.args);
    EXPECT_EQ(rig.Status()[1], c.said);
  }
}

TEST(EditorProgram, FallsBackToVisualThenEditorThenVi) {
  settings::NetSettings net;
  struct Row {
    const char* setting;
    const char* visual;
    const char* editor;
    const char* expected;
  } rows[] = {
      {"joe -x", "nano", "ed", "joe -x"}, {"", "nano", "ed", "nano"}, {"   ", "nano", "ed", "nano"},
      {"", nullptr, "ed", "ed"},          {"", "", "ed", "ed"},       {"", nullptr, nullptr, "vi"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("[") + r.setting + "]");
    ScopedEnv visual("VISUAL", r.visual);
    ScopedEnv editor("EDITOR", r.editor);
    net.editor_command = r.setting;
    EXPECT_EQ(ui::EditorProgram(net), r.expected);
  }
}

TEST(ChooseFile, SearchOrderAndTheChooser) {
  EditorRig rig;
  for (const char* name : {"BBSLIST.10", "BBSLIST.1", "CONNECT.1", "BBSLIST.0"}) rig.Touch(name);
  rig.tree.MakeDir("NET/BBSLIST.2");  // a directory is no file to edit
  rig.Touch(".BBSLIST.3");            // nor is a hidden one
  EXPECT_EQ(ui::MatchingFiles(rig.net, "BBSLIST.*"),
            (std::vector<std::string>{"BBSLIST.0", "BBSLIST.1", "BBSLIST.10"}));

  const textui::Screen before = rig.screen;
  rig.terminal.PushKeys({key::kDown, key::kEnter});
  EXPECT_EQ(ui::ChooseFile(rig.screens, "BBSLIST.*", 33, 2), "BBSLIST.1");
  EXPECT_TRUE(ui_test::SameScreen(rig.screen, before)) << "the chooser is gone, no message";

  // As it was shown: "Which File" over the sorted names, at the given place, its colours.
  const textui::Screen& shown = rig.terminal.last_presented();
  EXPECT_EQ(shown.At(33, 2).ch, 201);
  EXPECT_EQ(shown.At(33, 2).attr, 0x4F);
  EXPECT_NE(shown.RowText(2).find("Which File"), std::string::npos);
  EXPECT_EQ(shown.At(35, 3).attr, 0x4B);
  EXPECT_EQ(shown.At(35, 4).attr, 0x70) << "the second name is highlighted";
  EXPECT_EQ(shown.RowText(3).substr(34, 10), "BBSLIST.0 ");
  EXPECT_EQ(shown.RowText(4).substr(34, 10), "BBSLIST.1 ");
  EXPECT_EQ(shown.RowText(5).substr(34, 10), "BBSLIST.10");
  EXPECT_EQ(shown.At(33, 6).ch, 200) << "three names, then the bottom border";
}

TEST(ChooseFile, NamesShowInTheScreensCodePage) {
  struct Row {
    std::string host;
    std::string shown;
    const char* why;
  } rows[] = {
      {"CONNECT.1", "CONNECT.1", "ASCII as it is"},
      {"connect.caf\xC3\xA9", "connect.caf\x82", "e acute has a code page 437 byte"},
      {"\xC3\x87\xC3\xBC.TXT", "\x80\x81.TXT", "two-byte letters"},
      {"\xE2\x96\x91.TXT", "\xB0.TXT", "a three-byte glyph: the light shade"},
      {"\xE2\x82\xAC.TXT", "?.TXT", "the euro sign has no code page 437 form"},
      {"\xF0\x9F\x98\x80.TXT", "?.TXT", "nor has a four-byte emoji"},
      {"caf\x82.TXT", "caf\x82.TXT", "not UTF-8: taken as code page 437 bytes"},
      {"\xC3(.TXT", "\xC3(.TXT", "a broken sequence is not UTF-8"},
      {"\xC0\xAE.TXT", "\xC0\xAE.TXT", "an overlong form is not UTF-8"},
      {"\xED\xA0\x80.TXT", "\xED\xA0\x80.TXT", "a surrogate is not UTF-8"},
      {"A\xC3", "A\xC3", "cut short"},
  };
  for (const Row& r : rows) EXPECT_EQ(ui::ShownFileName(r.host), r.shown) << r.why;

  // The chooser shows the decoded name and hands back the bytes on disk.
  EditorRig rig;
  rig.Touch("connect.caf\xC3\xA9");
  rig.Touch("CONNECT.1");
  const std::vector<std::string> names = ui::MatchingFiles(rig.net, "*.*");
  ASSERT_EQ(names, (std::vector<std::string>{"CONNECT.1", "connect.caf\xC3\xA9"}));
  rig.terminal.PushKeys({key::kDown, key::kEnter});
  EXPECT_EQ(ui::ChooseFile(rig.screens, "*.*", 33, 2), "connect.caf\xC3\xA9");
  const textui::Screen& shown = rig.terminal.last_presented();
  EXPECT_EQ(shown.RowText(3).substr(34, 12), "CONNECT.1   ");
  EXPECT_EQ(shown.RowText(4).substr(34, 12), "connect.caf\x82");
  EXPECT_EQ(shown.At(33 + 15, 4).ch, 186) << "sized by the 12 shown characters, not 13 bytes";

  rig.tree.Remove("NET\\CONNECT.1");
  EXPECT_EQ(ui::ChooseFile(rig.screens, "*.*", 33, 2), "connect.caf\xC3\xA9");
  EXPECT_EQ(rig.Status()[1], "  Found connect.caf\x82, editing it.");
}

// A Linux name can be wider than the screen: the list shows it cut to the 76 columns inside its
// frame, and the editor still gets the whole name.
TEST(ChooseFile, NamesWiderThanTheScreenShowCutAndEditWhole) {
  std::string e_acutes;
  for (int i = 0; i < 80; ++i) e_acutes += "\xC3\xA9";
  const struct Case {
    std::string host;
    std::string shown;
    const char* why;
  } cases[] = {
      {std::string(77, 'L'), std::string(76, 'L'), "one column too many"},
      {std::string(251, 'L') + ".TXT", std::string(76, 'L'), "the longest name Linux allows"},
      {e_acutes, std::string(76, '\x82'), "cut by the shown characters, not the bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EditorRig rig;
    rig.Touch("BBSLIST.0");
    rig.Touch(c.host);
    const textui::Screen before = rig.screen;
    rig.terminal.PushKeys({key::kDown, key::kEnter});
    EXPECT_EQ(ui::ChooseFile(rig.screens, "*.*", 33, 2), c.host);
    EXPECT_TRUE(ui_test::SameScreen(rig.screen, before));

    // Moved left to fit, the whole width of the screen; the short name as any other.
    const textui::Screen& shown = rig.terminal.last_presented();
    EXPECT_EQ(shown.At(1, 2).ch, 201);
    EXPECT_EQ(shown.At(80, 2).ch, 187);
    EXPECT_NE(shown.RowText(2).find("Which File"), std::string::npos);
    EXPECT_EQ(shown.RowText(3).substr(1, 78), " BBSLIST.0" + std::string(68, ' '));
    EXPECT_EQ(shown.RowText(4).substr(1, 78), " " + c.shown + " ");
    EXPECT_EQ(shown.At(3, 4).attr, 0x70) << "the long name is highlighted";
    EXPECT_EQ(shown.At(80, 4).ch, 186);
    EXPECT_EQ(shown.At(1, 5).ch, 200);

    // Picked from the list of Edit Which's "*.*", the editor gets the name as it is on disk.
    rig.screens.ClearMainWindows();
    rig.terminal.PushKeys({'*', key::kDown, key::kEnter, key::kEscape});
    ui::RunEditWhich(rig.screens, 33, 2);
    const std::vector<std::string> args = rig.EditorArgs();
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(Canonical(args[0]), rig.NetHost(c.host));
    EXPECT_EQ(rig.Status(), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(rig.screens.status().failures(), 0);
  }

  // Two names alike in all their shown columns are still two files.
  EditorRig rig;
  const std::string stem(80, 'T');
  rig.Touch(stem + ".1");
  rig.Touch(stem + ".2");
  rig.terminal.PushKeys({key::kDown, key::kEnter});
  EXPECT_EQ(ui::ChooseFile(rig.screens, "*.*", 33, 2), stem + ".2");
  const textui::Screen& shown = rig.terminal.last_presented();
  EXPECT_EQ(shown.RowText(3).substr(2, 76), stem.substr(0, 76));
  EXPECT_EQ(shown.RowText(4).substr(2, 76), stem.substr(0, 76));
}

TEST(ChooseFile, AtMostTwentyOneOfTheSearchSorted) {
  EditorRig rig;
  for (int i = 0; i < 30; ++i) rig.Touch(std::string("F").append(std::to_string(i)).append(".TXT"));
  std::vector<std::string> found = platform::FindFiles("NET\\*.TXT");
  ASSERT_EQ(found.size(), 30u);
  found.resize(21);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(ui::MatchingFiles(rig.net, "*.TXT"), found);
}

TEST(ChooseFile, EscapeOneMatchAndNone) {
  EditorRig rig;
  rig.Touch("BBSLIST.0");
  rig.Touch("BBSLIST.1");
  rig.terminal.PushKeys({'B', key::kF1, key::kEscape});
  EXPECT_EQ(ui::ChooseFile(rig.screens, "BBSLIST.*", 33, 2), "");
  EXPECT_EQ(rig.terminal.beeps, 1) << "no help in the chooser";
  EXPECT_EQ(rig.Status(), (std::vector<std::string>{"", "", ""})) << "nothing written";

  rig.tree.Remove("NET\\BBSLIST.1");
  EXPECT_EQ(ui::ChooseFile(rig.screens, "BBSLIST.*", 33, 2), "BBSLIST.0");
  EXPECT_EQ(rig.Status()[1], "  Found BBSLIST.0, editing it.");

  rig.screens.ClearMainWindows();
  EXPECT_EQ(ui::ChooseFile(rig.screens, "BBS*", 33, 2), "");
  EXPECT_EQ(rig.Status(), (std::vector<std::string>{
                              "", "  Can't find/edit BBS*!",
                              "  Enter the FULL filename of the file you wish to create/edit."}));

  rig.screens.ClearMainWindows();
  EXPECT_EQ(ui::ChooseFile(rig.screens, "*.BAK", 33, 2), "*.BAK");
  EXPECT_EQ(rig.Status(), (std::vector<std::string>{"", "  *.BAK NOT found, creating it!", ""}));
}

TEST(EditFile, ChosenFoundCreatedAndAborted) {
  EditorRig rig;
  rig.Touch("BBSLIST.0");
  ui::EditFile(rig.screens, "BBSLIST.*", 33, 2);
  std::vector<std::string> args = rig.EditorArgs();
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(Canonical(args[0]), rig.NetHost("BBSLIST.0"));

  // A pattern that is not found is a name: the editor gets it literally, no shell globbing.
  rig.Touch("OLD.BAK2");
  ui::EditFile(rig.screens, "*.BAK", 33, 2);
  args = rig.EditorArgs();
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(std::filesystem::path(args[0]).filename(), "*.BAK");

  rig.screens.ClearMainWindows();
  ui::EditFile(rig.screens, "BBS*", 33, 2);
  EXPECT_TRUE(rig.EditorArgs().empty());
  EXPECT_EQ(rig.Status()[2], "  File Edit Aborted!");

  // Escape in the chooser: no editor.
  rig.Touch("BBSLIST.1");
  rig.screens.ClearMainWindows();
  rig.terminal.PushKeys({key::kEscape});
  ui::EditFile(rig.screens, "BBSLIST.*", 33, 2);
  EXPECT_TRUE(rig.EditorArgs().empty());
  EXPECT_EQ(rig.Status(), (std::vector<std::string>{"", "  File Edit Aborted!", ""}));

  // With no place the name is used as it stands, even with wildcards in it.
  ui::EditFile(rig.screens, "BBSLIST.*", 0, 0);
  args = rig.EditorArgs();
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(std::filesystem::path(args[0]).filename(), "BBSLIST.*");
}

TEST(EditFile, OnlyTheNetworkDirectoryAndClearFailures) {
  EditorRig rig;
  for (const char* name : {"..\\CONFIG.DAT", "../CONFIG.DAT", "C:\\AUTOEXEC.BAT", ".."}) {
    SCOPED_TRACE(name);
    rig.screens.ClearMainWindows();
    ui::EditFile(rig.screens, name, 0, 0);
    EXPECT_TRUE(rig.EditorArgs().empty());
    EXPECT_EQ(rig.Status()[1],
              std::string("  ") + name + " is not a file name of the network directory.");
    EXPECT_EQ(rig.Status()[2], "  File Edit Aborted!");
  }

  // A network directory on a drive that is not mapped.
  ScopedEnv unmapped("KORVEX_DRIVE_Q", nullptr);
  rig.net.network_dir = "Q:\\NET\\";
  rig.screens.ClearMainWindows();
  ui::EditFile(rig.screens, "FBACKHDR.NET", 0, 0);
  EXPECT_TRUE(rig.EditorArgs().empty());
  std::string status;
  for (const std::string& line : rig.Status()) status += line;
  EXPECT_NE(status.find("KORVEX_DRIVE_Q"), std::string::npos) << status;

  // An editor that cannot be started is reported, and the screen is back.
  rig.net.network_dir = "NET\\";
  rig.net.editor_command = rig.tree.Host("no-such-editor").string();
  rig.screens.ClearMainWindows();
  const textui::Screen before = rig.screen;
  ui::EditFile(rig.screens, "FBACKHDR.NET", 0, 0);
  EXPECT_EQ(rig.Status()[1], "  The editor could not be started: " + rig.net.editor_command);
  for (int r = 1; r < 20; ++r) EXPECT_EQ(rig.screen.RowText(r), before.RowText(r)) << r;

  // So is one there that the shell cannot execute (a DOS editor's .EXE, say).
  rig.tree.WriteFile("EDIT.EXE", "MZ");
  rig.net.editor_command = rig.tree.Host("EDIT.EXE").string();
  rig.screens.ClearMainWindows();
  ui::EditFile(rig.screens, "FBACKHDR.NET", 0, 0);
  EXPECT_EQ(rig.Status()[1], "  The editor could not be started: " + rig.net.editor_command);
}

// What stopped the edit counts as a failure of the command (the menu's closing line and the
// send log); the coordinator's own choices, and what the editor itself returned, do not.
TEST(EditFile, FailuresAreCountedAndChoicesAreNot) {
  enum class Editor { recording, missing, exits_3 };
  struct Case {
    const char* note;
    const char* name;
    int column, row;
    const char* network_dir;
    Editor editor;
    bool failure;
  };
  const Case cases[] = {
      {"a name outside the network directory", "..\\CONFIG.DAT", 0, 0, "NET\\", Editor::recording,
       true},
      {"a network directory on a drive not mapped", "FBACKHDR.NET", 0, 0, "Q:\\NET\\",
       Editor::recording, true},
      {"an editor that does not exist", "FBACKHDR.NET", 0, 0, "NET\\", Editor::missing, true},
      {"an editor that ran and failed", "FBACKHDR.NET", 0, 0, "NET\\", Editor::exits_3, false},
      {"an editor that ran", "FBACKHDR.NET", 0, 0, "NET\\", Editor::recording, false},
      {"Escape in the chooser", "BBSLIST.*", 33, 2, "NET\\", Editor::recording, false},
      {"no match for a pattern", "NONE*", 33, 2, "NET\\", Editor::recording, false},
  };
  ScopedEnv unmapped("KORVEX_DRIVE_Q", nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    EditorRig rig;
    rig.Touch("BBSLIST.0");
    rig.Touch("BBSLIST.1");
    rig.net.network_dir = c.network_dir;
    if (c.editor == Editor::missing) {
      rig.net.editor_command = rig.tree.Host("no-such-editor").string();
    } else if (c.editor == Editor::exits_3) {
      rig.tree.WriteFile("fails.sh", "#!/bin/sh\nexit 3\n");
      rig.net.editor_command = "sh " + rig.tree.Host("fails.sh").string();
    }
    rig.terminal.PushKeys({key::kEscape});
    ui::EditFile(rig.screens, c.name, c.column, c.row);
    EXPECT_EQ(rig.screens.status().failures(), c.failure ? 1 : 0);
  }
}

// Names on disk that the chooser lists are held to the typed rule: a backslash or a control code
// in a Linux name would, as a DOS path, lead out of the network directory.
TEST(EditFile, ChosenNamesAreCheckedLikeTypedOnes) {
  struct Case {
    const char* on_disk;
    const char* shown;
  };
  const Case cases[] = {
      {"A\\..\\..\\OUTSIDE.TXT", "A\\..\\..\\OUTSIDE.TXT"},
      {"A:OUTSIDE.TXT", "A:OUTSIDE.TXT"},
      {"A\x01X.TXT", "A?X.TXT"},  // the control code shown as "?"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EditorRig rig;
    rig.tree.WriteFile("OUTSIDE.TXT", "victim\r\n");
    rig.Touch("BBSLIST.0");
    { std::ofstream(rig.tree.Host("NET") / c.on_disk) << "x"; }
    rig.screens.ClearMainWindows();
    rig.terminal.PushKeys({key::kEnter});  // the first name, the strange one
    ui::EditFile(rig.screens, "*.*", 33, 2);
    EXPECT_TRUE(rig.EditorArgs().empty());
    EXPECT_EQ(rig.Status()[1],
              std::string("  ") + c.shown + " is not a file name of the network directory.");
    EXPECT_EQ(rig.Status()[2], "  File Edit Aborted!");
    EXPECT_EQ(rig.tree.ReadFile("OUTSIDE.TXT"), "victim\r\n");
  }
}

TEST(EditFile, ScreenIsBlackForTheEditorAndExactlyRestoredAfter) {
  EditorRig rig;
  rig.screens.ShowStatusLabel("GC Update Waiting", 14, 2);
  rig.screens.status().Write("\n  an earlier message");
  textui::Menu menu;
  ASSERT_TRUE(menu.Define(ui::EditWhichMenu(), 33, 2));
  menu.Show(rig.screen);
  const textui::Screen before = rig.screen;

  int runs = 0;
  std::string command_line;
  bool black = true;
  int suspends_during = -1;
  rig.screens.set_command_runner([&](const std::string& line) {
    ++runs;
    command_line = line;
    suspends_during = rig.terminal.suspends - rig.terminal.resumes;
    // What the terminal last showed before it was handed over.
    const textui::Screen& shown = rig.terminal.last_presented();
    for (int r = 1; r <= textui::kRows; ++r) {
      for (int c = 1; c <= textui::kColumns; ++c) {
        black = black && shown.At(c, r).attr == 0 && shown.At(c, r).ch == ' ';
      }
    }
    return 0;
  });
  ui::EditFile(rig.screens, "NETWORKS.LST", 0, 0);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(black);
  EXPECT_EQ(suspends_during, 1) << "the terminal is handed over while the editor runs";
  EXPECT_EQ(rig.terminal.suspends, 1);
  EXPECT_EQ(rig.terminal.resumes, 1);
  EXPECT_EQ(command_line,
            "exec " + rig.net.editor_command + " " +
                platform::ShellQuote(
                    (std::filesystem::current_path() / "NET" / "NETWORKS.LST").string()));
  EXPECT_TRUE(ui_test::SameScreen(rig.screen, before));
  EXPECT_TRUE(ui_test::SameScreen(rig.terminal.last_presented(), before))
      << "and the terminal shows it again";
  EXPECT_TRUE(rig.screens.backdrop_drawn()) << "the run's own save is untouched";
  EXPECT_EQ(rig.screens.RestoreWholeScreen(), 0);
}

TEST(EditWhich, ItemsAndTheSpecificFilePrompt) {
  EditorRig rig;
  std::vector<std::string> runs;
  rig.screens.set_command_runner([&](const std::string& line) {
    runs.push_back(line.substr(line.rfind('/') + 1));
    return 0;
  });
  rig.Touch("CONNECT.1");
  const textui::Screen before = rig.screen;
  // C: one CONNECT file; W: a fixed name; S with foo.txt; S with bbs*; S empty; F1; PgUp.
  rig.terminal.PushKeys({'c', 'W', 'S'});
  rig.terminal.Type("foo.txt");
  rig.terminal.PushKeys({key::kEnter, 's'});
  rig.terminal.Type("bbs*");
  rig.terminal.PushKeys({key::kEnter, 'S', key::kEnter, key::kF1, key::kPgUp, 'N'});
  ui::RunEditWhich(rig.screens, 49, 2);
  EXPECT_EQ(runs, (std::vector<std::string>{"CONNECT.1'", "WWIVNEWS.NET'", "FOO.TXT'"}));
  EXPECT_EQ(rig.terminal.beeps, 1) << "F1 beeps: no help section";
  EXPECT_EQ(rig.terminal.pending(), 1u) << "PgUp closed the menu";
  // The last item's messages: the empty entry.
  EXPECT_EQ(rig.Status()[1], "File Edit Aborted!");
  EXPECT_NE(rig.screen.RowText(16).find("Please Enter File(s) To Edit(Wildcards ARE allowed)"),
            std::string::npos);
  // The menu is gone; the windows keep their text, the rest is as before.
  for (int r = 1; r < 15; ++r) EXPECT_EQ(rig.screen.RowText(r), before.RowText(r)) << r;

  // Each closing key ends the menu.
  for (int closing : {key::kEscape, key::kPgUp, key::F(2), key::F(10), key::kCtrlC}) {
    rig.terminal.PushKeys({closing, 'N'});
    ui::RunEditWhich(rig.screens, 62, 2);
    EXPECT_EQ(rig.terminal.pending(), 1u) << closing;
    rig.terminal.NextEvent();
  }
}

TEST(EditWhich, RefusedWhereItDoesNotFit) {
  EditorRig rig;
  rig.terminal.PushKeys({'W'});
  ui::RunEditWhich(rig.screens, 75, 2);
  EXPECT_EQ(rig.terminal.pending(), 1u);
}

}  // namespace
