// CRC-32 (IEEE 802.3, reflected, as zlib computes it): the checksum of the engine's headers and
// journal entries, and of the stamps it derives.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qrv {

// The CRC-32 of `size` bytes at `bytes`.
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size);

}  // namespace qrv
