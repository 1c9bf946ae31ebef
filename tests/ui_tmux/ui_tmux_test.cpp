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
#include <string>
#include <thread>

#include "platform/process.h"
#include "tests/fixtures/bbs_tree.h"

namespace {

namespace fs = std::filesystem;
using platform::ShellQuote;

std::string RunOutput(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int rc = pclose(pipe);
  if (status != nullptr) *status = rc;
  return out;
}

bool WaitFor(const std::function<bool()>& done, int timeout_ms = 8000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return done();
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class EditorInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    RunOutput("command -v tmux >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "tmux is not installed";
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
    session_ = "korvex-ui-" + std::to_string(::getpid());
    const std::string command =
        "cd " + ShellQuote(root.string()) + " && env TERM=tmux-256color LANG=C.UTF-8 " +
        ShellQuote(std::string(KORVEX_BINARY_DIR) + "/korvex") + "; sleep 30";
    RunOutput("tmux kill-session -t " + session_ + " 2>/dev/null");
    RunOutput("tmux new-session -d -s " + session_ + " -x 80 -y 25 " + ShellQuote(command),
              &status);
    ASSERT_EQ(status, 0);
    started_ = true;
    ASSERT_TRUE(WaitFor([&] { return Capture().find("Status Window") != std::string::npos; }))
        << Capture();
  }
  void TearDown() override {
    if (started_) RunOutput("tmux kill-session -t " + session_ + " 2>/dev/null");
  }

  std::string Capture() { return RunOutput("tmux capture-pane -p -t " + session_); }
  void Keys(const std::string& keys) { RunOutput("tmux send-keys -t " + session_ + " " + keys); }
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

  fixtures::BbsTree tree_{false};
  settings::SettingsInForce settings_;
  std::string session_;
  bool started_ = false;
};

TEST_F(EditorInTmux, ScreenHandedOverAndRestoredExactly) {
  tree_.WriteFile("NET\\FBACKHDR.NET", "header\r\n");
  Keys("e");
  ASSERT_TRUE(Shows("Edit Options"));
  Keys("e");
  ASSERT_TRUE(Shows("Edit Which"));
  const std::string before = Capture();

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

}  // namespace
