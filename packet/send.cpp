#include "packet/send.h"

#include "packet/fan_out.h"
#include "packet/packet_types.h"
#include "packet/update_encryption.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/format.h"
#include "platform/send_log.h"

namespace packet {
namespace {

DestinationList MakeList(std::vector<std::uint16_t> nodes, bool whole_net) {
  DestinationList list;
  list.encoded = EncodeDestinations(nodes);
  list.progress = whole_net ? ProgressToAll(nodes) : ProgressToGroup(nodes);
  list.nodes = std::move(nodes);
  return list;
}

const char* KindOf(const PacketAddress& a) {
  switch (a.main_type) {
    case kFileMainType:
      return "file";
    case kSsmMainType:
      if (a.minor_type == kGroupSsmMinorType) return "group SSM";
      return a.method == kVerificationMethod ? "mail verification" : "SSM";
    case kPingMainType:
      return "ping";
    case kEmailByNumberMainType:
    case kEmailByNameMainType:
      return "e-mail";
    case kPostByNumberMainType:
    case kPostByNameMainType:
      return "post";
    case kMailMainType:
      return a.method == kNetMailMethod ? "net mail" : "group mail";
    default:
      return "packet";
  }
}

// The whole net's list, kept while BBSDATA.NET stays in one state: the menu's network-wide items
// send hundreds of files to the same list. A failure is reported as not sent.
const DestinationList* WholeNetOfDirectory(platform::OutputPort& out, Voice voice,
                                           const std::string& network_dir) {
  struct Kept {
    bool valid = false;
    std::string network_dir;
    platform::FileState state;
    // A later change must show in the state (see TimestampsSettled). Until then the file is
    // read again once the list is no longer fresh, as the directory listings are.
    bool settled = false;
    std::int64_t read_ms = 0;
    DestinationList list;
  };
  static Kept kept;
  platform::FileState now;
  const std::int64_t seen_ns = platform::WallClockNs();
  const bool known = platform::StateOfFile(network_dir + "BBSDATA.NET", now);
  const std::int64_t now_ms = platform::CoarseMonotonicMs();
  if (known && kept.valid && kept.network_dir == network_dir && kept.state == now &&
      (kept.settled || now_ms - kept.read_ms < platform::kListingFreshForMs)) {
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
  kept.settled = platform::TimestampsSettled(now.identity.modified_ns, now.ctime_ns, seen_ns);
  kept.read_ms = now_ms;
  kept.valid = known;
  return &kept.list;
}

// A torn spool's message says itself that nothing was sent.
void ReportSpoolRefusal(platform::OutputPort& out, Voice voice, const std::string& error,
                        SpoolRefusal refusal, bool mid_line) {
  if (refusal != SpoolRefusal::torn) {
    ReportNotSent(out, voice, error, mid_line);
    return;
  }
  if (voice == Voice::status && mid_line) out.Write("\n");
  ReportError(out, voice, error);
  // Batch mode has no one to ask; it says once how the spool is mended.
  static bool hinted = false;
  if (voice == Voice::console && !hinted) {
    hinted = true;
    out.Write(
        "A run was killed while writing it. To mend it, start korvex without switches and "
        "send anything: the menu offers to cut the torn end off into P99.BAD.\r\n");
  }
}

std::size_t DestinationCount(const Outgoing& p) {
  return p.destinations.empty() ? 1 : p.destinations.size() / 2;
}

void PrintError(platform::OutputPort& out, Voice voice, std::string_view what) {
  const std::string line = platform::ErrorLine(what);
  out.Printf(voice == Voice::status ? "  %s\n" : "\r\n%s\r\n", line.c_str());
}

}  // namespace

std::string DescribePacket(const Outgoing& p) {
  if (!p.what.empty()) return std::string(p.what);
  std::string text = KindOf(p.address);
  if (p.destinations.empty()) text += platform::Format(" to @%u", unsigned{p.address.to_system});
  if (text == "packet") {
    text += platform::Format(" of type %u/%u", unsigned{p.address.main_type},
                             unsigned{p.address.minor_type});
  }
  return text;
}

void ReportError(platform::OutputPort& out, Voice voice, std::string_view what) {
  PrintError(out, voice, what);
  platform::NoteFailure(out, what);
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
  DestinationList list = MakeList(GroupMembers(directory, group), false);
  list.group = static_cast<int>(group);
  return list;
}

bool HasDestinations(platform::OutputPort& out, Voice voice, const DestinationList& to,
                     bool mid_line) {
  if (!to.nodes.empty()) return true;
  if (to.group < 0) {
    ReportNotSent(out, voice, "No systems in BBSDATA.NET", mid_line);
  } else {
    if (voice == Voice::status && mid_line) out.Write("\n");
    out.Printf(
        voice == Voice::status ? "  no systems in group %d\n" : "\r\nno systems in group %d\r\n",
        to.group);
  }
  return false;
}

bool LoadNodeDirectory(platform::OutputPort& out, Voice voice, const std::string& network_dir,
                       std::vector<NodeRecord>& directory, bool mid_line) {
  std::string error;
  if (ReadNodeDirectory(network_dir, directory, error)) return true;
  ReportNotSent(out, voice, error, mid_line);
  return false;
}

namespace {

bool AppendOutgoing(platform::OutputPort& out, Voice voice, const std::string& network_dir,
                    const Outgoing& p, std::string_view sending, std::string_view progress,
                    bool mid_line) {
  // The header made here, the list and the payload where they lie: the complete update sends
  // hundreds of large packets, and one writev puts the pieces in the spool as one append.
  std::array<std::uint8_t, kPacketHeaderSize> header{};
  PacketPieces packet;
  std::string error;
  if (!PacketInPieces(p.address, p.destinations, p.payload, header, packet, error)) {
    ReportNotSent(out, voice, error, mid_line);
    return false;
  }
  // A spool that ends inside a packet is said so before any progress is shown for nothing.
  SpoolRefusal refusal = SpoolRefusal::none;
  if (!p.spool_checked && !SpoolReady(network_dir, error, &refusal)) {
    ReportSpoolRefusal(out, voice, error, refusal, mid_line);
    return false;
  }
  // Progress lists are node numbers and punctuation.
  out.WriteThenAscii(sending, progress);
  const std::string what = DescribePacket(p);
  const std::size_t bytes = kPacketHeaderSize + p.destinations.size() + p.payload.size();
  // The packet and its line in the log go in together: a termination signal that comes
  // meanwhile acts after both. What the console is to say of the log comes after, where a
  // signal can still end a write that no reader takes.
  platform::BufferPort log_trouble;
  const bool appended = AppendToSpool(network_dir, packet, error, &refusal, [&] {
    platform::LogSent(log_trouble, what, DestinationCount(p), bytes);
  });
  if (!log_trouble.text.empty()) out.Write(log_trouble.text);
  if (!appended) {
    if (refusal == SpoolRefusal::torn) {
      ReportSpoolRefusal(out, voice, error, refusal, true);
      return false;
    }
    // Something was printed since the line began: the failure starts a new one.
    const std::string why = error + " - nothing was sent";
    if (voice == Voice::status) out.Write("\n");
    PrintError(out, voice, why);
    platform::NoteFailure(out,
                          platform::Format("%s; destinations: %zu; bytes: %zu; %s", what.c_str(),
                                           DestinationCount(p), bytes, why.c_str()));
    return false;
  }
  return true;
}

// SendFileUpdate once the payload is made.
bool SendEncrypted(platform::OutputPort& out, Voice voice, const settings::SettingsInForce& s,
                   const std::string& what, Reach reach, const std::string& sending,
                   const std::string& sent_label, const DestinationList* ready,
                   const platform::Bytes& payload) {
  const bool console = voice == Voice::console;
  // The console's line for the file goes out with its list when nothing can come between them
  // (the whole net's list ready and not empty), otherwise before the list is looked for.
  const bool line_with_list = console && ready != nullptr && !ready->nodes.empty();
  if (console) {
    // A torn spool is said before the file's line, which would promise a send.
    std::string error;
    SpoolRefusal refusal = SpoolRefusal::none;
    if (!SpoolReady(s.net.network_dir, error, &refusal)) {
      ReportSpoolRefusal(out, voice, error, refusal, false);
      return false;
    }
    if (!line_with_list) out.Write(sending);
  }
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
  // The encryption's line is complete ("Done!"), the console's "sending" line is not.
  if (!HasDestinations(out, voice, *ready, console)) return false;
  PacketAddress a;
  a.to_system = 0;
  a.to_user = 1;
  a.from_system = s.net.node_number;
  a.main_type = kFileMainType;
  a.minor_type = kFileMinorType;
  a.method = kFileUpdateMethod;
  const bool line_here = !console || line_with_list;
  if (!AppendOutgoing(out, voice, s.net.network_dir, {a, ready->encoded, payload, what, console},
                      line_here ? std::string_view{sending} : std::string_view{}, ready->progress,
                      false)) {
    return false;
  }
  out.Printf(console ? "\nSent %s to %zu Systems\n" : "\n  Sent %s to %zu Systems\n",
             sent_label.c_str(), ready->nodes.size());
  // The menu's network-wide items send hundreds of files: each shows when it is out.
  out.Show();
  return true;
}

}  // namespace

bool SendPacket(platform::OutputPort& out, Voice voice, const std::string& network_dir,
                const Outgoing& p, std::string_view sending, std::string_view progress,
                bool mid_line) {
  if (AppendOutgoing(out, voice, network_dir, p, sending, progress, mid_line)) return true;
  // The work files stand as the failed send's encryption left them.
  LeaveWorkFiles();
  return false;
}

bool SendFileUpdate(platform::OutputPort& out, Voice voice, const settings::SettingsInForce& s,
                    const std::string& name, Reach reach, const std::string& sending,
                    const std::string& sent_label, const DestinationList* ready) {
  std::string what = "file " + name;
  what += reach.whole_net ? std::string(" to the net")
                          : platform::Format(" to group %u", unsigned{reach.group});
  const platform::FailureSubject subject(what);
  platform::NullPort hidden;
  // The payload as it would be written to NET2.TMP, without reading it back.
  platform::Bytes payload;
  if (!EncryptUpdate(voice == Voice::console ? static_cast<platform::OutputPort&>(hidden) : out,
                     out, s, kFileUpdateMethod, name, &payload)) {
    return false;
  }
  if (SendEncrypted(out, voice, s, what, reach, sending, sent_label, ready, payload)) return true;
  LeaveWorkFiles();
  return false;
}

}  // namespace packet
