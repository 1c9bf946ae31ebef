// The menu's wiring, a row per item: the keys that reach and run it, the files present, the
// packets it must append (made here from the inputs, with the fixtures' own packet and
// encryption code), a text it must show and the programs it must start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/message_text.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/fixed_clock.h"
#include "tests/fixtures/spool_packets.h"
#include "tests/fixtures/update_reference.h"
#include "textui/keys.h"
#include "textui/terminal.h"
#include "ui/main_menu.h"
#include "ui/screens.h"
#include "ui/tests/menu_rig.h"

namespace {

using fixtures::Packet;

using ui_test::kAllNodes;
using ui_test::kEditorBody;
using ui_test::kFilePassword;
using ui_test::Ssm;
// Nodes 1 and 12 are the rig's group 1. Node 1 is also the sender, yet it stays in the list, so a
// send to group 1 reports 2 Systems.
const std::vector<std::uint16_t> kGroup1 = {1, 12};

// Every presented screen, kept, so a text that was shown and went is still found.
class KeptScreens : public textui::HeadlessTerminal {
 public:
  // The screen is copied as it stands at this call, so later drawing on the same Screen object
  // cannot change what was kept. The base class still has to get it, because it remains the
  // terminal the menu runs on.
  void Present(const textui::Screen& screen) override {
    HeadlessTerminal::Present(screen);
    screens.push_back(screen);
  }
  // Notes when the menu asks for more keys than the row gave.
  textui::Event NextEvent() override {
    // This is tested before the base call, because that call may take the last waiting key. Tested
    // afterwards, a script that fits exactly would look as if it had run out.
    if (pending() == 0) ran_dry = true;
    return HeadlessTerminal::NextEvent();
  }
  // Whether the status window (rows 21-23) or, with `anywhere`, any row showed `text`.
  bool Showed(const std::string& text, bool anywhere) const {
    // All kept screens are searched, not just the last, so a status line that has since scrolled
    // away or been covered still counts.
    for (const textui::Screen& shown : screens) {
      for (int row = anywhere ? 1 : 21; row <= (anywhere ? textui::kRows : 23); ++row) {
        const std::string line = shown.RowText(row);
        // The offset is 0-based and columns are 1-based, so substr(3, 74) is columns 4 to 77,
        // without the outer columns of the row. The text must stand on a single row: a message
        // that wraps is not found whole, so a row of the table should name a part that fits on one
        // line.
        if ((anywhere ? line : line.substr(3, 74)).find(text) != std::string::npos) return true;
      }
    }
    return false;
  }
  std::vector<textui::Screen> screens;
  bool ran_dry = false;
};

// What each file of a row holds; BBSLIST.0 lists the groups 1, 2, 3 and 6.
std::string ContentsOf(const std::string& name) {
  // BBSLIST.0 is written by the rig, not by the table, and the menu takes its groups from it. The
  // expected packet must therefore carry that same list and not the made-up contents the other
  // files get.
  if (name == "BBSLIST.0") return ui_test::kAreaList;
  return "contents of " + name + "\r\n";
}

// A packet from the rig's own node 1.
Packet Make(std::uint16_t to_system, std::uint16_t to_user, std::uint16_t main_type,
            std::uint16_t minor_type, std::uint16_t method, std::vector<std::uint16_t> to,
            std::vector<std::uint8_t> payload) {
  // The third argument is the sending node, fixed at 1. Callers give either a list in `to` with
  // to_system 0, or an empty list with the one node in to_system.
  return fixtures::MakePacket(to_system, to_user, 1, main_type, minor_type, method, std::move(to),
                              std::move(payload));
}

// NET\<name> with ContentsOf(name), as a file update to `to`, or to one node.
Packet File(const std::string& name, std::vector<std::uint16_t> to = kAllNodes,
            const std::string& password = kFilePassword) {
  // The payload is built with method 10 and the given password, from the same ContentsOf that
  // filled the file on disk. A send with the wrong name, contents or password thus gives a
  // different packet. The password can be passed in for the row that changes it in Setup first.
  return fixtures::FileUpdateToAll(
      1, std::move(to),
      fixtures::ReferenceUpdatePayload(password, 10, name, fixtures::BytesOf(ContentsOf(name))));
}
// FileUpdateToAll takes a list of nodes and no single destination, so the packet is made with an
// empty list and its to_system filled in afterwards.
Packet FileToNode(const std::string& name, std::uint16_t node) {
  Packet p = File(name, {});
  p.to_system = node;
  return p;
}

// The text of the system message that follows some file sends. Rows such as WWIVNEWS.NET expect it
// as a second packet, while others such as NETWORKS.LST expect the file alone.
std::string GotNew(const std::string& name) {
  return "Got New " + name + " For TESTNET";
}

// A ping is main type 20 with a single '!' as payload and method 0, so no password plays a part.
Packet Ping(std::vector<std::uint16_t> to, std::uint16_t to_system = 0) {
  return Make(to_system, 1, 20, 0, 0, std::move(to), {'!'});
}

// A message of ours: title, its end, the heading lines, the editor's text and the tagline.
std::vector<std::uint8_t> Message(const std::string& title, char title_end) {
  // The tagline is taken from the program itself, so this test checks that it is there and in its
  // place, not its wording.
  const auto tag = commands::Tagline();
  // Adding title_end as a char keeps a zero byte, which a post needs after its title; mail passes
  // '\r'. The date is predictable because the rig's clock is fixed. "\x04" is a string of its own
  // because the '0' after it would otherwise be read as a further digit of the escape.
  return fixtures::BytesOf(title + title_end + "Test Sysop #1 @1\r\n" +
                           fixtures::DateLine(fixtures::kFixedNetTime) + "\r\n" + "\x04" +
                           "0R [Korvex v2.40] - @1.TESTNET\r\n" + kEditorBody +
                           std::string(tag.begin(), tag.end()));
}

// Puts a name and its ending zero byte before a message, the form a post's payload has: "GENERAL",
// 0, then the title. The row types "general", so it also checks that the name is sent in capitals.
std::vector<std::uint8_t> Prefixed(const std::string& name, std::vector<std::uint8_t> rest) {
  std::vector<std::uint8_t> out = fixtures::BytesOf(name);
  out.push_back(0);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Two packets in this order: the mail under method 511 with the password "Everyone", then the
// verification. The same time stamp opens the mail's title and is the whole payload of the second
// packet.
std::vector<Packet> MailToAll() {
  const std::string stamp = std::to_string(fixtures::kFixedNetTime);
  return {
      Make(0, 1, 14, 0, 511, kAllNodes,
           fixtures::ReferenceUpdatePayload("Everyone", 511, "MAIL.TMP",
                                            Message(stamp + " Mail To All TESTNET SysOps", '\r'))),
      Make(0, 1, 15, 99, 99, kAllNodes, fixtures::BytesOf(stamp))};
}

// Node 7 is the only member of group 2, and 258 is the method to which the rig gives the password
// "Group2". Unlike the mail to the whole net, the title has no time stamp and no verification
// packet follows.
Packet MailToGroup2() {
  return Make(0, 1, 14, 0, 258, {7},
              fixtures::ReferenceUpdatePayload(
                  "Group2", 258, "MAIL.TMP", Message("Mail To All TESTNET Group 2 SysOps", '\r')));
}

// The first of the network directory's files by name, as the chooser lists them.
std::string FirstNetFile() {
  // The path is relative, so the rig's tree must be the current directory when this runs.
  // Directory iteration has no set order, hence the sort.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("NET")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names.empty() ? "" : names.front();
}

// One menu item's case. An empty `packets` or `programs` is itself a demand, that nothing is sent
// or started, while an empty `status` or `shown` is simply not checked.
struct Row {
  const char* item;
  // Typed from the bar; '\n' is Enter, '\x1b' Escape and '\x7f' Delete. The keys end the menu.
  std::string keys;
  // Files written before the run (each with ContentsOf its name), beside BBSLIST.0 and the
  // node directory every row has.
  std::vector<std::string> files;
  // Compared one by one with the spool, so they must be listed in the order the menu appends them.
  std::vector<Packet> packets;
  std::string status;      // shown in the status window
  std::string shown = {};  // shown anywhere on the screen
  // A part of each program line run (the editor, the sub-list module), in order; "*" stands
  // for the first file of the network directory.
  std::vector<std::string> programs = {};
};

// Kept as a separate string so that it can stand before any letter: written inside a literal,
// "\x1b" followed by a letter from a to f would be read as one longer escape. It must be defined
// before the two strings below, which are built from it at start-up.
const std::string kEsc = "\x1b";
const std::string kLeave = kEsc + kEsc;                // a pull-down, then the bar
const std::string kLeaveSubmenu = kEsc + kEsc + kEsc;  // a submenu of a pull-down too

std::vector<Row> Rows() {
  // The eight answers to the password questions. The second is the new method-10 password, and the
  // file sent later in that row must be encrypted with it.
  const std::string new_passwords = "one\nNewPass10\ng1\ng2\ng3\ng4\ng5\nall\n";
  // To read a row, take "m1notes.txt\n12\n": m opens Miscellaneous, 1 picks the item, then come
  // the file name and the node. An extra kEsc before the leaving keys closes a form or list that
  // is still open. Complete Net Update shows that files missing for a listed group are reported
  // and skipped: only groups 0 and 1 have files, and the status ends at CONNECT.6. Rows that start
  // a program but check no `shown` text need the "" to keep the fields in place.
  return {
      // --- Entire Net ---
      {"Entire Net / BBSLIST.* Update",
       "eb" + kLeave,
       {"NET\\BBSLIST.2", "NET\\BBSLIST.NET"},
       {File("BBSLIST.0"), File("BBSLIST.2"), File("BBSLIST.NET")},
       "Sent 'BBSLIST.NET' to 4 Systems"},
      {"Entire Net / CONNECT.* Update",
       "ec" + kLeave,
       {"NET\\CONNECT.0", "NET\\CONNECT.1", "NET\\CONNECT.NET", "NET\\BBSLIST.1"},
       {File("CONNECT.0"), File("CONNECT.1"), File("CONNECT.NET")},
       "Sent 'CONNECT.NET' to 4 Systems"},
      {"Entire Net / Complete Net Update",
       "eu" + kLeave,
       {"NET\\CONNECT.0", "NET\\BBSLIST.1", "NET\\CONNECT.1", "NET\\BBSLIST.NET"},
       {File("BBSLIST.0"), File("CONNECT.0"), File("BBSLIST.1"), File("CONNECT.1")},
       "File CONNECT.6 Not found"},
      {"Entire Net / Mail To All SysOps",
       "em" + kLeave,
       {},
       MailToAll(),
       "Sent Mail Verification To 4 Systems",
       "",
       {"MAIL2.TMP"}},
      {"Entire Net / DE File Update",
       "ed1.exe\n" + kLeave,
       {"NET\\DE1.EXE"},
       {File("DE1.EXE")},
       "Sent 'DE1.EXE' to 4 Systems"},
      {"Entire Net / Network SSM",
       "enHello all\n" + kLeave,
       {},
       {Ssm(kAllNodes, 99,
            "\x03"
            "4[Network SSM]:\x03"
            "2  Hello all")},
       "Sent SSM to 4 Systems"},
      {"Entire Net / Specific BBSLIST",
       "es2\n" + kLeave,
       {"NET\\BBSLIST.2"},
       {File("BBSLIST.2")},
       "Sent BBSLIST.2 to 4 Systems"},
      {"Entire Net / Specific CONNECT",
       "epnet\n" + kLeave,
       {"NET\\CONNECT.NET"},
       {File("CONNECT.NET")},
       "Sent 'CONNECT.NET' to 4 Systems"},
      {"Entire Net / Edit Options / BBSLIST.*",
       "eeb\n" + kLeaveSubmenu,
       {"NET\\BBSLIST.2", "NET\\BBSLIST.NET"},
       {},
       "",
       "Which File",
       {"/NET/BBSLIST.0'"}},
      {"Entire Net / Edit Options / Specific file",
       "eesnotes.txt\n" + kLeaveSubmenu,
       {"NET\\NOTES.TXT"},
       {},
       "Found NOTES.TXT, editing it.",
       "",
       {"/NET/NOTES.TXT'"}},

      // --- More Update Options ---
      {"More Update Options / Add System(s)",
       "eoa" + kEsc + kLeaveSubmenu,
       {},
       {},
       "Aborted!",
       "Add/Edit A System -- Please Input The Following"},
      {"More Update Options / Delete System(s)",
       "eod999\nn" + kLeaveSubmenu,
       {},
       {},
       "Can't delete @999, it doesn't exist!"},
      {"More Update Options / Edit System(s)",
       "eos20\n" + kEsc + "n" + kLeaveSubmenu,
       {},
       {},
       "Gathering extra info on @20...",
       "Add/Edit A System -- Please Input The Following"},
      {"More Update Options / Validate GC Updates",
       "eov" + kLeaveSubmenu,
       {},
       {},
       "No GC Updates Pending"},
      {"More Update Options / Transmit GC Updates",
       "eot" + kLeaveSubmenu,
       {"NET\\BBSLIST.513", "NET\\CONNECT.1"},
       {File("BBSLIST.513"), File("CONNECT.1")},
       "Sent 'CONNECT.1' to 4 Systems"},
      {"More Update Options / Find a System, then Edit System on the match",
       "eofsystem 7\n\n" + kEsc + kLeaveSubmenu,
       {},
       {},
       "Gathering extra info on @7...",
       " Find a System: system 7 "},
      {"More Update Options / Find a System, nothing found",
       "eofnobody\n" + kLeaveSubmenu,
       {},
       {},
       "No system matches 'nobody'"},
      {"More Update Options / Find a System, empty entry",
       "eof\n" + kLeaveSubmenu,
       {},
       {},
       "Aborted!"},
      // The only line removed, the second look finds nothing.
      {"More Update Options / Review Pending Updates, a line removed",
       "eor\x7fy" + kEsc + "r" + kLeaveSubmenu,
       {"NET\\BBSLIST.513"},
       {},
       "No pending updates",
       "Group 1, BBSLIST.513"},
      {"More Update Options / Edit Options / WWIVNEWS.NET",
       "eoew" + kEsc + kLeaveSubmenu,
       {"NET\\WWIVNEWS.NET"},
       {},
       "",
       "",
       {"/NET/WWIVNEWS.NET'"}},

      // --- Group Specific ---
      {"Group Specific / Send Group BBSLIST",
       "gb1\n" + kLeave,
       {"NET\\BBSLIST.1"},
       {File("BBSLIST.1", kGroup1)},
       "Sent BBSLIST.1 to 2 Systems"},
      {"Group Specific / Send Group CONNECT",
       "gc1\n" + kLeave,
       {"NET\\CONNECT.1"},
       {File("CONNECT.1", kGroup1)},
       "Sent CONNECT.1 to 2 Systems"},
      {"Group Specific / Complete Group Update",
       "gg1\n" + kLeave,
       {"NET\\BBSLIST.1", "NET\\CONNECT.1"},
       {File("BBSLIST.1", kGroup1), File("CONNECT.1", kGroup1)},
       "Sent CONNECT.1 to 2 Systems"},
      {"Group Specific / Mail To All Group SysOps",
       "gm2\n" + kLeave,
       {},
       {MailToGroup2()},
       "Sent mail to 1 Systems",
       "",
       {"MAIL2.TMP"}},
      {"Group Specific / Send Group DE Files",
       "gd1\n" + kLeave,
       {"NET\\DE257.EXE"},
       {File("DE257.EXE", kGroup1), Ssm(kGroup1, 1000, GotNew("DE257.EXE"))},
       "Sent SSM to 2 Systems"},
      {"Group Specific / Send A Group SSM",
       "gsFor group two\n2\n" + kLeave,
       {},
       {Ssm({7}, 1000,
            "\x03"
            "4[Group SSM]:\x03"
            "5  For group two")},
       "Sent SSM to 1 Systems"},
      {"Group Specific / Edit Options / CONNECT.*",
       "gec\n" + kLeaveSubmenu,
       {"NET\\CONNECT.0", "NET\\CONNECT.NET"},
       {},
       "",
       "Which File",
       {"/NET/CONNECT.0'"}},
      {"Group Specific / Edit Options / *.*",
       "ge*\n" + kLeaveSubmenu,
       {"NET\\NOTES.TXT"},
       {},
       "",
       "Which File",
       {"*"}},

      // --- Miscellaneous/Other ---
      {"Miscellaneous / Sub List Options, with the module",
       "ms" + kLeave,
       {"korvexsc.exe"},
       {},
       "Loading KorvexSC...Done!",
       "",
       {"korvexsc.exe' @"}},
      {"Miscellaneous / WWIVNEWS.NET Update",
       "mw" + kLeave,
       {"NET\\WWIVNEWS.NET"},
       {File("WWIVNEWS.NET"), Ssm(kAllNodes, 99, GotNew("WWIVNEWS.NET"))},
       "Sent SSM to 4 Systems"},
      {"Miscellaneous / NETWORKS.LST Update",
       "mn" + kLeave,
       {"NET\\NETWORKS.LST"},
       {File("NETWORKS.LST")},
       "Sent 'NETWORKS.LST' to 4 Systems"},
      {"Miscellaneous / FBACKHDR.NET Update",
       "mb" + kLeave,
       {"NET\\FBACKHDR.NET"},
       {File("FBACKHDR.NET")},
       "Sent 'FBACKHDR.NET' to 4 Systems"},
      {"Miscellaneous / Send Misc. File",
       "mfnotes.txt\n" + kLeave,
       {"NET\\NOTES.TXT"},
       {File("NOTES.TXT"), Ssm(kAllNodes, 99, GotNew("NOTES.TXT"))},
       "Sent SSM to 4 Systems"},
      {"Miscellaneous / Send File to 1 Node",
       "m1notes.txt\n12\n" + kLeave,
       {"NET\\NOTES.TXT"},
       {FileToNode("NOTES.TXT", 12), Ssm({}, 99, GotNew("NOTES.TXT"), 12)},
       "Sent 'NOTES.TXT' to @12"},
      {"Miscellaneous / E-Mail Someone",
       "mm12\n7\nBy number\n" + kLeave,
       {},
       {Make(7, 12, 2, 0, 0, {}, Message("By number", '\r'))},
       "Sent Net E-mail to User #12 @7",
       "",
       {"MAIL2.TMP"}},
      {"Miscellaneous / Post a Message",
       "mpgeneral\nFirst post\n" + kLeave,
       {},
       {Make(1, 0, 26, 0, 0, {}, Prefixed("GENERAL", Message("First post", '\0')))},
       "Message posted on sub-type GENERAL!",
       "",
       {"MAIL2.TMP"}},
      {"Miscellaneous / Post a Message, on a sub-type number past 16 bits",
       "mp70000\nToo far\n" + kLeave,
       {},
       {},
       "Invalid sub-type 70000 (a sub-type number is 0 to 65535)!  Aborting!"},
      {"Miscellaneous / Edit Options / FBACKHDR.NET",
       "mef" + kLeaveSubmenu,
       {"NET\\FBACKHDR.NET"},
       {},
       "",
       "",
       {"/NET/FBACKHDR.NET'"}},

      // --- Options (Sub List Options without the module) ---
      {"Options / Ping Entire Net",
       "msp" + kLeaveSubmenu,
       {"NET\\SUBS.INF"},
       {Ping(kAllNodes)},
       "Sent Ping to 4 Systems"},
      {"Options / Ping 1 Node",
       "ms112\n" + kLeaveSubmenu,
       {},
       {Ping({}, 12)},
       "Sending ping to @12...Sent"},
      {"Options / SUBS.LST Update",
       "mss" + kLeaveSubmenu,
       {"NET\\SUBS.LST"},
       {File("SUBS.LST")},
       "Sent 'SUBS.LST' to 4 Systems"},
      {"Options / Send CATEG.NET",
       "msc" + kLeaveSubmenu,
       {"NET\\CATEG.NET"},
       {File("CATEG.NET")},
       "Sent 'CATEG.NET' to 4 Systems"},
      {"Options / Edit Options / NETWORKS.LST",
       "msen" + kEsc + kLeaveSubmenu,
       {"NET\\NETWORKS.LST"},
       {},
       "",
       "",
       {"/NET/NETWORKS.LST'"}},

      // --- Setup ---
      {"Setup / Change Setup, declined",
       "scn" + kLeave,
       {},
       {},
       "",
       "Are you sure you want to modify the current settings (Y/N)?"},
      {"Setup / View Setup", "sv\n" + kLeave, {}, {}, "", "Network Name  :  TESTNET"},
      // The new method-10 password is the one the next file send uses.
      {"Setup / Setup Passwords, then a file sent with the new one",
       "ssy" + new_passwords + "y\n" + kEsc + "mn" + kLeave,
       {"NET\\NETWORKS.LST"},
       {File("NETWORKS.LST", kAllNodes, "NewPass10")},
       "Sent 'NETWORKS.LST' to 4 Systems",
       "Encryption Password Configuration"},
      {"Setup / View Passwords", "sp\n" + kLeave, {}, {}, "", "Method  10:  FilePass"},
      {"Quit", "q", {}, {}, ""},
  };
}

// The menu on a fresh network of four nodes in groups 1, 2, 1 and 3; groups 1, 2, 3 and 6 are
// listed.
struct MenuRun : ui_test::MenuRig<KeptScreens> {
  void Script(const std::string& keys) {
    for (char c : keys) {
      if (c == '\n') {
        terminal.PushKeys({textui::key::kEnter});
      } else if (c == '\x1b') {
        terminal.PushKeys({textui::key::kEscape});
      } else if (c == '\x7f') {
        terminal.PushKeys({textui::key::kDelete});
      } else {
        terminal.Type(std::string(1, c));
      }
    }
  }
};

// Each row gets its files and keys, runs the menu to its end, and is then judged by what is left
// behind: the spool NET\P99.NET, the kept screens and the command lines the rig recorded.
TEST(MenuWiring, EveryItemOfEveryMenuSendsWhatItShould) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.item);
    // A new rig for each row, so neither spooled packets nor a password changed in Setup can reach
    // the next one.
    MenuRun run;
    for (const std::string& path : row.files) {
      // Contents depend on the bare name: "NET\BBSLIST.2" gives "BBSLIST.2", and "korvexsc.exe",
      // with no backslash, is used whole. This matches File(), which is also given bare names.
      const std::size_t slash = path.find('\\');
      const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
      run.tree.WriteFile(path, ContentsOf(name));
    }
    const std::vector<Packet>& want = row.packets;
    run.Script(row.keys);
    // Taken before the run, because the menu may add files of its own to the directory, such as
    // P99.NET or MAIL2.TMP, and these could change which name comes first.
    const std::string first_file = FirstNetFile();

