// Every node-list file of the demo tree is a valid instance of its format, and names only
// systems that BBSDATA.NET holds. The readers here are the tests' own, deliberately strict.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/bbs_tree.h"
#include "tests/fixtures/run_program.h"

namespace {

// Runs make_demo_tree into a tree of the test's own and checks the node-list files it writes under
// demo/NET. The fixture's SetUp must succeed first: it decodes BBSDATA.NET into a map of node to
// group, and the tree tests hold the text files against that map. File text passes through
// CrLfLines, which splits it and reports bad line ends, then through ReadNodeLine or
// ReadConnectLine, which refuse a line and give a reason. The last test needs no tree and feeds
// those two readers handwritten lines.
struct DemoTree {
  fixtures::BbsTree tree{false};
  std::string Net(const std::string& name) const { return tree.ReadFile("demo/NET/" + name); }
  bool Exists(const std::string& name) const { return tree.Exists("demo/NET/" + name); }
};

// Lines of a text file whose every line ends with CR LF; a bare LF or CR is a fault.
std::vector<std::string> CrLfLines(const std::string& text, std::string* fault) {
  // The fault is only written when something is wrong, so callers pass an empty string and compare
  // it with "" afterwards. Empty text gives no lines and no fault.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    // Text after the last CR LF is reported but not returned as a line.
    if (end == std::string::npos) {
      *fault = "no CR LF after the last line";
      break;
    }
    const std::string line = text.substr(start, end - start);
    // The search stops at the first CR LF pair, so what is left in the line can only be a lone CR
    // or LF: "a\nb\r\n" comes out as one line and is a fault.
    if (line.find_first_of("\r\n") != std::string::npos) *fault = "a bare line end in: " + line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// Empty text is refused, so a missing number never counts as one. Signs, blanks and points are
// refused too, which std::stoul alone would partly let through.
bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// node -> group from BBSDATA.NET: 68-byte records, node number at offset 0, group at 55.
std::map<unsigned, unsigned> NodeDirectory(const std::vector<std::uint8_t>& bytes) {
  std::map<unsigned, unsigned> nodes;
  // The bound keeps offset 55 inside the buffer; fewer than 68 bytes at the end make no record.
  for (std::size_t at = 0; at + 68 <= bytes.size(); at += 68) {
    // The node number is stored low byte first: bytes 2C 01 give 0x012C, node 300.
    nodes[static_cast<unsigned>(bytes[at] | (bytes[at + 1] << 8))] = bytes[at + 55];
  }
  return nodes;
}

// Filled in while ReadNodeLine goes along, so its values count only when that returns true.
struct NodeLine {
  unsigned node = 0;
  std::string marker;
};

// A node line: "@" node (5 columns), marker (5), "*" phone ddd-ddd-dddd, " #" speed, " ",
// twelve identifier positions, " ", registration field of 9, quoted name.
bool ReadNodeLine(const std::string& line, NodeLine* out, std::string* why) {
  // The marker is compared with its blanks, so a sign in the wrong column is refused as well as an
  // unknown one.
  static const std::set<std::string> kMarkers = {"     ", "  ^  ", "  %  ", "  &  "};
  static const std::set<std::string> kSpeeds = {"300",   "1200",  "2400",  "4800",
                                                "9600",  "12000", "14400", "19200",
                                                "28800", "38400", "57600", "115200"};
  static const std::string kIdentifiers = "<|>!$/?+=\\_~";
  // The length check makes line[11] readable below. Each refusal uses the comma operator: it
  // stores the reason, then returns false.
  if (line.size() < 12 || line[0] != '@') return *why = "no @ and node", false;
  std::string node = line.substr(1, 5);
  // Strips the padding on the right only. A blank field gives npos + 1 = 0, which erases it all
  // and leaves AllDigits to refuse it; a number padded on the left is refused too.
  node.erase(node.find_last_not_of(' ') + 1);
  if (!AllDigits(node)) return *why = "node text", false;
  out->node = static_cast<unsigned>(std::stoul(node));
  out->marker = line.substr(6, 5);
  if (!kMarkers.count(out->marker)) return *why = "position marker", false;
  if (line[11] != '*' || line.size() < 26) return *why = "no phone", false;
  const std::string phone = line.substr(12, 12);
  for (std::size_t i = 0; i < 12; ++i) {
    const bool dash = i == 3 || i == 7;
    if (dash ? phone[i] != '-' : !std::isdigit(static_cast<unsigned char>(phone[i])))
      return *why = "phone " + phone, false;
  }
  if (line.compare(24, 2, " #") != 0) return *why = "no speed", false;
  // The speed has no fixed width, so every later column is counted from the blank that ends it.
  // With #14400 the speed fills columns 26 to 30, ids is 32, the registration field starts at 45
  // and the name at 54.
  const std::size_t speed_end = line.find(' ', 26);
  if (speed_end == std::string::npos || !kSpeeds.count(line.substr(26, speed_end - 26)))
    return *why = "speed", false;
  const std::size_t ids = speed_end + 1;
  if (line.size() < ids + 12 + 1 + 9 + 2) return *why = "too short", false;
  for (std::size_t i = 0; i < 12; ++i) {
    // Each identifier has its own position: a position holds its own character or a blank, so the
    // right character one column off is refused.
    if (line[ids + i] != ' ' && line[ids + i] != kIdentifiers[i])
      return *why = "identifier position " + std::to_string(i + 1), false;
  }
  if (line[ids + 12] != ' ') return *why = "no blank after the identifiers", false;
  const std::string reg = line.substr(ids + 13, 9);
  // The first "]" closes the field and only blanks may follow it: "[999999] " fills the nine
  // columns.
  const std::size_t close = reg.find(']');
  if (reg[0] != '[' || close == std::string::npos ||
      reg.find_first_not_of(' ', close + 1) != std::string::npos)
    return *why = "registration field " + reg, false;
  const std::string name = line.substr(ids + 22);
  // The next quote after the opening one must be the last character of the line, so the name holds
  // no quote, is not empty, and nothing trails it.
  if (name.size() < 3 || name.front() != '"' || name.back() != '"' ||
      name.find('"', 1) != name.size() - 1)
    return *why = "name " + name, false;
  return true;
}

// A connect line: "@<node>" then one or more " <node>=<cost>", cost as digits "." two digits.
bool ReadConnectLine(const std::string& line, unsigned* node,
                     std::map<unsigned, std::string>* calls, std::string* why) {
  std::istringstream in(line);
  std::string head, item;
  in >> head;
  if (head.size() < 2 || head[0] != '@' || !AllDigits(head.substr(1)))
    return *why = "head " + head, false;
  // The stream skips blanks, so the line start is checked separately. This refuses leading blanks,
  // and also a lone "@1", which has no blank after its node.
  if (line.rfind(head + " ", 0) != 0) return *why = "no blank after the node", false;
  *node = static_cast<unsigned>(std::stoul(head.substr(1)));
  while (in >> item) {
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos) return *why = "no = in " + item, false;
    const std::string to = item.substr(0, eq), cost = item.substr(eq + 1);
    const std::size_t point = cost.find('.');
    // The order matters: the point must be found before its position is used. For "1.25" the point
    // is at 1 and 4 - 1 = 3 passes; "1.5" gives 2 and is refused.
    if (!AllDigits(to) || point == std::string::npos || !AllDigits(cost.substr(0, point)) ||
        cost.size() - point != 3 || !AllDigits(cost.substr(point + 1)))
      return *why = "entry " + item, false;
    // The caller passes an empty map, otherwise systems of an earlier line would count as
    // duplicates here. The cost is kept as text, so later comparisons are exact.
    if (!calls->emplace(static_cast<unsigned>(std::stoul(to)), cost).second)
      return *why = "system listed twice: " + item, false;
  }
  if (calls->empty()) return *why = "calls nobody", false;
  return true;
}

class DemoTreeFiles : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the program runs once per test. A failed
  // ASSERT here keeps the test body from running.
  void SetUp() override {
    const auto run = fixtures::RunProgram(
        KORVEX_BINARY_DIR "/make_demo_tree",
        {(demo.tree.root() / "demo").string(), KORVEX_SOURCE_DIR "/data"}, demo.tree.root());
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    nodes = NodeDirectory(demo.tree.ReadBytes("demo/NET/BBSDATA.NET"));
    // With no nodes, the loops over groups would have nothing to check.
    ASSERT_FALSE(nodes.empty());
  }
  DemoTree demo;
  std::map<unsigned, unsigned> nodes;  // node -> group
};

