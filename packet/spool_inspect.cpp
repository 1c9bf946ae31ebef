/*
 * Reads a spool packet by packet and reports what each one holds, as text or as JSON lines.
 * WalkSpool is the core: it follows the headers from offset 0, checks that each packet fits in the
 * given size, and hands it to a visitor. InspectSpool supplies a visitor that reads the list and
 * payload, has DescribePacket put them into words and writes the formatted result at once, so
 * packets before a fault are already shown when the fault is found. The append and cut code walks
 * without a visitor, through WalkSpoolFd, to learn where the last whole packet ends.
 */
#include "packet/spool_inspect.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>

#include "packet/update_encryption.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/le_bytes.h"

namespace packet {
namespace {

// Longest text Shown gives back, in characters, with the three dots counted in.
constexpr std::size_t kShownText = 70;

std::string Bytes(std::uint64_t n) {
  return platform::Thousands(n) + (n == 1 ? " byte" : " bytes");
}

// Text from a packet as it may be shown: colour codes dropped, control codes as ^X, cut short.
std::string Shown(std::span<const std::uint8_t> text) {
  // Works in two passes: colour codes are taken out of the raw bytes first, because once 0x03 has
  // become a caret pair it could no longer be told from typed text.
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A colour code is 0x03 and one digit, and both go. A 0x03 at the very end or before anything
    // else is kept and comes out as a caret pair.
    if (text[i] == 0x03 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
      ++i;
      continue;
    }
    plain += static_cast<char>(text[i]);
  }
  std::string out = platform::CaretControls(plain);
  // Measured after the carets are in, since they lengthen the text: 71 characters become 67 and
  // the dots, 70 in all.
  if (out.size() > kShownText) out = out.substr(0, kShownText - 3) + "...";
  return out;
}

std::string Shown(std::string_view text) {
  return Shown(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                             text.size()));
}

// The message's title: its bytes up to the terminator.
std::string Title(std::span<const std::uint8_t> message, std::uint8_t terminator) {
  // Without a terminator the whole message counts as the title and Shown cuts it to length; an
  // empty message gives a pair of quotes with nothing between.
  auto end = std::find(message.begin(), message.end(), terminator);
  std::string title(1, '"');
  title.append(Shown(message.subspan(0, static_cast<std::size_t>(end - message.begin()))));
  return title.append(1, '"');
}

