// Builds a demo BBS main directory: CONFIG.DAT, DATA\NETWORKS.DAT with two networks, NET\ with
// a few dozen nodes in three groups and their node lists, the files batch mode sends, and
// KORVEX.DAT / KORVEX.CFG with demo passwords. The second network lives at C:\OTHERNET\, which
// resolves through KORVEX_DRIVE_C (set it to the tree's absolute path).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "packet/node_record.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "settings/records.h"

namespace {

namespace fs = std::filesystem;

struct Demo {
  fs::path root;
  bool ok = true;

  std::string At(const std::string& rel) const { return (root / rel).string(); }

  void Bytes(const std::string& rel, std::span<const std::uint8_t> bytes) {
    std::string error;
    fs::create_directories((root / rel).parent_path());
    if (!platform::WriteWholeFile(At(rel), bytes, error)) Fail(error);
  }
  void Text(const std::string& rel, const std::string& text) {
    std::string error;
    fs::create_directories((root / rel).parent_path());
    if (!platform::WriteText(At(rel), text, error)) Fail(error);
  }
  void Fail(const std::string& error) {
    std::fprintf(stderr, "make_demo_tree: %s\n", error.c_str());
    ok = false;
  }
};

struct DemoNode {
  std::uint16_t node;
  std::uint8_t group;
  const char* name;
  std::uint16_t flags;
};

const char* kPlaces[] = {"Harbour", "Granite", "Willow",  "Copper",  "Meadow", "Falcon",
                         "Lantern", "Summit",  "Juniper", "Orchard", "Beacon", "Riverside"};

std::vector<DemoNode> DemoNodes() {
  std::vector<DemoNode> nodes;
  // Our own node first: the network coordinator, listed in group 1.
  nodes.push_back({1, 1, "Korvex Demo HQ", packet::kFlagNetCoordinator});
  for (std::uint8_t g = 1; g <= 3; ++g) {
    for (int i = 0; i < 12; ++i) {
      auto node = static_cast<std::uint16_t>(g * 100 + i * 7 + 3);
      std::uint16_t flags = i == 0   ? packet::kFlagGroupCoordinator
                            : i == 5 ? packet::kFlagAreaCoordinator
                                     : 0;
      nodes.push_back({node, g, kPlaces[i], flags});
    }
  }
  return nodes;
}

std::string Phone(std::uint16_t node) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "555-%03u-%04u", node % 1000u, (node * 37u) % 10000u);
  return buf;
}

// One node line as the node lists carry it.
std::string NodeLine(const DemoNode& n) {
  const char* marker = (n.flags & packet::kFlagNetCoordinator)     ? "  &  "
                       : (n.flags & packet::kFlagGroupCoordinator) ? "  %  "
                       : (n.flags & packet::kFlagAreaCoordinator)  ? "  ^  "
                                                                   : "     ";
  char node_text[8], reg[16];
  std::snprintf(node_text, sizeof node_text, "%-5.5s", std::to_string(n.node).c_str());
  std::snprintf(reg, sizeof reg, "%-9.9s",
                std::string("[").append(std::to_string(1000 + n.node)).append("]").c_str());
  return std::string("@") + node_text + marker + "*" + Phone(n.node) + " #14400 <|>!$/?+=\\_~ " +
         reg + "\"" + n.name + " BBS\"\n";
}

// Who calls whom: the network coordinator and each group coordinator, each group coordinator
// and every system of its group, and neighbours within a group along a chain. Every link is
// listed at both ends with the same cost.
struct Link {
  std::uint16_t a, b;
};

std::vector<Link> DemoLinks(const std::vector<DemoNode>& nodes) {
  std::vector<Link> links;
  for (std::uint8_t g = 1; g <= 3; ++g) {
    std::vector<std::uint16_t> members;
    std::uint16_t gc = 0;
    for (const DemoNode& n : nodes) {
      if (n.group != g || n.node == 1) continue;
      members.push_back(n.node);
      if (n.flags & packet::kFlagGroupCoordinator) gc = n.node;
    }
    links.push_back({1, gc});
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i] != gc) links.push_back({gc, members[i]});
      if (i + 1 < members.size() && members[i] != gc && members[i + 1] != gc)
        links.push_back({members[i], members[i + 1]});
    }
  }
  return links;
}

// Calls within a group cost little, calls to the coordinator more; cents per minute.
std::string Cost(const Link& link) {
  const unsigned cents = link.a == 1 || link.b == 1 ? 150u : (link.a * 7u + link.b * 3u) % 60u;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%02u", cents / 100u, cents % 100u);
  return buf;
}