TEST_F(DemoTreeFiles, GroupListNamesGroupsThatHaveNodeLists) {
  std::string fault;
  const auto lines = CrLfLines(demo.Net("BBSLIST.0"), &fault);
  EXPECT_EQ(fault, "");
  // Guards lines[1] and demands at least one group after the two leading lines.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(lines[1].rfind(":A", 0) == 0 || lines[1].rfind(":a", 0) == 0) << lines[1];
  std::set<unsigned> groups_of_nodes;
  for (const auto& [node, group] : nodes) groups_of_nodes.insert(group);
  std::set<unsigned> listed;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string number = lines[i].substr(0, lines[i].find(' '));
    ASSERT_TRUE(AllDigits(number)) << lines[i];
    listed.insert(static_cast<unsigned>(std::stoul(number)));
    EXPECT_TRUE(demo.Exists("BBSLIST." + number)) << lines[i];
    EXPECT_TRUE(demo.Exists("CONNECT." + number)) << lines[i];
  }
  // Equality works both ways: a listed group without nodes fails, and so does a group of nodes
  // that is not listed.
  EXPECT_EQ(listed, groups_of_nodes);
}

TEST_F(DemoTreeFiles, NodeListsHoldValidLinesOfTheirGroupsNodes) {
  // Kept across all groups, so a node in two groups' lists is caught, not only one repeated within
  // a list.
  std::set<unsigned> seen;
  std::set<unsigned> groups;
  for (const auto& [node, group] : nodes) groups.insert(group);
  for (unsigned g : groups) {
    const std::string name = "BBSLIST." + std::to_string(g);
    std::string fault;
    const auto lines = CrLfLines(demo.Net(name), &fault);
    EXPECT_EQ(fault, "") << name;
    for (const std::string& line : lines) {
      NodeLine n;
      std::string why;
      ASSERT_TRUE(ReadNodeLine(line, &n, &why)) << name << ": " << why << " in: " << line;
      // Must stop the test before the next line, where nodes[...] would insert an unknown node and
      // spoil the final count.
      ASSERT_TRUE(nodes.count(n.node)) << name << ": @" << n.node << " is not in BBSDATA.NET";
      EXPECT_EQ(nodes[n.node], g) << name << ": @" << n.node << " belongs to another group";
      EXPECT_TRUE(seen.insert(n.node).second) << "@" << n.node << " listed twice";
    }
  }
  // Every node seen is in the directory and was counted once, so equal sizes mean equal sets.
  EXPECT_EQ(seen.size(), nodes.size()) << "every system of BBSDATA.NET has its node line";

  // The network-wide list is all of them again.
  std::string fault;
  std::set<unsigned> in_net_list;
  for (const std::string& line : CrLfLines(demo.Net("BBSLIST.NET"), &fault)) {
    NodeLine n;
    std::string why;
    ASSERT_TRUE(ReadNodeLine(line, &n, &why)) << "BBSLIST.NET: " << why << " in: " << line;
    EXPECT_TRUE(in_net_list.insert(n.node).second) << "@" << n.node;
  }
  EXPECT_EQ(fault, "");
  EXPECT_EQ(in_net_list, seen);
}

