#include "packet/spool.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "packet/packet_header.h"
#include "packet/spool_inspect.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/signals.h"

namespace packet {

std::string SpoolPath(const std::string& network_dir) {
  return network_dir + "\\P99.NET";
}

platform::Bytes EncodeDestinations(std::span<const std::uint16_t> destinations) {
  platform::Bytes b(2 * destinations.size());
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    b[2 * i] = static_cast<std::uint8_t>(destinations[i] & 0xFF);
    b[2 * i + 1] = static_cast<std::uint8_t>(destinations[i] >> 8);
  }
  return b;
}

bool PacketInPieces(const PacketAddress& a, std::span<const std::uint8_t> encoded_destinations,
                    std::span<const std::uint8_t> payload,
                    std::array<std::uint8_t, kPacketHeaderSize>& header, PacketPieces& out,
                    std::string& error) {
  // The header's fields cannot describe more; a packet that lies about its size would
  // corrupt every packet after it in the spool.
  if (payload.size() > kMaxPacketPayload) {
    error = "The payload of " + std::to_string(payload.size()) +
            " bytes is too big for one packet (at most 65535)";
    return false;
  }
  std::size_t count = encoded_destinations.size() / 2;
  if (count > kMaxDestinations || encoded_destinations.size() % 2 != 0) {
    error = "Too many destinations for one packet: " + std::to_string(count) + " (at most 65535)";
    return false;
  }
  PacketHeader h = BuildPacketHeader(a.to_system, a.to_user, a.from_system, a.main_type,
                                     a.minor_type, static_cast<std::uint16_t>(count),
                                     static_cast<std::uint16_t>(payload.size()), a.method);
  header = EncodePacketHeader(h);
  out = {platform::ByteSpan(header), encoded_destinations, payload};
  return true;
}

bool AssemblePacket(const PacketAddress& a, std::span<const std::uint8_t> encoded_destinations,
                    std::span<const std::uint8_t> payload, platform::Bytes& out,
                    std::string& error) {
  std::array<std::uint8_t, kPacketHeaderSize> header{};
  PacketPieces pieces;
  if (!PacketInPieces(a, encoded_destinations, payload, header, pieces, error)) return false;
  out.clear();
  for (platform::ByteSpan piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
  return true;
}

namespace {

// The spool as this run last saw it whole: after our own append or a walk that found it whole.
// While it is unchanged nothing needs walking.
struct WholeSpool {
  std::string path;
  platform::FileIdentity identity;
  bool known = false;
};
WholeSpool g_whole;
TornSpool g_torn;
bool g_torn_pending = false;  // not yet taken by TakeTornSpool
// The torn spool as last walked, refused again without a walk while it stays so.
bool g_torn_known = false;
std::string g_torn_path;
platform::FileIdentity g_torn_identity;

std::string TornMessage(std::uint64_t boundary) {
  return platform::Format("P99.NET ends inside a packet at offset %llu: nothing was sent",
                          static_cast<unsigned long long>(boundary));
}

// Whether the open spool ends on a packet boundary; the caller holds its lock.
bool CheckWhole(const std::string& network_dir, int fd, const platform::FileIdentity& now,
                std::string& error, SpoolRefusal* refusal) {
  const std::string path = SpoolPath(network_dir);
  if (g_whole.known && g_whole.path == path && g_whole.identity == now) return true;
  if (g_torn_known && g_torn_path == path && g_torn_identity == now) {
    // Still torn as we last found it: no second walk for every send of an update.
    error = TornMessage(g_torn.boundary);
    if (refusal != nullptr) *refusal = SpoolRefusal::torn;
    g_torn_pending = true;
    return false;
  }
  // Anything else is walked from the start: a spool that was taken away and begun again may
  // have the old one's inode and more than its size.
  SpoolWalkEnd end;
  std::string why;
  if (!WalkSpoolFd(fd, {}, end, why)) {
    error = "Couldn't read P99.NET: " + why;
    return false;
  }
  if (end.fault != SpoolFault::none) {
    const std::uint64_t boundary = end.boundary;
    error = TornMessage(boundary);
    if (refusal != nullptr) *refusal = SpoolRefusal::torn;
    g_torn = TornSpool{network_dir, boundary};
    g_torn_pending = true;
    g_torn_known = true;
    g_torn_path = path;
    g_torn_identity = now;
    return false;
  }
  g_whole = WholeSpool{path, now, true};
  return true;
}

}  // namespace

std::string BadSpoolPath(const std::string& network_dir) {
  return network_dir + "\\P99.BAD";
}

bool AppendToSpool(const std::string& network_dir, const PacketPieces& packet, std::string& error,
                   SpoolRefusal* refusal, std::function<void()> appended) {
  if (refusal != nullptr) *refusal = SpoolRefusal::none;
  platform::AppendOptions options;
  options.appended = std::move(appended);
  options.check = [&](int fd, const platform::FileIdentity& now, std::string& why) {
    return CheckWhole(network_dir, fd, now, why, refusal);
  };
  platform::FileIdentity after;
  options.after = &after;
  if (!platform::AppendWhole(SpoolPath(network_dir), std::span<const platform::ByteSpan>(packet),
                             error, options)) {
    return false;
  }
  g_whole = WholeSpool{SpoolPath(network_dir), after, true};
  return true;
}

bool SpoolReady(const std::string& network_dir, std::string& error, SpoolRefusal* refusal) {
  if (refusal != nullptr) *refusal = SpoolRefusal::none;
  const platform::HostPath p = platform::ResolveDosPath(SpoolPath(network_dir));
  if (!p.ok) return true;  // the append reports what is wrong with the name
  // As this run left it whole: one stat, no open and no lock. The append checks again under its
  // lock, so a change after this look is still caught.
  platform::FileIdentity seen;
  if (g_whole.known && g_whole.path == SpoolPath(network_dir) &&
      platform::IdentifyHostFile(p.path, seen) && seen == g_whole.identity) {
    return true;
  }
  // Missing (the first packet creates it) or a link in its place: the append says which.
  int fd = ::open(p.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return true;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return true;
  }
  // Shared with other checks, not with an append under way: its half-written packet is no tear.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 &&
      !platform::WaitForLock(fd, LOCK_SH, SpoolPath(network_dir))) {
    ::close(fd);
    return true;
  }
  platform::FileIdentity now;
  const bool whole =
      !platform::IdentifyOpenFile(fd, now) || CheckWhole(network_dir, fd, now, error, refusal);
  ::close(fd);
  return whole;
}

