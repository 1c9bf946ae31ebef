#include "packet/update_decryption.h"

#include <algorithm>
#include <vector>

#include "packet/update_encryption.h"
#include "platform/le_bytes.h"

namespace packet {

void UnchainEnvelope(std::span<std::uint8_t> envelope, std::size_t chained) {
  chained = std::min(chained, envelope.size());
  for (std::size_t i = chained; i-- > 1;) {
    envelope[i - 1] = static_cast<std::uint8_t>(envelope[i - 1] ^ envelope[i]);
  }
}

void UnscramblePass(std::span<std::uint8_t> data) {
  for (std::size_t i = data.size(); i-- > 1;) {
    data[i - 1] = static_cast<std::uint8_t>(data[i - 1] ^ data[i]);
  }
}

void UnscrambleData(std::span<std::uint8_t> data) {
  for (int k = 0; k < 5; ++k) UnscramblePass(data);
}

OpenedUpdate OpenUpdatePayload(const settings::MethodPasswords& passwords, std::uint16_t method,
                               std::span<const std::uint8_t> payload) {
  OpenedUpdate out;
  if (payload.size() < kEnvelopeSize) {
    out.problem = "shorter than its envelope";
    return out;
  }
  int slot = settings::PasswordSlotForMethod(method);
  if (slot < 0) {
    out.problem = "no password for method " + std::to_string(method);
    return out;
  }
  std::string password = settings::PasswordText(passwords, static_cast<std::size_t>(slot));
  if (password.size() > kEnvPasswordLen) password.resize(kEnvPasswordLen);

  // The chain ran up to the original's first zero, which the scrambled bytes do not show: a
  // short password ends there; a full one runs on into the name up to the name's zero.
  Envelope env;
  std::copy_n(payload.begin(), kEnvelopeSize, env.begin());
  std::vector<std::size_t> ends;
  if (password.size() < kEnvPasswordLen) {
    ends.push_back(password.size());
  } else {
    for (std::size_t z = kEnvPasswordLen; z < kEnvDataLengthOff; ++z) {
      if (env[z] == 0) ends.push_back(z);
    }
  }
  for (std::size_t end : ends) {
    Envelope e = env;
    if (e[end] != 0) continue;
    UnchainEnvelope(e, end);
    bool same = std::equal(password.begin(), password.end(), e.begin(), [](char a, std::uint8_t b) {
      return static_cast<std::uint8_t>(a) == b;
    });
    bool no_zero = std::none_of(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(end),
                                [](std::uint8_t b) { return b == 0; });
    if (!same || !no_zero) continue;
    out.opens = true;
    if (method == kFileUpdateMethod) {
      std::size_t n = 0;
      while (n < kEnvFileNameLen - 1 && e[kEnvFileNameOff + n] != 0) ++n;
      out.file_name.assign(e.begin() + kEnvFileNameOff,
                           e.begin() + kEnvFileNameOff + static_cast<std::ptrdiff_t>(n));
    }
    break;
  }
  out.data_length = platform::GetU32(env, kEnvDataLengthOff);
  out.length_matches = out.data_length == payload.size() - kEnvelopeSize;
  if (!out.opens) {
    out.problem = "the password of method " + std::to_string(method) + " does not open it";
    return out;
  }
  // The passes ran over the file's bytes alone, and each restored byte depends on all those
  // after it: bytes past them are left off, and a file cut short cannot be restored at all.
  const std::span<const std::uint8_t> after = payload.subspan(kEnvelopeSize);
  if (out.data_length <= after.size()) {
    out.data.assign(after.begin(), after.begin() + out.data_length);
    UnscrambleData(out.data);
  }
  return out;
}

}  // namespace packet
