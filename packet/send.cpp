#include "packet/send.h"

#include "packet/fan_out.h"
#include "packet/packet_types.h"
#include "packet/update_encryption.h"
#include "platform/format.h"

namespace packet {
namespace {

DestinationList MakeList(std::vector<std::uint16_t> nodes, bool whole_net) {
  DestinationList list;
  list.encoded = EncodeDestinations(nodes);
  list.progress = whole_net ? ProgressToAll(nodes) : ProgressToGroup(nodes);
  list.nodes = std::move(nodes);
  return list;
}

// The whole net's list, kept while BBSDATA.NET stays in one state: the menu's network-wide items
// send hundreds of files to the same list. A failure is reported as not sent.
const DestinationList* WholeNetOfDirectory(platform::OutputPort& out, Voice voice,
                                           const std::string& network_dir) {
  struct Kept {
    bool valid = false;
    std::string network_dir;
    platform::FileState state;
    DestinationList list;
  };
  static Kept kept;
  platform::FileState now;
  const bool known = platform::StateOfFile(network_dir + "BBSDATA.NET", now);
  if (known && kept.valid && kept.network_dir == network_dir && kept.state == now) {
    return &kept.list;
  }
  kept.valid = false;
  std::vector<std::uint16_t> numbers;
  std::string error;
  if (!ReadNodeNumbers(network_dir, numbers, error)) {
    ReportNotSent(out, voice, error, false);
    return nullptr;
  }
  kept.list = NetDestinations(std::move(numbers));
  kept.network_dir = network_dir;
  kept.state = now;
  kept.valid = known;
  return &kept.list;
}

}  // namespace

void ReportError(platform::OutputPort& out, Voice voice, std::string_view what) {
  const std::string line = platform::ErrorLine(what);
  out.Printf(voice == Voice::status ? "  %s\n" : "\r\n%s\r\n", line.c_str());
}

void ReportNotSent(platform::OutputPort& out, Voice voice, std::string_view what, bool mid_line) {
  if (voice == Voice::status && mid_line) out.Write("\n");
  ReportError(out, voice, std::string(what) + " - nothing was sent");
}

DestinationList NetDestinations(const std::vector<NodeRecord>& directory) {
  return MakeList(AllNodes(directory), true);
}

DestinationList NetDestinations(std::vector<std::uint16_t> nodes) {
  return MakeList(std::move(nodes), true);
}

DestinationList GroupDestinations(const std::vector<NodeRecord>& directory, unsigned group) {
  return MakeList(GroupMembers(directory, group), false);
}

bool LoadNodeDirectory(platform::OutputPort& out, Voice voice, const std::string& network_dir,
                       std::vector<NodeRecord>& directory, bool mid_line) {
  std::string error;
  if (ReadNodeDirectory(network_dir, directory, error)) return true;
  ReportNotSent(out, voice, error, mid_line);
  return false;
}

bool SendPacket(platform::OutputPort& out, Voice voice, const std::string& network_dir,
                const Outgoing& p, std::string_view sending, std::string_view progress,
                bool mid_line) {
  // One buffer for the run: the complete update assembles hundreds of large packets.
  static thread_local platform::Bytes packet;
  std::string error;
  if (!AssemblePacket(p.address, p.destinations, p.payload, packet, error)) {
    ReportNotSent(out, voice, error, mid_line);
    return false;
  }
  if (!sending.empty()) out.Write(sending);
  // Progress lists are node numbers and punctuation.
  if (!progress.empty()) out.WriteAscii(progress);
  if (!AppendToSpool(network_dir, packet, error)) {
    // Something was printed since the line began: the failure starts a new one.
    ReportNotSent(out, voice, error, true);
    return false;
  }
  return true;
}

bool SendFileUpdate(platform::OutputPort& out, Voice voice, const settings::SettingsInForce& s,
                    const std::string& name, Reach reach, const std::string& sending,
                    const std::string& sent_label, const DestinationList* ready) {
  const bool console = voice == Voice::console;
  platform::NullPort hidden;
  // The payload as written to NET2.TMP, without reading it back.
  platform::Bytes payload;
  if (!EncryptUpdate(console ? static_cast<platform::OutputPort&>(hidden) : out, out, s,
                     kFileUpdateMethod, name, &payload)) {
    return false;
  }
  if (console) out.Write(sending);
  DestinationList own;
  if (ready == nullptr) {
    if (reach.whole_net) {
      ready = WholeNetOfDirectory(out, voice, s.net.network_dir);
      if (ready == nullptr) return false;
    } else {
      std::vector<NodeRecord> directory;
      if (!LoadNodeDirectory(out, voice, s.net.network_dir, directory, false)) return false;
      own = GroupDestinations(directory, reach.group);
      ready = &own;
    }
  }
  PacketAddress a;
  a.to_system = 0;
  a.to_user = 1;
  a.from_system = s.net.node_number;
  a.main_type = kFileMainType;
  a.minor_type = kFileMinorType;
  a.method = kFileUpdateMethod;
  if (!SendPacket(out, voice, s.net.network_dir, {a, ready->encoded, payload},
                  console ? std::string_view{} : std::string_view{sending}, ready->progress)) {
    return false;
  }
  out.Printf(console ? "\nSent %s to %zu Systems\n" : "\n  Sent %s to %zu Systems\n",
             sent_label.c_str(), ready->nodes.size());
  // The menu's network-wide items send hundreds of files: each shows when it is out.
  out.Show();
  return true;
}

}  // namespace packet
