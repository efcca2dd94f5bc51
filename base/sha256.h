// SHA-256 (FIPS 180-4): the checksum of a backup's player files in its SHA256SUMS manifest,
// the form that `certutil -hashfile FILE SHA256` and `sha256sum -c` check. Computed here rather
// than by a platform call, so that both platforms hash with the same code, a copy can be hashed
// in the same pass that writes it, and the native tests prove what Windows runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qrv {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Hashes bytes given in any number of pieces.
class Sha256 {
 public:
  Sha256();

  // Adds `size` bytes at `bytes` to the message.
  void Update(const void* bytes, std::size_t size);

  // The digest of everything added; the hash is then spent (Update no more).
  Sha256Digest Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_{};
  std::size_t block_used_ = 0;
  std::uint64_t length_ = 0;  // bytes added so far
};

// The digest as 64 lower-case hexadecimal digits, as SHA256SUMS writes it.
std::string Sha256Hex(const Sha256Digest& digest);

}  // namespace qrv
