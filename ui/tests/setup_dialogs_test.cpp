/*
 * Drives the two setup dialogs, the choice of a network with its editor and the entry of eight
 * passwords, against a BBS directory made for the test and a terminal in memory that answers from
 * a key script. The keys are pushed before the dialog is called, since the call returns only when
 * it is done or the script has run out. The returned end, the settings in force and the bytes of
 * KORVEX.DAT or KORVEX.CFG are then compared. A write that fails must leave the old file as it was
 * and say why.
 */
#include "ui/setup_dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/full_disk.h"
#include "textui/keys.h"
#include "textui/terminal.h"
#include "ui/screens.h"

namespace {

using settings::SettingsInForce;
using textui::HeadlessTerminal;
namespace key = textui::key;

// A BBS main directory with CONFIG.DAT, a colour file and NETWORKS.DAT of the given networks.
struct SetupTree {
  fixtures::BbsTree tree;
  settings::HostConfig host{"GFILES\\", "DATA\\", "The Sysop"};
  // NETWORKS.DAT goes under the data directory that CONFIG.DAT names, which is how the dialog
  // finds it. The colour file is needed too, because the screens fail without one.
  SetupTree(const std::vector<settings::NetworkRecord>& networks, bool with_config = true) {
    if (with_config) tree.WriteConfigDat(host);
    tree.WriteFile("KORVEX.INI", "SWINFG=15\nSWINBG=1\nIWINFG=14\nIWINBG=1\n");
    tree.WriteNetworksDat(host.data_dir, networks);
  }
};

// The order of the members matters: screens is built from the three above it, so they have to be
// constructed before it and destroyed after it.
struct Session {
  textui::Screen screen;
  HeadlessTerminal terminal;
  SettingsInForce s;
  ui::Screens screens{screen, terminal, s.net};
};

// A network is stored with its place in this list counted from 0, so SECONDNET is number 1 with
// node 22. The nodes differ so that a wrong choice shows.
std::vector<settings::NetworkRecord> ThreeNetworks() {
  return {
      {"FIRSTNET", "C:\\NET1\\", 11}, {"SECONDNET", "C:\\NET2\\", 22}, {"THIRDNET", "NET3\\", 33}};
}

// KORVEX.DAT as the other systems read it: fixed offsets, zero-terminated texts, zeros after.
std::vector<std::uint8_t> ExpectedSettingsBytes(std::uint16_t network_number, std::uint16_t node,
                                                const std::string& sysop, const std::string& name,
                                                const std::string& dir, const std::string& editor) {
  // Numbers are two bytes, low byte first: node 22 gives 22, 0, and 257 would give 1, 1. The texts
  // begin at 4, 44, 64 and 144, which leaves 40, 20 and 80 bytes for the first three. put checks
  // no length, so a test's text has to fit its field with a zero after it.
  std::vector<std::uint8_t> b(230, 0);
  b[0] = static_cast<std::uint8_t>(network_number & 0xFF);
  b[1] = static_cast<std::uint8_t>(network_number >> 8);
  b[2] = static_cast<std::uint8_t>(node & 0xFF);
  b[3] = static_cast<std::uint8_t>(node >> 8);
  const auto put = [&](std::size_t off, const std::string& t) {
    for (std::size_t i = 0; i < t.size(); ++i) b[off + i] = static_cast<std::uint8_t>(t[i]);
  };
  put(4, sysop);
  put(44, name);
  put(64, dir);
  put(144, editor);
  return b;
}

// Rows 21 to 23 are the writing lines of the status window. They are joined with newlines, so text
// that wrapped from one row to the next is not found as one piece.
std::string StatusText(const textui::Screen& screen) {
  std::string all;
  for (int row = 21; row <= 23; ++row) all += screen.RowText(row) + "\n";
  return all;
}

TEST(NetworkSetup, SecondOfThreeNetworksIsStoredWholeAndInForce) {
  SetupTree t(ThreeNetworks());
  Session run;
  // Escape (and the other closing keys) only make the menu run again, on the same entry.
  run.terminal.PushKeys({key::kDown, key::kEscape, key::F(3), key::kPgUp, key::kEnter});
  run.terminal.Type("/usr/bin/ed -s");
  run.terminal.PushKeys({key::kEnter});

  const ui::SetupEnd end = ui::NetworkSetupDialog(run.screens, run.s);

  EXPECT_FALSE(end.end_program);
  // The file and the settings in memory are checked apart, since either could be right while the
  // other still held the old values.
  EXPECT_EQ(t.tree.ReadBytes("KORVEX.DAT"),
            ExpectedSettingsBytes(1, 22, "The Sysop", "SECONDNET", "C:\\NET2\\", "/usr/bin/ed -s"));
  EXPECT_EQ(run.s.net.network_number, 1);
  EXPECT_EQ(run.s.net.node_number, 22);
  EXPECT_EQ(run.s.net.network_name, "SECONDNET");
  EXPECT_EQ(run.s.net.network_dir, "C:\\NET2\\");
  EXPECT_EQ(run.s.net.sysop_name, "The Sysop");
  EXPECT_EQ(run.s.net.editor_command, "/usr/bin/ed -s");
  // No key is left over, so no prompt was skipped on the way.
  EXPECT_EQ(run.terminal.pending(), 0u);
  // The menu is gone; the windows stay open for what follows.
  EXPECT_TRUE(run.screens.status_window().is_open());
  EXPECT_TRUE(run.screens.input_window().is_open());
  EXPECT_NE(StatusText(run.screen).find("Hello The Sysop, thanks for selecting Korvex!"),
            std::string::npos);
}

// The work files of the network chosen away from are removed with the change; the run's end
// removes only those of the network then in force.
TEST(NetworkSetup, ChangingTheNetworkRemovesTheWorkFilesOfTheOldOne) {
  SetupTree t({{"FIRSTNET", "NET1\\", 11}, {"SECONDNET", "NET2\\", 22}});
  for (const char* f : {"NET1/NET.TMP", "NET1/NET2.TMP", "NET1/BBSLIST.1", "NET2/NET.TMP"}) {
    t.tree.WriteFile(f, "x");
  }
  Session run;
  // The dialog learns which network is being left from the settings in force, so the old directory
  // has to be set before it runs.
  run.s.net.network_dir = "NET1\\";
  run.terminal.PushKeys({key::kDown, key::kEnter});
  run.terminal.PushKeys({key::kEnter});  // no editor
  ui::NetworkSetupDialog(run.screens, run.s);
  EXPECT_EQ(run.s.net.network_dir, "NET2\\");
  EXPECT_FALSE(t.tree.Exists("NET1/NET.TMP"));
  EXPECT_FALSE(t.tree.Exists("NET1/NET2.TMP"));
  EXPECT_TRUE(t.tree.Exists("NET1/BBSLIST.1")) << "only the work files";
  EXPECT_TRUE(t.tree.Exists("NET2/NET.TMP")) << "the new network's go at the run's end";
}

TEST(NetworkSetup, MenuListsEveryNetworkInFileOrderAtItsPlace) {
  SetupTree t(ThreeNetworks());
  Session shown;
  HeadlessTerminal& term = shown.terminal;
  term.PushKeys({key::kEscape});
  // After the Escape the input ends: the menu is on the last presented screen.
  const ui::SetupEnd end = ui::NetworkSetupDialog(shown.screens, shown.s);
  const textui::Screen& screen = term.last_presented();
  EXPECT_EQ(screen.RowText(2).substr(0, 1), "\xC9");  // double frame at column 1, row 2
  EXPECT_NE(screen.RowText(2).find("Networks Available"), std::string::npos);
  // The frame starts on row 2, so entry n stands on row n + 2, with a blank at column 2 and its
  // name from column 3. 0x71 marks the bar and 0x1F the entries beside it.
  EXPECT_EQ(screen.RowText(3).substr(1, 10), " FIRSTNET ");
  EXPECT_EQ(screen.RowText(4).substr(1, 11), " SECONDNET ");
  EXPECT_EQ(screen.RowText(5).substr(1, 10), " THIRDNET ");
  EXPECT_EQ(screen.At(3, 3).attr, 0x71);  // the highlighted first entry
  EXPECT_EQ(screen.At(3, 4).attr, 0x1F);
  // A terminal whose input ended cannot choose: the program ends, nothing written.
  EXPECT_TRUE(end.end_program);
  EXPECT_EQ(end.exit_status, 2);
  EXPECT_FALSE(t.tree.Exists("KORVEX.DAT.new"));
}

TEST(NetworkSetup, DataDirectoryOnAnUnmappedDriveIsNamedWithItsVariable) {
  SetupTree t(ThreeNetworks());
  // CONFIG.DAT is written again with a data directory on drive Q:, while NETWORKS.DAT stays where
  // it was. The variable is cleared because one set in the environment of the test run would map
  // the drive and change the message.
  t.host.data_dir = "Q:\\WWIV\\DATA\\";
  t.tree.WriteConfigDat(t.host);
  ::unsetenv("KORVEX_DRIVE_Q");
  Session run;
  const ui::SetupEnd end = ui::NetworkSetupDialog(run.screens, run.s);
  EXPECT_TRUE(end.end_program);
  EXPECT_EQ(end.exit_status, 2);
  EXPECT_EQ(end.console_message,
            "Couldn't open NETWORKS.DAT (Q:\\WWIV\\DATA\\NETWORKS.DAT: drive Q: is not mapped; "
            "set KORVEX_DRIVE_Q to the directory that stands for Q:\\)\r\n");
}

TEST(NetworkSetup, EmptyEditorEntryStoresEmptyCommand) {
  SetupTree t(ThreeNetworks());
  Session run;
  // Enter takes the first network and Escape answers the editor prompt. That counts as an empty
  // command, unlike input that ends at the same prompt, so the settings are written and the
  // program goes on.
  run.terminal.PushKeys({key::kEnter, key::kEscape});
  EXPECT_FALSE(ui::NetworkSetupDialog(run.screens, run.s).end_program);
  EXPECT_EQ(t.tree.ReadBytes("KORVEX.DAT"),
            ExpectedSettingsBytes(0, 11, "The Sysop", "FIRSTNET", "C:\\NET1\\", ""));
}

TEST(NetworkSetup, FailuresEndTheProgramAndLeaveTheOldSettingsWhole) {
  const std::vector<std::uint8_t> old_settings =
      ExpectedSettingsBytes(0, 7, "Old", "OLDNET", "OLD\\", "vi");
  // These keys make a complete run: the first network, then an empty editor. If a bad file went
  // unnoticed, they would carry the dialog on to writing, and the comparison with the old bytes
  // would show it.
  const std::vector<int> choose_and_answer = {key::kEnter, key::kEnter};
  struct Case {
    const char* why;
    bool config;
    bool networks;
    std::vector<settings::NetworkRecord> records;
    int status;
    std::string message;
    std::vector<int> keys;
  } cases[] = {
      {"no CONFIG.DAT", false, true, ThreeNetworks(), 2,
       "Couldn't open CONFIG.DAT, run Korvex from your main BBS directory\r\n", choose_and_answer},
      {"no NETWORKS.DAT",
       true,
       false,
       {},
       2,
       "Couldn't open NETWORKS.DAT, run Korvex from your main BBS directory\r\n",
       choose_and_answer},
      {"NETWORKS.DAT without a record",
       true,
       true,
       {},
       2,
       "\n !! Invalid Network !!\n",
       choose_and_answer},
      {"a network without a directory",
       true,
       true,
       {{"NODIRNET", "", 5}},
       2,
       "\n !! Invalid Network !!\n  NETWORKS.DAT gives this network no directory\n",
       choose_and_answer},
      {"a network whose directory is blanks",
       true,
       true,
       {{"BLANKNET", "   ", 6}},
       2,
       "\n !! Invalid Network !!\n  NETWORKS.DAT gives this network no directory\n",
       choose_and_answer},
      // A network chosen, then the terminal gone: no editor was given, not an empty one.
      {"input ends at the editor prompt",
       true,
       true,
       ThreeNetworks(),
       2,
       "\r\nThe terminal's input ended; nothing was written.\r\n",
       {key::kEnter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetupTree t(c.records, c.config);
    // The constructor has written NETWORKS.DAT in any case, so it is taken away here. A file that
    // is there but holds no record is a different case with its own message.
    if (!c.networks) t.tree.Remove("DATA\\NETWORKS.DAT");
    t.tree.WriteBytes("KORVEX.DAT", old_settings);
    Session run;
    for (int code : c.keys) run.terminal.PushKeys({code});
    const ui::SetupEnd end = ui::NetworkSetupDialog(run.screens, run.s);
    EXPECT_TRUE(end.end_program);
    EXPECT_EQ(end.exit_status, c.status);
    EXPECT_EQ(end.console_message, c.message);
    EXPECT_EQ(t.tree.ReadBytes("KORVEX.DAT"), old_settings);
  }
}

// A BBS file that is there but cannot be read is said with the reason: the sysop is in the main
// directory already.
TEST(NetworkSetup, ABbsFileThatIsThereButUnreadableIsSaidWithTheReason) {
  const struct {
    const char* file;
    std::string message;
  } cases[] = {
      {"CONFIG.DAT",
       "Couldn't open CONFIG.DAT, run Korvex from your main BBS directory\r\n"
       "  Couldn't read CONFIG.DAT: not an ordinary file\r\n"},
      {"DATA\\NETWORKS.DAT",
       "Couldn't open NETWORKS.DAT, run Korvex from your main BBS directory\r\n"
       "  Couldn't read DATA\\NETWORKS.DAT: not an ordinary file\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    SetupTree t(ThreeNetworks());
    // A directory under the file's name exists but cannot be read as a file, which sets this apart
    // from a missing file. The first line of the message is the same for both; the reason is added
    // below it here.
    t.tree.Remove(c.file);
    t.tree.MakeDir(c.file);
    Session run;
    const ui::SetupEnd end = ui::NetworkSetupDialog(run.screens, run.s);
    EXPECT_TRUE(end.end_program);
    EXPECT_EQ(end.exit_status, 2);
    EXPECT_EQ(end.console_message, c.message);
    EXPECT_FALSE(t.tree.Exists("KORVEX.DAT"));
  }
}

// A KORVEX.DAT that cannot be written is said with what kept it from being written, on the
// screen and on the console once the terminal is back; the old file stays.
TEST(NetworkSetup, ASettingsFileThatCannotBeWrittenIsSaidWithTheReason) {
  const std::vector<std::uint8_t> old_settings =
      ExpectedSettingsBytes(0, 7, "Old", "OLDNET", "OLD\\", "vi");
  struct Case {
    const char* why;
    bool directory_in_the_way;
    std::string reason;
  };
  // The two cases fail at different steps. On the full disk the new content cannot be written,
  // which gives EFBIG; with a directory in the way the writing works and putting the file in its
  // place fails with EISDIR.
  const Case cases[] = {
      {"a full disk", false, std::string("Couldn't write KORVEX.DAT: ") + std::strerror(EFBIG)},
      {"a directory where the file goes", true,
       std::string("Couldn't replace KORVEX.DAT: ") + std::strerror(EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetupTree t(ThreeNetworks());
    if (c.directory_in_the_way) {
      t.tree.MakeDir("KORVEX.DAT");
    } else {
      t.tree.WriteBytes("KORVEX.DAT", old_settings);
    }
    Session run;
    run.terminal.PushKeys({key::kEnter, key::kEnter});
    ui::SetupEnd end;
    {
      // The braces end the limit before the checks run. 0 makes the write fail; RLIM_INFINITY sets
      // no limit, so that the directory is what the dialog meets.
      fixtures::ScopedFullDisk full(c.directory_in_the_way ? RLIM_INFINITY : 0);
      end = ui::NetworkSetupDialog(run.screens, run.s);
    }
    EXPECT_TRUE(end.end_program);
    EXPECT_EQ(end.exit_status, 2);
    EXPECT_EQ(end.console_message, "Error Opening KORVEX.DAT\r\n  " + c.reason + "\r\n");
    if (!c.directory_in_the_way) {
      EXPECT_EQ(t.tree.ReadBytes("KORVEX.DAT"), old_settings);
    }
  }
}

// KORVEX.CFG as the decoders' sources expect it: 27-byte slots for 1, 10, 257-261, 511, then
// two reserved slots.
std::vector<std::uint8_t> ExpectedPasswordBytes(const std::vector<std::string>& passwords) {
  // Ten slots of 27 bytes make 270. The password for method 511 starts at 7 * 27 = 189, and bytes
  // 216 to 269 stay zero. An empty password, or a list shorter than eight, leaves its slots zero.
  // A password can have 26 characters at most if a zero is to follow it.
  std::vector<std::uint8_t> b(270, 0);
  for (std::size_t slot = 0; slot < passwords.size(); ++slot) {
    for (std::size_t i = 0; i < passwords[slot].size(); ++i) {
      b[slot * 27 + i] = static_cast<std::uint8_t>(passwords[slot][i]);
    }
  }
  return b;
}

TEST(PasswordSetup, NoAsksAllEightAgainAndEscapeStoresAnEmptyPassword) {
  SetupTree t(ThreeNetworks());
  Session run;
  // These differ from the second round's passwords, so one that outlived the "n" would show in the
  // file.
  const std::vector<std::string> first = {"a1",   "b10",  "c257", "d258",
                                          "e259", "f260", "g261", "h511"};
  for (const std::string& p : first) {
    run.terminal.Type(p);
    run.terminal.PushKeys({key::kEnter});
  }
  run.terminal.Type("x");  // ignored by the box
  run.terminal.Type("n");
  const std::vector<std::string> second = {"One",  "",     "Grp1", "Grp2",
                                           "Grp3", "Grp4", "Grp5", "MiscPass"};
  for (const std::string& p : second) {
    // The empty entry is made by typing and then pressing Escape, which shows that the typed text
    // is dropped. It falls on index 1, the slot of method 10.
    if (p.empty()) {
      run.terminal.Type("typed then");
      run.terminal.PushKeys({key::kEscape});
    } else {
      run.terminal.Type(p);
      run.terminal.PushKeys({key::kEnter});
    }
  }
  run.terminal.Type("y");
  run.terminal.PushKeys({key::kEnter});  // the notice

  const ui::SetupEnd end = ui::PasswordSetupDialog(run.screens, run.s);
  EXPECT_FALSE(end.end_program);
  EXPECT_EQ(t.tree.ReadBytes("KORVEX.CFG"), ExpectedPasswordBytes(second));
  EXPECT_EQ(settings::PasswordText(run.s.passwords, 1), "");
  EXPECT_EQ(settings::PasswordText(run.s.passwords, 7), "MiscPass");
  EXPECT_EQ(run.terminal.pending(), 0u);
  const std::vector<std::string> view = ui::PasswordsViewLines(run.s);
  EXPECT_EQ(view[3], "Method  10:  ");
  EXPECT_EQ(view[4], "Method 257:  Grp1");
  EXPECT_EQ(view[9], "Method 511:  MiscPass");
}

// The passwords are kept in clear: a KORVEX.CFG made at the first start is its owner's alone,
// whatever the umask lets through; one already there keeps the mode it has.
TEST(PasswordSetup, ANewPasswordsFileIsTheOwnersAloneAndAnOldOneKeepsItsMode) {
  const struct {
    const char* why;
    int before;  // the file's mode before the dialog; -1: no file
    mode_t after;
  } cases[] = {
      {"the first start", -1, 0600},
      {"a file its sysop opened to the group", 0640, 0640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SetupTree t(ThreeNetworks());
    // chmod sets the mode outright, since what a newly written file gets depends on the umask. In
    // the other case no file may be there, so that the dialog has to make one.
    if (c.before >= 0) {
      t.tree.WriteBytes("KORVEX.CFG", ExpectedPasswordBytes({"old"}));
      ASSERT_EQ(::chmod(t.tree.Host("KORVEX.CFG").c_str(), static_cast<mode_t>(c.before)), 0);
    } else {
      t.tree.Remove("KORVEX.CFG");
    }
    Session run;
    for (int i = 0; i < 8; ++i) {
      run.terminal.Type("p");
      run.terminal.PushKeys({key::kEnter});
    }
    run.terminal.Type("y");
    run.terminal.PushKeys({key::kEnter});  // the notice
    // A umask of 022 would turn a plain 0666 into 0644, readable by everyone, so the expected 0600
    // cannot come from the umask. It belongs to the whole process and is put back at once for the
    // tests that follow.
    const mode_t old_mask = ::umask(022);
    const ui::SetupEnd end = ui::PasswordSetupDialog(run.screens, run.s);
    ::umask(old_mask);
    EXPECT_FALSE(end.end_program);
    struct stat st {};
    ASSERT_EQ(::stat(t.tree.Host("KORVEX.CFG").c_str(), &st), 0);
    // The mask drops the file type and keeps the nine permission bits.
    EXPECT_EQ(st.st_mode & 0777, c.after) << std::oct << (st.st_mode & 0777);
    EXPECT_EQ(t.tree.ReadBytes("KORVEX.CFG"),
              ExpectedPasswordBytes({"p", "p", "p", "p", "p", "p", "p", "p"}));
  }
}

TEST(PasswordSetup, WindowListsEachMethodUnderItsNumber) {
  SetupTree t(ThreeNetworks());
  Session run;
  // The input ends after three of the eight passwords, so no file may be written. The methods
  // entered stand on rows 5, 6 and 7 in slot order, below the heading on row 3.
  for (const char* p : {"p1", "p10", "third"}) {
    run.terminal.Type(p);
    run.terminal.PushKeys({key::kEnter});
  }
  // The third prompt is the group prompt filled with the method number.
  ui::PasswordSetupDialog(run.screens, run.s);  // input ends: the dialog gives up
  const textui::Screen& screen = run.terminal.last_presented();
  EXPECT_NE(screen.RowText(2).find("Encryption Password Configuration"), std::string::npos);
  EXPECT_EQ(screen.RowText(3).substr(10, 18), "  Method  Password");
  EXPECT_EQ(screen.RowText(5).substr(10, 12), "  1       p1");
  EXPECT_EQ(screen.RowText(6).substr(10, 13), "  10      p10");
  EXPECT_EQ(screen.RowText(7).substr(10, 15), "  257     third");
  EXPECT_EQ(screen.At(11, 3).attr, 0x4A);
  EXPECT_EQ(ui::PasswordPrompt(257), "Input the 'password' to be used for group 257 updates\n:  ");
  EXPECT_FALSE(t.tree.Exists("KORVEX.CFG"));
}

// Passwords that are on no file must not be used: updates would go out under them.
TEST(PasswordSetup, UnwritableFilePutsTheOldPasswordsBackInForceAndSaysSo) {
  const std::vector<std::string> on_file = {"old0", "old1", "old2", "old3",
                                            "old4", "old5", "old6", "old7"};
  struct Case {
    const char* what;
    bool directory_in_the_way;
    bool first_start;  // no file, so no old passwords
  };
  for (const Case c :
       {Case{"a directory where the file goes", true, false}, Case{"a full disk", false, false},
        Case{"a full disk at the first start", false, true}}) {
    SCOPED_TRACE(c.what);
    SetupTree t(ThreeNetworks());
    t.tree.WriteBytes("KORVEX.CFG", ExpectedPasswordBytes(on_file));
    // The file is written first and removed again where the case has none; in one case a directory
    // then takes its name. That leaves three states: a directory, the old file and nothing.
    if (c.directory_in_the_way || c.first_start) t.tree.Remove("KORVEX.CFG");
    if (c.directory_in_the_way) t.tree.MakeDir("KORVEX.CFG");
    const std::string after =
        c.first_start ? "  The new passwords were not saved; there are none in force.\r\n"
                      : "  The new passwords were not saved; the old ones stay in force.\r\n";
    Session run;
    // The old passwords are put in memory before the dialog runs, so that the loop below can tell
    // whether it took its new ones back.
    for (std::size_t i = 0; i < on_file.size(); ++i) {
      settings::SetPassword(run.s.passwords, i, on_file[i]);
    }
    for (int i = 0; i < 8; ++i) {
      run.terminal.Type("pw" + std::to_string(i));
      run.terminal.PushKeys({key::kEnter});
    }
    run.terminal.Type("y");
    ui::SetupEnd end;
    {
      fixtures::ScopedFullDisk full(c.directory_in_the_way ? RLIM_INFINITY : 0);
      end = ui::PasswordSetupDialog(run.screens, run.s);
    }
    // Unlike a settings file that cannot be written, this does not end the program.
    EXPECT_FALSE(end.end_program);
    // Batch mode says it on the console, where it stays in sight once the terminal is back.
    // With what kept the file from being written.
    EXPECT_EQ(end.console_message,
              "Error Opening KORVEX.CFG\r\n  " + end.write_failure + "\r\n" + after);
    EXPECT_NE(end.write_failure.find("KORVEX.CFG: "), std::string::npos) << end.write_failure;
    EXPECT_NE(end.write_failure.find(std::strerror(c.directory_in_the_way ? EISDIR : EFBIG)),
              std::string::npos)
        << end.write_failure;
    for (std::size_t i = 0; i < on_file.size(); ++i) {
      EXPECT_EQ(settings::PasswordText(run.s.passwords, i), on_file[i]) << i;
    }
    const std::string status = StatusText(run.screen);
    EXPECT_NE(status.find("Error Opening KORVEX.CFG"), std::string::npos) << status;
    // The sentence has two blanks in front and a carriage return and newline behind; substr(2,
    // size - 4) takes these four characters off, leaving what the window shows.
    EXPECT_NE(status.find(after.substr(2, after.size() - 4)), std::string::npos) << status;
    EXPECT_NE(run.screen.RowText(2).find("Encryption Password Configuration"), std::string::npos);
    // What has to be on the disk depends on the case: still nothing at a first start, the old
    // bytes on a full disk. With a directory there is no file to read.
    if (c.first_start) {
      EXPECT_FALSE(t.tree.Exists("KORVEX.CFG"));
    } else if (!c.directory_in_the_way) {
      EXPECT_EQ(t.tree.ReadBytes("KORVEX.CFG"), ExpectedPasswordBytes(on_file));
    }
  }
}

TEST(SetupViews, SettingsBoxIsCentredOnItsFirstLine) {
  SetupTree t(ThreeNetworks());
  Session run;
  run.s.net.sysop_name = "Ann";
  run.s.net.network_name = "TESTNET";
  run.s.net.node_number = 5;
  run.s.net.network_dir = "NET\\";
  run.s.net.editor_command = "";
  // Enter closes the box, so it is looked for on the terminal's last presented screen.
  run.terminal.PushKeys({key::kEnter});
  ui::ShowSettings(run.screens.display(), run.s.net);
  const std::vector<std::string> lines = ui::SettingsViewLines(run.s.net);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Hello, Ann, the current settings are:");
  EXPECT_EQ(lines[2], "Network Node #:  5");
  EXPECT_EQ(lines[4], "Editor        :  ");
  const textui::Screen& shown = run.terminal.last_presented();
  // The first line has 37 characters, so the box starts at column (80 - 37) / 2 = 21. The frame
  // takes that column and a margin the next, which puts the text at column 23 of row 8, index 22
  // in RowText.
  const int column = (80 - static_cast<int>(lines[0].size())) / 2;
  EXPECT_EQ(shown.At(column, 7).ch, 0xC9);
  EXPECT_EQ(shown.At(column, 7).attr, 0x71);
  EXPECT_EQ(shown.RowText(8).substr(static_cast<std::size_t>(column + 1), lines[0].size()),
            lines[0]);
  EXPECT_EQ(shown.At(column + 2, 8).attr, 0x79);
}

}  // namespace
