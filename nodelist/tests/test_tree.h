// A throw-away network directory for the node-list tests: the shared fixture tree, seen as the
// network directory itself.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "packet/node_record.h"
#include "platform/text_file.h"
#include "tests/fixtures/bbs_tree.h"

namespace nodelist::testing {

class TestTree {
 public:
  // The network directory as the settings hold it: ending with a separator.
  std::string dir() const { return tree_.root().string() + "/"; }
  std::filesystem::path path(const std::string& name) const { return tree_.root() / name; }

  void Write(const std::string& name, const std::string& bytes) const {
    tree_.WriteFile(name, bytes);
  }
  std::string Read(const std::string& name) const { return tree_.ReadFile(name); }
  bool Exists(const std::string& name) const { return tree_.Exists(name); }
  void WriteNodes(const std::vector<packet::NodeRecord>& nodes) const {
    tree_.WriteNodeDirectory("", nodes);
  }

  // Every file name in the directory with its contents, for "nothing changed" checks.
  std::vector<std::pair<std::string, std::string>> Snapshot() const {
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& e : std::filesystem::directory_iterator(tree_.root())) {
      all.emplace_back(e.path().filename().string(), Read(e.path().filename().string()));
    }
    std::sort(all.begin(), all.end());
    return all;
  }

 private:
  fixtures::BbsTree tree_{false};
};

// A text as a text-mode file holds it: "\n" as CR LF.
inline std::string Dos(const std::string& text) {
  return platform::ToDosText(text);
}

}  // namespace nodelist::testing
