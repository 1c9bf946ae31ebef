// A throw-away network directory for the node-list tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "packet/node_record.h"

namespace nodelist::testing {

class TestTree {
 public:
  TestTree() {
    std::string templ = (std::filesystem::temp_directory_path() / "nodelist-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary directory";
    root_ = templ;
  }
  ~TestTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TestTree(const TestTree&) = delete;
  TestTree& operator=(const TestTree&) = delete;

  // The network directory as the settings hold it: ending with a separator.
  std::string dir() const { return root_.string() + "/"; }
  std::filesystem::path path(const std::string& name) const { return root_ / name; }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

  void WriteNodes(const std::vector<packet::NodeRecord>& nodes) const {
    std::string bytes;
    for (const auto& r : nodes) {
      auto rec = packet::EncodeNodeRecord(r);
      bytes.append(rec.begin(), rec.end());
    }
    Write("BBSDATA.NET", bytes);
  }

  // Every file name in the directory with its contents, for "nothing changed" checks.
  std::vector<std::pair<std::string, std::string>> Snapshot() const {
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& e : std::filesystem::directory_iterator(root_)) {
      all.emplace_back(e.path().filename().string(), Read(e.path().filename().string()));
    }
    std::sort(all.begin(), all.end());
    return all;
  }

 private:
  std::filesystem::path root_;
};

// A text as a text-mode file holds it: "\n" as CR LF.
inline std::string Dos(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace nodelist::testing
