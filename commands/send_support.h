// What every sending command shares: reading the node directory once, building the whole
// packet before anything is printed as sent, one append, and the failure texts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "packet/node_record.h"
#include "packet/spool.h"
#include "platform/files.h"
#include "platform/output_port.h"
#include "settings/records.h"

namespace commands::detail {

// "  !! ERROR:  <what> - nothing was sent !!\n"; `mid_line` starts it on a new line first.
void ReportNotSent(platform::OutputPort& status, const std::string& what, bool mid_line);

// The node directory, read once; a failure is reported and nothing is to be sent.
bool LoadNodes(platform::OutputPort& status, const settings::SettingsInForce& s,
               std::vector<packet::NodeRecord>& nodes, bool mid_line);

// NET2.TMP as the update encryption left it.
bool LoadPayloadFile(platform::OutputPort& status, const settings::SettingsInForce& s,
                     platform::Bytes& payload);

// The whole packet, before its "Sending" line is printed; a packet the header cannot describe
// is reported and refused.
bool Assemble(platform::OutputPort& status, const packet::PacketAddress& address,
              std::span<const std::uint16_t> destinations, std::span<const std::uint8_t> payload,
              platform::Bytes& packet, bool mid_line = false);

// One write to P99.NET; called after the progress was printed, so a failure starts a new line.
bool Append(platform::OutputPort& status, const settings::SettingsInForce& s,
            std::span<const std::uint8_t> packet);

// Prints "Found it!\n" for every record of `node` (duplicates included); how many there were.
std::size_t ReportMatches(platform::OutputPort& status,
                          const std::vector<packet::NodeRecord>& nodes, std::uint16_t node);

platform::Bytes BytesOf(std::string_view text);

// Header values with our own node as sender and plain payload; callers set the rest.
packet::PacketAddress OwnAddress(const settings::SettingsInForce& s, std::uint16_t to_system,
                                 std::uint16_t to_user, std::uint16_t main_type,
                                 std::uint16_t minor_type, std::uint16_t method);

}  // namespace commands::detail
