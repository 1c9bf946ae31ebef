/*
 * Picks node numbers out of the decoded node directory, turns them into progress text, and starts
 * the file sends of batch mode. Control runs both ways between here and packet/send.cpp: its
 * destination lists are made from the number lists and texts built here, while the batch senders
 * hand a file name and finished wording to its SendFileUpdate.
 */
#include "packet/fan_out.h"

#include <charconv>
#include <iterator>

#include "packet/update_encryption.h"

namespace packet {
namespace {

void AppendNumber(std::string& out, unsigned v) {
  char buf[8];
  // Eight characters are ample for a 16-bit node number; the result is not checked, so a value
  // must stay below 100000000.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void BatchSend(platform::OutputPort& console, const settings::SettingsInForce& s,
               const std::string& name, const std::string& sending, const std::string& label,
               const DestinationList* all) {
  SendFileUpdate(console, Voice::console, s, name, Reach{}, sending, label, all);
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

// Points into `nodes`, so the result holds only until that vector is changed or destroyed.
const NodeRecord* FindNode(const std::vector<NodeRecord>& nodes, std::uint16_t node) {
  for (const NodeRecord& r : nodes) {
    if (r.node_number == node) return &r;
  }
  return nullptr;
}

std::string ProgressToAll(std::span<const std::uint16_t> nodes) {
  // Written in place: the whole net's list of a large network is half a megabyte.
  std::string out(nodes.size() * std::size("@65535, "), '\0');
  char* at = out.data();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    *at++ = '@';
    // Five characters fit 65535, so the conversion cannot fail. Each node has 9 bytes set aside,
    // the literal's terminator included, and takes at most 8.
    at = std::to_chars(at, at + 5, nodes[i]).ptr;
    if (i + 1 < nodes.size()) {
      *at++ = ',';
      *at++ = ' ';
    } else {
      *at++ = '.';
    }
  }
  // For nodes 1, 7 and 12 the 27 bytes are cut to the 12 of "@1, @7, @12.".
  out.resize(static_cast<std::size_t>(at - out.data()));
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

void BatchSendFile(platform::OutputPort& console, const settings::SettingsInForce& s,
                   const std::string& name, const DestinationList* all) {
  BatchSend(console, s, name, "\r\nSending the file '" + name + "' to ", "'" + name + "'", all);
}

void BatchSendBbsList(platform::OutputPort& console, const settings::SettingsInForce& s, int g,
                      const DestinationList* all) {
  std::string name = "BBSLIST." + std::to_string(g);
  // When the check fails, the send is skipped before BatchSend encrypts or prints.
  if (!NetFileExistsConsole(console, s.net.network_dir, name)) return;
  BatchSend(console, s, name, "\r\nSending " + name + " To ", name, all);
}

void BatchSendConnect(platform::OutputPort& console, const settings::SettingsInForce& s, int g,
                      const DestinationList* all) {
  std::string name = "CONNECT." + std::to_string(g);
  if (!NetFileExistsConsole(console, s.net.network_dir, name)) return;
  BatchSend(console, s, name, "\r\nSending " + name + " To ", name, all);
}

}  // namespace packet
