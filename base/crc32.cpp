// CRC-32 by the usual 256-entry table of the reflected polynomial 0xEDB88320.
#include "base/crc32.h"

#include <array>

namespace qrv {
namespace {

// Builds its table at compile time, so that Crc32 takes in a byte per lookup instead of bit by
// bit.
constexpr std::uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < table.size(); ++i) {
    std::uint32_t c = i;
    // Entry 0x80 shifts down to 1 in seven rounds, and the eighth makes it kPolynomial.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size) {
  // Starting from all ones makes leading zero bytes count; with size 0 the final inversion gives
  // 0.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) crc = kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace qrv