bool TakeTornSpool(TornSpool& out) {
  if (!g_torn_pending) return false;
  out = g_torn;
  g_torn_pending = false;
  return true;
}

bool CutTornTail(const std::string& network_dir, std::uint64_t& cut, std::uint64_t& at,
                 std::string& error) {
  cut = 0;
  at = 0;
  platform::ExclusiveFileLock lock;
  if (!lock.Acquire(SpoolPath(network_dir), error)) return false;
  SpoolWalkEnd end;
  std::string why;
  if (!WalkSpoolFd(lock.fd(), {}, end, why)) {
    error = "Couldn't read P99.NET: " + why;
    return false;
  }
  at = end.boundary;
  if (end.fault == SpoolFault::none) return true;
  const std::uint64_t tail = end.file_size - end.boundary;
  const int spool = lock.fd();
  const platform::PieceSource read = [&](std::uint64_t offset, std::span<std::uint8_t> out,
                                         std::string& failure) {
    int err = 0;
    if (platform::ReadAllAt(spool, out, end.boundary + offset, err)) return true;
    failure = std::string("Couldn't read P99.NET: ") + std::strerror(err);
    return false;
  };
  const std::string bad = BadSpoolPath(network_dir);
  const bool bad_existed = platform::NameIsTaken(bad);
  // No termination between the copy and the cut: a run ended there would leave the tail in
  // both files, and the next cut would copy it again.
  platform::DeferTermination hold;
  // The cut bytes are safe in P99.BAD before they leave P99.NET.
  platform::AppendOptions keep;
  keep.sync = true;
  if (!platform::AppendInPieces(bad, tail, kCutPiece, read, error, keep)) {
    if (!bad_existed) platform::RemoveIfEmpty(bad);
    return false;
  }
  if (!lock.Truncate(end.boundary, error)) return false;
  cut = tail;
  g_whole = WholeSpool{};
  g_torn_known = false;
  return true;
}

}  // namespace packet
