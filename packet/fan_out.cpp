#include "packet/fan_out.h"

#include <charconv>

#include "packet/update_encryption.h"
#include "platform/files.h"
#include "platform/le_bytes.h"

namespace packet {
namespace {

constexpr std::uint16_t kFileMainType = 9;
constexpr std::uint16_t kFileMinorType = 99;

void AppendNumber(std::string& out, unsigned v) {
  char buf[8];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void ReportNothingSent(platform::OutputPort& console, const std::string& error) {
  console.Printf("\r\n!! ERROR:  %s - nothing was sent !!\r\n", error.c_str());
}

PacketAddress FileUpdateAddress(const settings::SettingsInForce& s) {
  PacketAddress a;
  a.to_system = 0;
  a.to_user = 1;
  a.from_system = s.net.node_number;
  a.main_type = kFileMainType;
  a.minor_type = kFileMinorType;
  a.method = kFileUpdateMethod;
  return a;
}

// Encrypt, then one packet to every node. The texts before and after the progress list are
// the caller's: `sending_line` opens it, `sent_label` names the file in the closing count.
void EncryptAndSend(platform::OutputPort& console, const settings::SettingsInForce& s,
                    const std::string& name, const std::string& sending_line,
                    const std::string& sent_label, const AllNodesList* preloaded) {
  platform::NullPort progress;
  // The payload as written to NET2.TMP, without reading it back.
  platform::Bytes payload;
  if (!EncryptUpdate(progress, console, s, kFileUpdateMethod, name, &payload)) return;
  std::string error;
  console.Write(sending_line);
  AllNodesList own;
  const AllNodesList* all = preloaded;
  if (all == nullptr) {
    if (!LoadAllNodes(s.net.network_dir, own, error)) {
      ReportNothingSent(console, error);
      return;
    }
    all = &own;
  }
  if (!FanOutToAll(console, s.net.network_dir, *all, FileUpdateAddress(s), payload, error)) {
    ReportNothingSent(console, error);
    return;
  }
  console.Printf("\nSent %s to %zu Systems\n", sent_label.c_str(), all->nodes.size());
}

}  // namespace

std::vector<std::uint16_t> AllNodes(const std::vector<NodeRecord>& nodes) {
  std::vector<std::uint16_t> out;
  out.reserve(nodes.size());
  for (const NodeRecord& r : nodes) out.push_back(r.node_number);
  return out;
}

std::vector<std::uint16_t> GroupMembers(const std::vector<NodeRecord>& nodes, unsigned group) {
  std::vector<std::uint16_t> out;
  for (const NodeRecord& r : nodes) {
    if (r.group == group) out.push_back(r.node_number);
  }
  return out;
}

std::size_t CountNode(const std::vector<NodeRecord>& nodes, std::uint16_t node) {
  std::size_t n = 0;
  for (const NodeRecord& r : nodes) n += r.node_number == node ? 1 : 0;
  return n;
}

const NodeRecord* FindNode(const std::vector<NodeRecord>& nodes, std::uint16_t node) {
  for (const NodeRecord& r : nodes) {
    if (r.node_number == node) return &r;
  }
  return nullptr;
}

std::string ProgressToAll(std::span<const std::uint16_t> nodes) {
  std::string out;
  out.reserve(nodes.size() * 8);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    out += '@';
    AppendNumber(out, nodes[i]);
    out += i + 1 < nodes.size() ? ", " : ".";
  }
  return out;
}

std::string ProgressToGroup(std::span<const std::uint16_t> nodes) {
  std::string out;
  for (std::uint16_t node : nodes) {
    out += '@';
    AppendNumber(out, node);
    out += ' ';
  }
  return out;
}

AllNodesList MakeAllNodesList(const std::vector<NodeRecord>& nodes) {
  AllNodesList all;
  all.nodes = AllNodes(nodes);
  all.encoded = EncodeDestinations(all.nodes);
  all.progress = ProgressToAll(all.nodes);
  return all;
}

bool LoadAllNodes(const std::string& network_dir, AllNodesList& out, std::string& error) {
  // Only the node numbers: a large directory is read without decoding its texts.
  platform::Bytes bytes;
  if (!platform::ReadWholeFile(network_dir + "BBSDATA.NET", bytes, error)) return false;
  out.nodes.clear();
  out.nodes.reserve(bytes.size() / kNodeRecordSize);
  for (std::size_t off = 0; off + kNodeRecordSize <= bytes.size(); off += kNodeRecordSize) {
    out.nodes.push_back(platform::GetU16(bytes, off));
  }
  out.encoded = EncodeDestinations(out.nodes);
  out.progress = ProgressToAll(out.nodes);
  return true;
}

bool FanOutToAll(platform::OutputPort& progress, const std::string& network_dir,
                 const AllNodesList& all, const PacketAddress& address,
                 std::span<const std::uint8_t> payload, std::string& error) {
  PacketAddress a = address;
  a.to_system = 0;
  // One buffer for the run: the complete update assembles hundreds of large packets.
  static thread_local platform::Bytes packet;
  if (!AssemblePacketWithList(a, all.encoded, payload, packet, error)) return false;
  progress.Write(all.progress);
  return AppendToSpool(network_dir, packet, error);
}

bool FanOutToAll(platform::OutputPort& progress, const std::string& network_dir,
                 const PacketAddress& address, std::span<const std::uint8_t> payload,
                 std::size_t& sent_to, std::string& error) {
  AllNodesList all;
  sent_to = 0;
  if (!LoadAllNodes(network_dir, all, error)) return false;
  if (!FanOutToAll(progress, network_dir, all, address, payload, error)) return false;
  sent_to = all.nodes.size();
  return true;
}

void BatchSendFile(platform::OutputPort& console, const settings::SettingsInForce& s,
                   const std::string& name, const AllNodesList* all) {
  EncryptAndSend(console, s, name, "\r\nSending the file '" + name + "' to ", "'" + name + "'",
                 all);
}

void BatchSendBbsList(platform::OutputPort& console, const settings::SettingsInForce& s, int g,
                      const AllNodesList* all) {
  std::string name = "BBSLIST." + std::to_string(g);
  if (!NetFileExistsConsole(console, s.net.network_dir, name)) return;
  EncryptAndSend(console, s, name, "\r\nSending " + name + " To ", name, all);
}

void BatchSendConnect(platform::OutputPort& console, const settings::SettingsInForce& s, int g,
                      const AllNodesList* all) {
  std::string name = "CONNECT." + std::to_string(g);
  if (!NetFileExistsConsole(console, s.net.network_dir, name)) return;
  EncryptAndSend(console, s, name, "\r\nSending " + name + " To ", name, all);
}

}  // namespace packet
