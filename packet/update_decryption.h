// Opening an update payload (NET2.TMP's bytes, as a packet carries them) with the passwords of
// KORVEX.CFG: the inverse of the envelope chain and of the data passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/files.h"
#include "settings/records.h"

namespace packet {

// Undoes ChainEnvelope for a chain that ran over the first `chained` bytes (the bytes before the
// original's first zero): byte[i] ^= byte[i+1], from the end back to the start.
void UnchainEnvelope(std::span<std::uint8_t> envelope, std::size_t chained);

// Undoes one ScramblePass, and the five passes of ScrambleData.
void UnscramblePass(std::span<std::uint8_t> data);
void UnscrambleData(std::span<std::uint8_t> data);

struct OpenedUpdate {
  bool opens = false;     // the envelope carries the method's password
  std::string file_name;  // method 10: the name the file travels under
  std::uint32_t data_length = 0;
  bool length_matches = false;  // data_length is what follows the envelope
  platform::Bytes data;         // the file's bytes, when it opens and all of them are there
  std::string problem;          // why it does not open
};

// Opens a payload made for `method`. A payload shorter than the envelope, a method without a
// password slot, or another password: opens is false and `problem` says which.
OpenedUpdate OpenUpdatePayload(const settings::MethodPasswords& passwords, std::uint16_t method,
                               std::span<const std::uint8_t> payload);

}  // namespace packet