// One connect line: "@<node>" and each system it calls as " <node>=<cost>".
std::string ConnectLine(std::uint16_t node, const std::vector<Link>& links) {
  std::string line(1, '@');
  line += std::to_string(node);
  for (const Link& l : links) {
    if (l.a != node && l.b != node) continue;
    line += ' ';
    line += std::to_string(l.a == node ? l.b : l.a);
    line += '=';
    line += Cost(l);
  }
  return line += '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_demo_tree <dir> <data-dir>\n");
    return 2;
  }
  Demo d;
  d.root = fs::absolute(argv[1]);
  fs::path data_dir = argv[2];
  std::error_code ec;
  fs::create_directories(d.root, ec);
  if (ec) {
    std::fprintf(stderr, "make_demo_tree: cannot make %s: %s\n", d.root.c_str(),
                 ec.message().c_str());
    return 1;
  }

  settings::HostConfig config;
  config.data_dir = "DATA\\";
  config.gfiles_dir = "GFILES\\";
  config.sysop_name = "Demo Sysop";
  d.Bytes("CONFIG.DAT", settings::EncodeHostConfig(config));
  fs::create_directories(d.root / "GFILES");

  settings::NetworkRecord demo_net{"DEMONET", "NET\\", 1};
  settings::NetworkRecord other_net{"OTHERNET", "C:\\OTHERNET\\", 42};
  std::vector<std::uint8_t> networks;
  for (const auto& n : {demo_net, other_net}) {
    auto r = settings::EncodeNetworkRecord(n);
    networks.insert(networks.end(), r.begin(), r.end());
  }
  d.Bytes("DATA/NETWORKS.DAT", networks);

  std::vector<DemoNode> nodes = DemoNodes();
  std::vector<std::uint8_t> directory;
  for (const DemoNode& n : nodes) {
    packet::NodeRecord r;
    r.node_number = n.node;
    r.phone = Phone(n.node);
    r.name = std::string(n.name) + " BBS";
    r.group = n.group;
    r.speed = 14400;
    r.flags = n.flags;
    auto b = packet::EncodeNodeRecord(r);
    directory.insert(directory.end(), b.begin(), b.end());
  }
  d.Bytes("NET/BBSDATA.NET", directory);

  d.Text("NET/BBSLIST.0", "DEMONET group list\n:Areas of DEMONET\n1 North\n2 Coast\n3 Mountains\n");
  // Group 0 has no systems of its own, so its connect list has no lines.
  d.Text("NET/CONNECT.0", "");
  const std::vector<Link> links = DemoLinks(nodes);
  std::string all_nodes, all_connects;
  for (int g = 1; g <= 3; ++g) {
    std::string list, connect;
    for (const DemoNode& n : nodes) {
      if (n.group != g) continue;
      list += NodeLine(n);
      connect += ConnectLine(n.node, links);
    }
    d.Text("NET/BBSLIST." + std::to_string(g), list);
    d.Text("NET/CONNECT." + std::to_string(g), connect);
    all_nodes += list;
    all_connects += connect;
  }
  // The whole network's lists in one file each.
  d.Text("NET/BBSLIST.NET", all_nodes);
  d.Text("NET/CONNECT.NET", all_connects);
  d.Text("NET/WWIVNEWS.NET", "DEMONET news: the demo network is up and running.\n");
  d.Text("NET/FBACKHDR.NET", "Feedback to the DEMONET coordinator\n");
  d.Text("NET/NETWORKS.LST",
         "DEMONET   node 1    the demo network\n"
         "OTHERNET  node 42   a second network\n");
  d.Text("NET/SUBS.LST", "DEMO-GEN  General discussion\nDEMO-TEC  Technical help\n");
  d.Text("NET/CATEG.NET", "1 General\n2 Technical\n");
  d.Bytes("NET/DE1.EXE", std::vector<std::uint8_t>{'M', 'Z', 0x90, 0x00, 0x03, 0x00});

  // The second network, only to choose in setup.
  packet::NodeRecord other;
  other.node_number = 42;
  other.name = "Other Network Hub";
  other.group = 1;
  auto other_bytes = packet::EncodeNodeRecord(other);
  d.Bytes("OTHERNET/BBSDATA.NET", other_bytes);

  settings::NetSettings net;
  net.network_number = 0;
  net.node_number = demo_net.node_number;
  net.sysop_name = config.sysop_name;
  net.network_name = demo_net.name;
  net.network_dir = demo_net.directory;
  net.editor_command = "";
  d.Bytes("KORVEX.DAT", settings::EncodeNetSettings(net));

  settings::MethodPasswords passwords;
  const std::pair<unsigned, const char*> demo_passwords[] = {
      {1, "demo-one"},  {10, "demo-update"}, {257, "group-one"}, {258, "group-two"},
      {259, "group-3"}, {260, "group-4"},    {261, "group-5"},   {511, "all-sysops"}};
  for (auto [method, text] : demo_passwords) {
    settings::SetPassword(passwords,
                          static_cast<std::size_t>(settings::PasswordSlotForMethod(method)), text);
  }
  d.Bytes("KORVEX.CFG", settings::EncodeMethodPasswords(passwords));

  // Colours and help come from the shipped data when it is there.
  for (const char* name : {"KORVEX.INI", "KORVEX.HLP"}) {
    fs::path from = data_dir / name;
    if (fs::is_regular_file(from)) {
      fs::copy_file(from, d.root / name, fs::copy_options::overwrite_existing, ec);
      if (ec) d.Fail("cannot copy " + from.string() + ": " + ec.message());
    }
  }

  if (!d.ok) return 1;
  std::printf("Demo BBS tree made in %s: network DEMONET in NET\\, %zu nodes in 3 groups.\n",
              d.root.c_str(), nodes.size());
  return 0;
}