TEST_F(DemoTreeFiles, ConnectListsNameExistingNodesWithMatchingCostsBothWays) {
  std::map<unsigned, std::map<unsigned, std::string>> calls;  // node -> (called -> cost)
  // Group 0 is added by hand: CONNECT.0 must exist even when no node has that group, and any line
  // in it must belong to a node of group 0.
  std::set<unsigned> groups = {0};
  for (const auto& [node, group] : nodes) groups.insert(group);
  for (unsigned g : groups) {
    const std::string name = "CONNECT." + std::to_string(g);
    ASSERT_TRUE(demo.Exists(name)) << name;
    std::string fault;
    const auto lines = CrLfLines(demo.Net(name), &fault);
    EXPECT_EQ(fault, "") << name;
    for (const std::string& line : lines) {
      unsigned node = 0;
      std::map<unsigned, std::string> called;
      std::string why;
      ASSERT_TRUE(ReadConnectLine(line, &node, &called, &why))
          << name << ": " << why << " in: " << line;
      ASSERT_TRUE(nodes.count(node)) << name << ": @" << node << " is not in BBSDATA.NET";
      EXPECT_EQ(nodes[node], g) << name << ": @" << node << " belongs to another group";
      for (const auto& [to, cost] : called) {
        // Only existence is asked of the called system; it may belong to another group.
        EXPECT_TRUE(nodes.count(to)) << name << ": " << line << " calls " << to;
        EXPECT_NE(to, node) << name << ": " << line;
      }
      EXPECT_TRUE(calls.emplace(node, called).second) << "@" << node << " has two lines";
    }
  }
  EXPECT_EQ(calls.size(), nodes.size()) << "every system has its connect line";
  // Runs once every group is read, because a link may cross groups. "@1 2=0.50" needs "1=0.50" on
  // the line of @2.
  for (const auto& [node, called] : calls) {
    for (const auto& [to, cost] : called) {
      // Without this stop, calls[to] would insert an empty entry and upset the comparison with
      // CONNECT.NET below.
      ASSERT_TRUE(calls.count(to)) << to;
      const auto back = calls[to].find(node);
      ASSERT_NE(back, calls[to].end()) << "@" << node << " calls " << to << " but not back";
      EXPECT_EQ(back->second, cost) << "@" << node << " and @" << to;
    }
  }

  std::string fault;
  std::map<unsigned, std::map<unsigned, std::string>> net_calls;
  for (const std::string& line : CrLfLines(demo.Net("CONNECT.NET"), &fault)) {
    unsigned node = 0;
    std::map<unsigned, std::string> called;
    std::string why;
    ASSERT_TRUE(ReadConnectLine(line, &node, &called, &why)) << "CONNECT.NET: " << why;
    net_calls.emplace(node, called);
  }
  EXPECT_EQ(fault, "");
  // Compares nodes, called systems and cost text together, so CONNECT.NET inherits the checks made
  // on the group files.
  EXPECT_EQ(net_calls, calls);
}

