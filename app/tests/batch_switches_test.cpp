#include "app/batch_switches.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "platform/signals.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/fixed_clock.h"
#include "tests/fixtures/spool_packets.h"
#include "tests/fixtures/update_reference.h"

namespace {

TEST(BatchHelp, TextStandsByteForByte) {
  const std::string want =
      "\r\nKorvex v2.40 - Valid Command Line Arguments:\r\n" + std::string(44, '\xCD') +
      "\r\n"
      "/? or -H will give you this list (ie. KORVEX /h)\n"
      "/U or -U will perform a COMPLETE network update (ie.  KORVEX /U)\n"
      "/Bxxx or -Bxxx will update BBSLIST.xxx (ie.  KORVEX /B1)\n"
      "/Cxxx or -Cxxx will update CONNECT.xxx (ie.  KORVEX /c0)\n"
      "(KORVEX /Bnet and/or /Cnet will send out BBSLIST.NET and/or CONNECT.NET)\n"
      "/F or -F will perform a FBACKHDR.NET update (ie.  KORVEX /f)\n"
      "/@ or -@ will send out the file after the @ (ie. KORVEX /@testfile.txt)\n"
      "/N or -N will perform a NETWORKS.LST update (ie.  KORVEX /n)\n"
      "/W or -W will perform a WWIVNEWS.NET update (ie.  KORVEX /w)\n"
      "/S or -S will run Korvex's setup (ie.  KORVEX /s)\n"
      "/P or -P will run Korvex's password setup (ie.  KORVEX /p)\n\n"
      "As of Korvex v2.30, multiple arguments are allowed(ie. KORVEX /u /W /F /n ...)\r\n"
      "\nTyping 'KORVEX' with no parameters will take you to the main menu\n";
  EXPECT_EQ(app::BatchHelpText(), want);
}

TEST(BatchSwitches, NodeListFileNames) {
  const struct {
    const char* arg;
    const char* bbslist;
  } cases[] = {
      {"/b12", "BBSLIST.12"},       {"/B1234", "BBSLIST.123"}, {"/Bnet", "BBSLIST.NET"},
      {"/bNothing", "BBSLIST.NET"}, {"/B", "BBSLIST."},        {"-B0", "BBSLIST.0"},
      {"/Bx7", "BBSLIST.x7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::NodeListFileOfSwitch(c.arg, "BBSLIST"), c.bbslist) << c.arg;
  }
  EXPECT_EQ(app::NodeListFileOfSwitch("/cnet", "CONNECT"), "CONNECT.NET");
}

class CompleteUpdateTest : public ::testing::Test {
 protected:
  CompleteUpdateTest() {
    fixtures::NetworkSpec spec;
    spec.own_node = 1;
    spec.nodes = fixtures::Nodes({{1, 1}, {2, 2}, {3, 1}});
    spec.passwords = fixtures::Passwords({{10, "pw10"}});
    s = fixtures::MakeNetwork(tree, spec);
    for (const char* f :
         {"CONNECT.0", "BBSLIST.NET", "CONNECT.NET", "BBSLIST.1", "CONNECT.1", "BBSLIST.2",
          "CONNECT.2", "BBSLIST.3", "CONNECT.3", "BBSLIST.12", "CONNECT.12"}) {
      tree.WriteFile(std::string("NET/") + f, std::string("contents of ") + f);
    }
  }
  // The files the spool holds, in order, each checked against the packet the file makes.
  std::vector<std::string> SentFiles() {
    std::vector<fixtures::Packet> packets;
    std::string error;
    EXPECT_TRUE(fixtures::SplitSpool(tree.ReadBytes("NET/P99.NET"), packets, error)) << error;
    std::vector<std::string> names;
    for (const auto& p : packets) {
      // The envelope's name field; the chain stops at the short password's zero.
      std::string name;
      for (std::size_t i = 25; i < 38 && p.payload.at(i) != 0; ++i) {
        name += static_cast<char>(p.payload[i]);
      }
      auto expected = fixtures::FileUpdateToAll(
          1, {1, 2, 3},
          fixtures::ReferenceUpdatePayload("pw10", 10, name, tree.ReadBytes("NET/" + name)));
      EXPECT_TRUE(fixtures::SamePacket(p, expected, clock.now())) << name;
      names.push_back(name);
    }
    return names;
  }
  fixtures::FixedClock clock;
  fixtures::BbsTree tree;
  settings::SettingsInForce s;
  platform::BufferPort console;
};

TEST_F(CompleteUpdateTest, GroupListVariants) {
  const std::vector<std::string> fixed_start{"BBSLIST.0", "CONNECT.0"},
      fixed_end{"BBSLIST.NET", "CONNECT.NET"};
  auto with = [&](std::vector<std::string> middle) {
    std::vector<std::string> all = fixed_start;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), fixed_end.begin(), fixed_end.end());
    return all;
  };
  const struct {
    const char* why;
    std::string group_list;
    std::vector<std::string> sent;
  } cases[] = {
      {"area marker", "Groups\r\n:A areas\r\n1 North\r\n2 South\r\n",
       with({"BBSLIST.1", "CONNECT.1", "BBSLIST.2", "CONNECT.2"})},
      {"lower-case marker", "Groups\r\n:a\r\n12 x\r\n", with({"BBSLIST.12", "CONNECT.12"})},
      {"comment instead of marker", "Groups\r\n; no areas\r\n1\r\n", with({})},
      // Group 0's lists went first: a line naming no group does not send them again.
      {"blank, text-only and group-0 lines are skipped", "G\r\n:A\r\n1\r\n\r\nNorth\r\n 0\r\n2\r\n",
       with({"BBSLIST.1", "CONNECT.1", "BBSLIST.2", "CONNECT.2"})},
      // The number is read as atoi reads it, a sign allowed, as every reader of the list does.
      {"a signed group number names its group", "G\r\n:A\r\n +2 South\r\n",
       with({"BBSLIST.2", "CONNECT.2"})},
      {"only one line", "Groups\r\n", with({})},
      // A long line is one line: its rest names no group, and a long title hides none.
      {"a line over 78 characters is one group", "G\r\n:A\r\n1" + std::string(77, ' ') + "2\r\n",
       with({"BBSLIST.1", "CONNECT.1"})},
      {"a title over 78 characters", std::string(100, 'T') + "\r\n:A\r\n3\r\n",
       with({"BBSLIST.3", "CONNECT.3"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    tree.Remove("NET/P99.NET");
    tree.WriteFile("NET/BBSLIST.0", c.group_list);
    app::RunCompleteUpdate(console, s);
    EXPECT_EQ(SentFiles(), c.sent);
  }
}

TEST_F(CompleteUpdateTest, MissingFilesAreReportedAndSkipped) {
  tree.Remove("NET/CONNECT.0");
  tree.WriteFile("NET/BBSLIST.0", "G\r\n:A\r\n5\r\n");
  app::RunCompleteUpdate(console, s);
  EXPECT_EQ(SentFiles(), (std::vector<std::string>{"BBSLIST.0", "BBSLIST.NET", "CONNECT.NET"}));
  EXPECT_NE(console.text.find("\r\n!! ERROR:  File CONNECT.0 Not found !!\r\n"), std::string::npos);
  EXPECT_NE(console.text.find("\r\n!! ERROR:  File BBSLIST.5 Not found !!\r\n"), std::string::npos);
  EXPECT_NE(console.text.find("\r\n!! ERROR:  File CONNECT.5 Not found !!\r\n"), std::string::npos);
}

TEST_F(CompleteUpdateTest, SetupSwitchChangesTheSettingsForTheSwitchesAfterIt) {
  // The network setup hook moves us to a second network; the /W after it sends there.
  tree.WriteFile("NET/WWIVNEWS.NET", "first");
  tree.WriteFile("NET2/WWIVNEWS.NET", "second");
  tree.WriteNodeDirectory("NET2\\", fixtures::Nodes({{1, 1}, {2, 2}, {3, 1}}));
  int network_runs = 0, password_runs = 0;
  app::SetupHooks hooks;
  hooks.network_setup = [&](settings::SettingsInForce& in_force) {
    ++network_runs;
    in_force.net.network_dir = "NET2\\";
  };
  hooks.password_setup = [&](settings::SettingsInForce&) { ++password_runs; };
  app::RunSwitches(console, s, {"/w", "-S", "/p", "/W"}, hooks);
  EXPECT_EQ(network_runs, 1);
  EXPECT_EQ(password_runs, 1);
  EXPECT_EQ(tree.ReadFile("NET/P99.NET").size(), 24u + 6u + 124u + 5u);
  EXPECT_EQ(tree.ReadFile("NET2/P99.NET").size(), 24u + 6u + 124u + 6u);
}

// A termination signal ends batch mode before the next argument is looked at: one that would
// be refused is not reported, counted or logged after the run was told to stop. In a child,
// since a noted signal stays noted for the process.
TEST_F(CompleteUpdateTest, NoArgumentIsLookedAtAfterATerminationSignal) {
  EXPECT_EXIT(
      {
        platform::NoteTermination();
        app::SetupHooks hooks;
        hooks.network_setup = [](settings::SettingsInForce&) { ::raise(SIGTERM); };
        app::RunSwitches(console, s, {"-S", "/@f\xEFle", "/Z", "/W"}, hooks);
        std::exit(
            console.text.empty() && console.failures() == 0 && !tree.Exists("NET/P99.NET") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