// The time is given in the time zone of the running process, so the same packet can read
// differently on two machines. The 19 characters and their terminator fit easily in the buffer.
std::string LocalTime(std::uint32_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm local{};
  localtime_r(&tt, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

// Who a packet goes to, in words: "@7", "all 37 nodes", "group 2 (5 nodes)", "3 nodes".
struct Addressing {
  std::string words;
  // Stays -1 for an empty list, for the full directory and for a list that matches no group.
  int group = -1;  // the group the list is exactly, when known
};
// Tries the most telling wording first: no list, the full directory, one whole group, and last a
// bare count. Without a directory in the context only the first and the last are possible.
Addressing Destinations(const PacketHeader& h, const std::vector<std::uint16_t>& list,
                        const InspectContext& ctx) {
  Addressing a;
  // A packet without a list goes to the single node in to_system; 0 there leaves no addressee.
  if (h.list_len == 0) {
    a.words = h.to_system ? platform::Format("@%u", h.to_system) : "no node";
    return a;
  }
  std::string count = platform::Thousands(list.size()) + (list.size() == 1 ? " node" : " nodes");
  if (!ctx.nodes.empty()) {
    // Compared position by position, so the same nodes in another order are not called "all".
    bool all = list.size() == ctx.nodes.size();
    for (std::size_t i = 0; all && i < list.size(); ++i) all = list[i] == ctx.nodes[i].node_number;
    if (all) {
      a.words = "all " + count;
      return a;
    }
    // The list is a group's when it is exactly that group's members in directory order.
    std::unordered_map<std::uint16_t, std::uint8_t> group_of;
    for (const NodeRecord& r : ctx.nodes) group_of.emplace(r.node_number, r.group);
    std::vector<std::uint16_t> members;
    int group = -1;
    for (std::uint16_t n : list) {
      auto it = group_of.find(n);
      // A node missing from the directory or a second group rules a group out. -2 fails the test
      // for a group below, just as the initial -1 does.
      if (it == group_of.end() || (group >= 0 && it->second != group)) {
        group = -2;
        break;
      }
      group = it->second;
    }
    if (group >= 0) {
      for (const NodeRecord& r : ctx.nodes) {
        if (r.group == group) members.push_back(r.node_number);
      }
      // Belonging to one group is not enough: if group 2 is nodes 1, 5 and 9, a list of 1 and 5 is
      // shown as "2 nodes".
      if (members == list) {
        a.group = group;
        a.words = platform::Format("group %d (", group) + count + ")";
        return a;
      }
    }
  }
  a.words = count;
  return a;
}

// The spool's size once no append is in progress: an append holds the spool's lock, and its
// packet is whole once the lock is had (read before that, the spool would look torn). Appends
// after it only add behind that size. The lock is let go at once, so that a listing read
// slowly (through a pager) never holds up a send; one that is not let go within a few seconds
// is not waited for, and the spool is read as it stands.
bool SizeAfterAppends(int fd, std::uint64_t& size, std::string& error) {
  // 500 tries with 10 ms between them make about five seconds. An error other than a held lock or
  // an interrupted call ends the wait at once, since trying again would not help.
  for (int tries = 0; tries < 500; ++tries) {
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) break;
    ::usleep(10000);
  }
  // The size has to be taken before the unlock below, or a new append could be half written when
  // it is read.
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0;
  // The message is made before the unlock, which may change errno.
  if (!ok) error = std::string("couldn't look at the spool: ") + std::strerror(errno);
  ::flock(fd, LOCK_UN);
  size = ok ? static_cast<std::uint64_t>(st.st_size) : 0;
  return ok;
}

// Whether the directory that holds `host_path` is there.
bool DirectoryOfIsThere(const std::string& host_path) {
  const std::size_t slash = host_path.rfind('/');
  // A bare name lies in the current directory, which is taken to be there.
  if (slash == std::string::npos) return true;
  struct stat st {};
  // The slash is kept in the path, so that a file directly under the root asks about "/" and not
  // about an empty name.
  return ::stat(host_path.substr(0, slash + 1).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Tells which payloads begin with an update envelope. DescribePacket relies on it both to open the
// payload and to word type 14, whose methods 257 to 261 mean groups 1 to 5 and 511 all sysops.
bool HasEnvelope(const PacketHeader& h) {
  return (h.main_type == 9 && h.method == kFileUpdateMethod) ||
         (h.main_type == 14 && (h.method == 511 || (h.method >= 257 && h.method <= 261)));
}

}  // namespace

// The reader keeps only the span, so the bytes must outlive it.
SpoolReader BytesReader(std::span<const std::uint8_t> bytes) {
  return [bytes](std::uint64_t offset, std::span<std::uint8_t> out) {
    // The offset is tested first so that the subtraction cannot wrap; offset plus length is never
    // formed, as that sum could overflow.
    if (offset > bytes.size() || bytes.size() - offset < out.size()) return false;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  };
}

// Gives false only when a header can't be read. A malformed spool gives true with `end.fault` set,
// so callers must look at both.
bool WalkSpool(std::uint64_t size, const SpoolReader& read, const SpoolVisitor& visit,
               SpoolWalkEnd& end, std::string& error) {
  end = SpoolWalkEnd{};
  end.file_size = size;
  std::uint64_t at = 0;
  std::array<std::uint8_t, kPacketHeaderSize> raw{};
  while (at < size) {
    // Set before any check, so that each early return leaves the boundary at the start of the
    // packet that stopped the walk. CutTornTail cuts the file there.
    end.boundary = at;
    std::uint64_t left = size - at;
    if (left < kPacketHeaderSize) {
      end.fault = SpoolFault::torn_header;
      end.message = platform::Format("torn tail at offset %llu: %llu bytes, less than a header",
                                     static_cast<unsigned long long>(at),
                                     static_cast<unsigned long long>(left));
      return true;
    }
    if (!read(at, raw)) {
      error = platform::Format("couldn't read the header at offset %llu",
                               static_cast<unsigned long long>(at));
      return false;
    }
    SpoolPacketAt p{at, DecodePacketHeader(raw)};
    // Each destination takes two bytes, so a list of 3 is 6 bytes long.
    std::uint64_t list_bytes = 2u * p.header.list_len;
    // Payloads are at most 65535 bytes, so a larger length marks a bad header even if the file is
    // long enough to hold it.
    if ((p.header.length >> 16) != 0) {
      end.fault = SpoolFault::length_high_bits;
      end.message =
          platform::Format("bad packet at offset %llu: length 0x%08X has its high 16 bits set",
                           static_cast<unsigned long long>(at), p.header.length);
      return true;
    }
    // Must come before the payload check, whose subtraction would wrap if the list alone were
    // longer than what is left.
    if (left - kPacketHeaderSize < list_bytes) {
      end.fault = SpoolFault::list_past_end;
      end.message = platform::Format(
          "bad packet at offset %llu: a list of %u destinations does not fit in the %llu bytes "
          "after its header",
          static_cast<unsigned long long>(at), p.header.list_len,
          static_cast<unsigned long long>(left - kPacketHeaderSize));
      return true;
    }
    // With 100 bytes after the header, a list of 3 and a length of 120, 94 bytes remain for the
    // payload and it runs 26 past the end.
    if (left - kPacketHeaderSize - list_bytes < p.header.length) {
      end.fault = SpoolFault::payload_past_end;
      end.message = platform::Format(
          "bad packet at offset %llu: its payload of %u bytes runs %llu bytes past the end",
          static_cast<unsigned long long>(at), p.header.length,
          static_cast<unsigned long long>(p.header.length -
                                          (left - kPacketHeaderSize - list_bytes)));
      return true;
    }
    // The visitor sees a packet only once all of it is known to fit. When it returns false the
    // walk still gives true with no fault, and that packet is not counted, so a visitor that stops
    // for an error must record it itself.
    if (visit && !visit(p)) return true;
    ++end.packets;
    at = p.end();
  }
  // An empty spool comes straight here and is whole, with boundary 0 and no packets.
  end.boundary = at;
  return true;
}

// The size is taken once, at the start. The caller should hold the spool's lock, or an append
// under way could look like a torn packet.
bool WalkSpoolFd(int fd, const SpoolVisitor& visit, SpoolWalkEnd& end, std::string& error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::string("couldn't look at the spool: ") + std::strerror(errno);
    return false;
  }
  return WalkSpool(static_cast<std::uint64_t>(st.st_size), FdReader(fd), visit, end, error);
}

// The descriptor is borrowed and must stay open as long as the reader is used. The error number is
// dropped; WalkSpool reports the offset instead.
SpoolReader FdReader(int fd) {
  return [fd](std::uint64_t offset, std::span<std::uint8_t> out) {
    int err = 0;
    return platform::ReadAllAt(fd, out, offset, err);
  };
}

InspectedPacket DescribePacket(const SpoolPacketAt& at, std::vector<std::uint16_t> destinations,
                               std::span<const std::uint8_t> payload, const InspectContext& ctx) {
  InspectedPacket p;
  p.at = at;
  p.destinations = std::move(destinations);
  const PacketHeader& h = at.header;
  // Reads the list from `p`, since the parameter has just been moved from.
  Addressing to = Destinations(h, p.destinations, ctx);

  if (HasEnvelope(h)) {
    p.envelope.present = true;
    if (ctx.passwords) {
      p.envelope.checked = true;
      p.envelope.opened = OpenUpdatePayload(*ctx.passwords, h.method, payload);
    } else if (payload.size() >= kEnvelopeSize) {
      p.envelope.opened.data_length = platform::GetU32(payload, kEnvDataLengthOff);
    }
  }
  const OpenedUpdate& env = p.envelope.opened;
  std::string d;
  // The order of the tests matters: type 15 with method 99 has to be caught before the general
  // type 15. The file name is shown only if the envelope opened.
  if (h.main_type == 9 && h.method == kFileUpdateMethod) {
    d = "file update " + (env.opens ? Shown(env.file_name) + " " : "") + "for " + to.words;
  } else if (h.main_type == 20) {
    d = "ping to " + to.words;
  } else if (h.main_type == 15 && h.method == 99) {
    d = "mail verification " + Shown(payload) + " to " + to.words;
  } else if (h.main_type == 15) {
    std::string whom = to.words;
    // Minor type 1000 is a message to a group. If the list can't be matched to one, the wording
    // falls back to, say, "a group (5 nodes)".
    if (h.minor_type == 1000) {
      whom = to.group >= 0 ? platform::Format("group %d", to.group) : "a group (" + to.words + ")";
    }
    d = "SSM to " + whom + ": " + Shown(payload);
  } else if (h.main_type == 14 && HasEnvelope(h)) {
    // Method 258, for example, is group 2.
    d = h.method == 511 ? "mail to all sysops"
                        : platform::Format("mail to the sysops of group %d", h.method - 256);
    d += ", " + Bytes(env.data_length);
    if (env.opens) d += ": " + Title(env.data, '\r');
  } else if (h.main_type == 2) {
    d = platform::Format("e-mail to user #%u @%u, ", h.to_user, h.to_system) +
        Bytes(payload.size()) + ": " + Title(payload, '\r');
  } else if (h.main_type == 7 || h.main_type == 26) {
    // These payloads start with a name ended by a zero byte and the message follows it. Without
    // that byte the whole payload is taken as the name and the message is empty, since skipping
    // the terminator would step past the end.
    auto nul = std::find(payload.begin(), payload.end(), 0);
    std::size_t name_len = static_cast<std::size_t>(nul - payload.begin());
    std::span<const std::uint8_t> message =
        nul == payload.end() ? std::span<const std::uint8_t>() : payload.subspan(name_len + 1);
    std::string name = Shown(payload.subspan(0, name_len));
    d = h.main_type == 7 ? "e-mail to " + name + platform::Format(" @%u, ", h.to_system)
                         : "post on sub-type " + name + ", ";
    // Titles in e-mail end at a carriage return, those in posts at a zero byte, as for types 2 and
    // 5.
    d += Bytes(message.size()) + ": " + Title(message, h.main_type == 7 ? '\r' : '\0');
  } else if (h.main_type == 5) {
    d = platform::Format("post on sub-type %u, ", h.minor_type) + Bytes(payload.size()) + ": " +
        Title(payload, '\0');
  } else {
    d = platform::Format("main type %u, minor type %u, to ", h.main_type, h.minor_type) + to.words;
  }
  p.description = d;
  return p;
}

// Gives one line per packet, ended by a newline; `verbose` adds a second with the node numbers
// when there is a list.
std::string FormatPacketText(const InspectedPacket& p, bool verbose) {
  const PacketHeader& h = p.at.header;
  std::string line = platform::Format(
      "%llu: to %u/%u from %u/%u, type %u/%u, method %u, sent %s, %u destination%s, ",
      static_cast<unsigned long long>(p.at.offset), h.to_system, h.to_user, h.from_system,
      h.from_user, h.main_type, h.minor_type, h.method, LocalTime(h.sent_time).c_str(), h.list_len,
      h.list_len == 1 ? "" : "s");
  line += Bytes(h.length) + ": " + p.description;
  if (p.envelope.present) {
    const OpenedUpdate& e = p.envelope.opened;
    if (!p.envelope.checked) {
      line += "; envelope not opened (no passwords)";
    } else if (e.opens) {
      line += "; envelope opens: ";
      if (!e.file_name.empty()) line += Shown(e.file_name) + ", ";
      line += Bytes(e.data_length);
      if (!e.length_matches) line += " (not what follows it)";
    } else {
      line += "; envelope does not open: " + e.problem;
    }
  }
  line += "\n";
  if (verbose && !p.destinations.empty()) {
    line += "  destinations:";
    for (std::uint16_t n : p.destinations) line += platform::Format(" @%u", n);
    line += "\n";
  }
  return line;
}

std::string JsonString(std::string_view cp437_text) {
  // Converted before escaping, so the loop sees UTF-8. Its bytes from 0x80 up pass through
  // unchanged.
  std::string utf8 = platform::Cp437ToUtf8(cp437_text);
  std::string out = "\"";
  for (char c : utf8) {
    // Where char is signed, a byte of a multibyte character would be negative and be taken for a
    // control code below 0x20.
    auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F) {
      out += platform::Format("\\u%04x", b);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Each packet is one object on a line of its own, so a reader can take the output line by line.
// Text goes through JsonString; the numbers are printed as the header holds them.
std::string FormatPacketJson(const InspectedPacket& p) {
  const PacketHeader& h = p.at.header;
  std::string j = platform::Format(
      "{\"offset\":%llu,\"to_system\":%u,\"to_user\":%u,\"from_system\":%u,\"from_user\":%u,"
      "\"main_type\":%u,\"minor_type\":%u,\"method\":%u,\"sent_time\":%u,\"sent\":",
      static_cast<unsigned long long>(p.at.offset), h.to_system, h.to_user, h.from_system,
      h.from_user, h.main_type, h.minor_type, h.method, h.sent_time);
  j += JsonString(LocalTime(h.sent_time));
  j += platform::Format(",\"list_len\":%u,\"destinations\":[", h.list_len);
  for (std::size_t i = 0; i < p.destinations.size(); ++i) {
    if (i) j += ',';
    j += std::to_string(p.destinations[i]);
  }
  j += platform::Format("],\"length\":%u,\"description\":", h.length) + JsonString(p.description);
  j += ",\"envelope\":";
  // Three cases a reader can tell apart: null for no envelope, checked false when there were no
  // passwords, and checked true with the outcome.
  if (!p.envelope.present) {
    j += "null";
  } else if (!p.envelope.checked) {
    j += "{\"checked\":false}";
  } else {
    const OpenedUpdate& e = p.envelope.opened;
    j += std::string("{\"checked\":true,\"opens\":") + (e.opens ? "true" : "false");
    if (e.opens) {
      j += ",\"name\":" + JsonString(e.file_name);
      j += platform::Format(",\"data_length\":%u,\"length_matches\":%s", e.data_length,
                            e.length_matches ? "true" : "false");
    } else {
      j += ",\"problem\":" + JsonString(e.problem);
    }
    j += "}";
  }
  return j + "}\n";
}

// Returns 0 for a well-formed or acceptably missing spool, 1 for a malformed one and 2 when it
// can't be read. Messages for 2 go to `errors`; a malformed spool is a finding and is reported in
// `out`.
int InspectSpool(const std::string& dos_path, const InspectContext& ctx, const InspectOptions& opt,
                 platform::OutputPort& out, platform::OutputPort& errors) {
  // The network's own spool is its directory joined with an extra backslash; a FILE named is
  // shown as it was given. Control codes in either reach the terminal as carets.
  const std::string shown =
      platform::CaretControls(opt.missing_is_empty ? platform::ShownPath(dos_path) : dos_path);
  platform::HostPath hp = platform::ResolveDosPath(dos_path);
  if (!hp.ok) {
    errors.Write(shown + ": " + hp.error + "\n");
    return 2;
  }
  // O_NONBLOCK keeps the open from hanging on a named pipe and O_NOCTTY keeps a terminal from
  // becoming the controlling one; the check for a regular file then turns both away.
  int fd = ::open(hp.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Saved at once, because the calls that follow may change errno.
    int err = errno;
    // A link to nothing in the spool's place is no empty spool: the sends refuse to write
    // through it.
    if (err == ENOENT && platform::IsSymbolicLink(dos_path)) {
      errors.Write(shown + ": a symbolic link to a file that does not exist\n");
      return 2;
    }
    if (err == ENOENT && opt.missing_is_empty) {
      // Nothing is waiting only where the network directory is: without it the settings name
      // the wrong place, or the disk it is on is not there.
      if (!DirectoryOfIsThere(hp.path)) {
        errors.Write(shown + ": the network directory does not exist\n");
        return 2;
      }
      if (opt.json) {
        out.Write("{\"summary\":true,\"packets\":0,\"bytes\":0,\"well_formed\":true}\n");
      } else {
        out.Write(shown + " does not exist: nothing is waiting\n");
      }
      return 0;
    }
    errors.Write("Couldn't open " + shown + ": " + std::strerror(err) + "\n");
    return 2;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errors.Write(shown + ": not an ordinary file\n");
    return 2;
  }
  bool read_failed = false;
  std::string packet_error;
  std::vector<std::uint8_t> list_bytes;
  std::vector<std::uint8_t> payload;
  // WalkSpool has already checked that both parts fit in the file, which limits the buffers to
  // 131070 and 65535 bytes. They are reused from packet to packet.
  SpoolVisitor show = [&](const SpoolPacketAt& at) {
    list_bytes.resize(2u * at.header.list_len);
    payload.resize(at.header.length);
    int err = 0;
    if (!platform::ReadAllAt(fd, list_bytes, at.list_offset(), err) ||
        !platform::ReadAllAt(fd, payload, at.payload_offset(), err)) {
      // Needed because stopping the walk from here still makes WalkSpool give true.
      read_failed = true;
      packet_error = platform::Format("couldn't read the packet at offset %llu",
                                      static_cast<unsigned long long>(at.offset));
      return false;
    }
    std::vector<std::uint16_t> dest(at.header.list_len);
    // Undoes EncodeDestinations: the bytes 0x2C 0x01 are node 300.
    for (std::size_t i = 0; i < dest.size(); ++i) dest[i] = platform::GetU16(list_bytes, 2 * i);
    InspectedPacket p = DescribePacket(at, std::move(dest), payload, ctx);
    out.Write(opt.json ? FormatPacketJson(p) : FormatPacketText(p, opt.verbose));
    return true;
  };
  SpoolWalkEnd end;
  std::string error;
  std::uint64_t size = 0;
  // If the size can't be had the walk is skipped, and `error` already says why.
  const bool walked =
      SizeAfterAppends(fd, size, error) && WalkSpool(size, FdReader(fd), show, end, error);
  if (read_failed) error = packet_error;
  // A read past the end is no fault of the disk: another program cut the file short meanwhile.
  struct stat now {};
  if ((!walked || read_failed) && ::fstat(fd, &now) == 0 &&
      static_cast<std::uint64_t>(now.st_size) < size) {
    error += platform::Format(": the file was cut short to %s while it was read",
                              Bytes(static_cast<std::uint64_t>(now.st_size)).c_str());
  }
  ::close(fd);
  // Packets written before the failure stay in the output, but no summary follows them.
  if (!walked || read_failed) {
    errors.Write("Couldn't read " + shown + (error.empty() ? "" : ": " + error) + "\n");
    return 2;
  }
  bool well_formed = end.fault == SpoolFault::none;
  if (opt.json) {
    // The bad packet gets a line of its own, so the summary is still the last line.
    if (!well_formed) {
      out.Write(platform::Format("{\"offset\":%llu,\"malformed\":",
                                 static_cast<unsigned long long>(end.boundary)) +
                JsonString(end.message) + "}\n");
    }
    // The packet count stops at the fault, while the bytes are those of the whole file, bad tail
    // included.
    out.Write(platform::Format(
        "{\"summary\":true,\"packets\":%llu,\"bytes\":%llu,\"well_formed\":%s}\n",
        static_cast<unsigned long long>(end.packets),
        static_cast<unsigned long long>(end.file_size), well_formed ? "true" : "false"));
  } else {
    std::string summary = platform::Thousands(end.packets) +
                          (end.packets == 1 ? " packet, " : " packets, ") + Bytes(end.file_size) +
                          ": ";
    summary += well_formed ? "well-formed" : "malformed, " + end.message;
    out.Write(summary + "\n");
  }
  return well_formed ? 0 : 1;
}

}  // namespace packet