// The readers themselves: they must refuse what the old demo tree wrote.
TEST(DemoTreeReaders, RefuseMalformedLines) {
  // The text "valid" in why marks a line that must be accepted; any other text names what is wrong
  // with it. The bad node lines keep their columns, so each is refused for the one field it is
  // about.
  struct Case {
    const char* line;
    bool connect;
    const char* why;
  } cases[] = {
      {"@1 =101,203,305", true, "costs by position, no node before ="},
      {"@1 101=1", true, "cost without its decimals"},
      {"@1", true, "calls nobody"},
      {"@1 2=0.50 2=0.50", true, "the same system twice"},
      {"@x 2=0.50", true, "no node number"},
      {"@12 7=0.05 30=1.25", true, "valid"},
      {"~1 DEMONET group 1", false, "a header line is no node line"},
      {"@7         *555-123-4567 #14400 <|>!$/?+=\\_~ [999999] \"New Place BBS\"", false, "valid"},
      {"@7         *5551234567   #14400 <|>!$/?+=\\_~ [999999] \"New Place BBS\"", false,
       "phone without dashes"},
      {"@7         *555-123-4567 #14401 <|>!$/?+=\\_~ [999999] \"New Place BBS\"", false,
       "no such speed"},
      {"@7      X  *555-123-4567 #14400 <|>!$/?+=\\_~ [999999] \"New Place BBS\"", false,
       "no such marker"},
  };
  for (const Case& c : cases) {
    std::string why;
    bool read;
    if (c.connect) {
      unsigned node = 0;
      std::map<unsigned, std::string> calls;
      read = ReadConnectLine(c.line, &node, &calls, &why);
    } else {
      NodeLine n;
      read = ReadNodeLine(c.line, &n, &why);
    }
    EXPECT_EQ(read, std::string(c.why) == "valid") << c.why << ": " << c.line << " (" << why << ")";
  }
}

}  // namespace
