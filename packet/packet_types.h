// The main and minor types and the methods our packets carry, in one place.
#pragma once

#include <cstdint>

namespace packet {

// Main types.
inline constexpr std::uint16_t kEmailByNumberMainType = 2;
inline constexpr std::uint16_t kPostByNumberMainType = 5;
inline constexpr std::uint16_t kEmailByNameMainType = 7;
inline constexpr std::uint16_t kFileMainType = 9;
inline constexpr std::uint16_t kMailMainType = 14;
inline constexpr std::uint16_t kSsmMainType = 15;
inline constexpr std::uint16_t kVerificationMainType = kSsmMainType;
inline constexpr std::uint16_t kPingMainType = 20;
inline constexpr std::uint16_t kPostByNameMainType = 26;

// Minor types.
inline constexpr std::uint16_t kFileMinorType = 99;
inline constexpr std::uint16_t kSsmMinorType = 99;
inline constexpr std::uint16_t kGroupSsmMinorType = 1000;
inline constexpr std::uint16_t kVerificationMinorType = 99;

// Methods (the encryption of the payload; 0 is plain).
inline constexpr std::uint16_t kFileUpdateMethod = 10;
inline constexpr std::uint16_t kVerificationMethod = 99;
inline constexpr std::uint16_t kGroupMailMethodBase = 256;  // + group 1-5
inline constexpr std::uint16_t kNetMailMethod = 511;

}  // namespace packet
