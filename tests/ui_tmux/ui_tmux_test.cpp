// korvex on a real terminal around the coordinator's editor. The editor is a small script that
// records its arguments and waits until the test lets it go, so the screen can be read while
// it runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/process.h"
#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using platform::ShellQuote;

bool WaitFor(const std::function<bool()>& done) {
  return fixtures::WaitUntil(done, 8000, 40);
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class EditorInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fixtures::TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    fixtures::NetworkSpec spec;
    spec.nodes = fixtures::Nodes({{1, 1}, {2, 1}});
    settings_ = fixtures::MakeNetwork(tree_, spec);
    const fs::path root = tree_.root();
    tree_.WriteFile("editor.sh",
                    "#!/bin/sh\n"
                    "echo EDITOR IS RUNNING\n"
                    "printf '%s\\n' \"$#\" \"$@\" > " +
                        ShellQuote((root / "args.new").string()) +
                        "\n"
                        "mv " +
                        ShellQuote((root / "args.new").string()) + " " +
                        ShellQuote((root / "args.txt").string()) +
                        "\n"
                        "while [ ! -e " +
                        ShellQuote((root / "go").string()) +
                        " ]; do sleep 0.05; done\n"
                        "rm -f " +
                        ShellQuote((root / "go").string()) + "\n");
    settings_.net.editor_command = "sh " + (root / "editor.sh").string();
    tree_.WriteSettings(settings_.net);
    fs::copy_file(fs::path(KORVEX_SOURCE_DIR) / "data" / "KORVEX.INI", root / "KORVEX.INI");
    fs::copy_file(fs::path(KORVEX_BINARY_DIR) / "KORVEX.HLP", root / "KORVEX.HLP");
    const std::string command =
        "cd " + ShellQuote(root.string()) +
        " && env -u LC_ALL -u LC_CTYPE -u KORVEX_CHARSET TERM=tmux-256color LANG=C.UTF-8 " +
        launcher_ + ShellQuote(std::string(KORVEX_BINARY_DIR) + "/korvex") + "; sleep 30";
    session_ = std::make_unique<fixtures::TmuxSession>("ui", 80, 25, command);
    ASSERT_TRUE(WaitFor([&] { return Capture().find("Status Window") != std::string::npos; }))
        << Capture();
  }

  std::string Capture() { return session_->Text(); }
  void Keys(const std::string& keys) { session_->Keys(keys); }
  bool Shows(const std::string& text) {
    return WaitFor([&] { return Capture().find(text) != std::string::npos; });
  }
  // The editor's arguments, once it has started; the count first.
  std::string EditorArgs() {
    const fs::path args = tree_.root() / "args.txt";
    if (!WaitFor([&] { return fs::exists(args); })) return "(the editor did not start)";
    std::string text = ReadAll(args);
    fs::remove(args);
    return text;
  }
  void LetEditorGo() { tree_.WriteFile("go", ""); }
  // The Entire Net pull-down's Edit Which menu, open on a tree with FBACKHDR.NET: the screen
  // then, or empty when it did not come.
  std::string OpenEditWhich() {
    tree_.WriteFile("NET\\FBACKHDR.NET", "header\r\n");
    Keys("e");
    if (!Shows("Edit Options")) return {};
    Keys("e");
    if (!Shows("Edit Which")) return {};
    return Capture();
  }

  // What korvex is started through, before its path; empty for the user's shell itself.
  std::string launcher_;
  fixtures::BbsTree tree_{false};
  settings::SettingsInForce settings_;
  std::unique_ptr<fixtures::TmuxSession> session_;
};

TEST_F(EditorInTmux, ScreenHandedOverAndRestoredExactly) {
  const std::string before = OpenEditWhich();
  ASSERT_FALSE(before.empty()) << Capture();

  Keys("f");
  const std::string net = fs::weakly_canonical(tree_.root() / "NET").string();
  EXPECT_EQ(EditorArgs(), "1\n" + net + "/FBACKHDR.NET\n");
  ASSERT_TRUE(Shows("EDITOR IS RUNNING"));
  const std::string during = Capture();
  EXPECT_EQ(during.find("Status Window"), std::string::npos) << during;
  LetEditorGo();
  EXPECT_TRUE(WaitFor([&] { return Capture() == before; })) << Capture();

  // A typed name with shell characters in it reaches the editor as one name.
  Keys("s");
  ASSERT_TRUE(Shows("Please Enter File(s) To Edit"));
  Keys(ShellQuote("a'b;x") + " Enter");
  EXPECT_EQ(EditorArgs(), "1\n" + net + "/A'B;X\n");
  LetEditorGo();
  EXPECT_TRUE(Shows("A'B;X NOT found, creating it!"));
  EXPECT_FALSE(fs::exists(tree_.root() / "X"));
}

// As started by a daemon that ignores SIGCHLD, which the program inherits.
class EditorInTmuxWithChildSignalIgnored : public EditorInTmux {
 protected:
  EditorInTmuxWithChildSignalIgnored() {
    launcher_ = "bash -c " + ShellQuote("trap '' CHLD; exec \"$0\"") + " ";
  }
};

TEST_F(EditorInTmuxWithChildSignalIgnored, TheEditorThatRanIsNotReportedAsNotStarted) {
  const std::string before = OpenEditWhich();
  ASSERT_FALSE(before.empty()) << Capture();
  Keys("f");
  ASSERT_NE(EditorArgs(), "(the editor did not start)");
  LetEditorGo();
  EXPECT_TRUE(WaitFor([&] { return Capture() == before; })) << Capture();
  EXPECT_EQ(Capture().find("could not be started"), std::string::npos) << Capture();
}

}  // namespace