    const ui::SetupEnd end = ui::RunMainMenu(*run.screens, run.s);
    EXPECT_FALSE(end.end_program);
    // Together with the next check this shows that the script fits exactly: leftover keys mean the
    // menu closed too early, and a dry terminal means it was still waiting.
    EXPECT_EQ(run.terminal.pending(), 0u) << "keys left over";
    EXPECT_FALSE(run.terminal.ran_dry) << "the keys did not end the menu";

    std::vector<Packet> got;
    std::string error;
    // No spool file leaves `got` empty, which is right for the rows that expect no packets.
    if (run.tree.Exists("NET\\P99.NET")) {
      EXPECT_TRUE(fixtures::SplitSpool(run.tree.ReadBytes("NET\\P99.NET"), got, error)) << error;
    }
    // An assertion, because the loop below indexes both lists by the same number. A failure here
    // ends the whole test, so later rows are not run.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(fixtures::SamePacket(got[i], want[i], run.clock.now())) << "packet " << i;
    }
    if (!row.status.empty()) {
      EXPECT_TRUE(run.terminal.Showed(row.status, false)) << row.status;
    }
    if (!row.shown.empty()) {
      EXPECT_TRUE(run.terminal.Showed(row.shown, true)) << row.shown;
    }
    // This also catches a program started by a row that names none.
    ASSERT_EQ(run.programs.size(), row.programs.size());
    for (std::size_t i = 0; i < row.programs.size(); ++i) {
      // The closing quote ends the match at the end of the file name, so a longer name that begins
      // the same way does not pass. Only a part is compared, since the start of the path depends
      // on where the tree was made.
      const std::string part =
          row.programs[i] == "*" ? "/NET/" + first_file + "'" : row.programs[i];
      EXPECT_NE(run.programs[i].find(part), std::string::npos) << run.programs[i];
    }
  }
}

}  // namespace
