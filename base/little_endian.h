// Fixed-width little-endian integers stored as their own bytes, for records read and written whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qrv {

// Decodes the little-endian unsigned 16-bit value at `bytes`.
constexpr std::uint16_t DecodeU16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Stores `value` at `bytes` as two little-endian bytes.
constexpr void EncodeU16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// Decodes the little-endian unsigned 32-bit value at `bytes`.
constexpr std::uint32_t DecodeU32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Stores `value` at `bytes` as four little-endian bytes.
constexpr void EncodeU32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A 16-bit integer field held as two little-endian bytes. It has alignment 1 and no padding,
// so a record made of such fields has the stored layout as its object representation, and the
// value is decoded byte by byte, right on any host.
template <typename T>
class LittleEndian16 {
  static_assert(sizeof(T) == 2 && std::is_integral_v<T>);

 public:
  constexpr T get() const { return static_cast<T>(DecodeU16(bytes_)); }
  constexpr void set(T value) { EncodeU16(bytes_, static_cast<std::uint16_t>(value)); }

 private:
  std::uint8_t bytes_[2];
};

using LeInt16 = LittleEndian16<std::int16_t>;
using LeUint16 = LittleEndian16<std::uint16_t>;

}  // namespace qrv
