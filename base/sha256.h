// SHA-256 (FIPS 180-4): the checksum of a backup's player files in its SHA256SUMS manifest,
// the form that `certutil -hashfile FILE SHA256` and `sha256sum -c` check. Computed here rather
// than by a platform call, so that both platforms hash with the same code, a copy can be hashed
// in the same pass that writes it, and the native tests prove what Windows runs. Written here
// rather than taken from a library: no hashing library is packaged for a static 32-bit Windows
// build that must run on Windows XP, and Windows' own SHA-256 is missing before XP SP3.
//
// Two ways compress the 64-byte blocks, with the same digests: the processor's SHA
// instructions (sha256rnds2, sha256msg1 and sha256msg2, with the SSSE3 and SSE4.1 shuffles) on
// the x86 processors that have them, several times faster than portable code, which sets the
// pace of a backup and a restore; and portable code on every other processor, back to those
// that Windows XP ran on. The first hash of a process chooses the way by what CPUID reports,
// once; the SHA instructions are compiled for that one function only, so no file needs other
// compiler flags and the program still starts on a processor without them.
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
  // Compresses `count` whole blocks at `blocks` into `state`, by the way this hash took.
  using CompressBlocks = void (*)(std::uint32_t* state, const std::uint8_t* blocks,
                                  std::size_t count);

  CompressBlocks compress_;
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_{};
  std::size_t block_used_ = 0;
  std::uint64_t length_ = 0;  // bytes added so far
};

// The digest as 64 lower-case hexadecimal digits, as SHA256SUMS writes it.
std::string Sha256Hex(const Sha256Digest& digest);

// How a hash compresses its blocks.
enum class Sha256Way {
  kPortable,         // portable code, on any processor
  kShaInstructions,  // the x86 SHA extensions
};

// Its name in a benchmark's report: "SHA instructions" or "portable".
const char* Sha256WayName(Sha256Way way);

// What CPUID answers that decides the way: the highest standard leaf (leaf 0's EAX), leaf 1's
// ECX and leaf 7's EBX (subleaf 0), which means nothing when the highest leaf is below 7.
struct CpuidFeatures {
  std::uint32_t highest_leaf = 0;
  std::uint32_t leaf1_ecx = 0;
  std::uint32_t leaf7_ebx = 0;
};

// Whether `features` report the SHA extensions (leaf 7, EBX bit 29) and the shuffles the way
// needs (leaf 1, ECX bits 9 and 19: SSSE3 and SSE4.1) on a processor that has leaf 7.
bool ReportsShaInstructions(const CpuidFeatures& features);

// Whether this processor can take `way`: kPortable always, kShaInstructions on an x86
// processor whose CPUID reports them.
bool Sha256WayAvailable(Sha256Way way);

// The way that a hash started now takes: the SHA instructions where they are available, else
// portable code; a ScopedSha256Way that lives says otherwise.
Sha256Way Sha256WayInUse();

// For tests and benchmarks: while it lives, every hash started takes `way`, which must be
// available (Sha256WayAvailable); the way before comes back when it ends. Hashes started
// before go on as they began. One at a time, on one thread.
class ScopedSha256Way {
 public:
  explicit ScopedSha256Way(Sha256Way way);
  ~ScopedSha256Way();
  ScopedSha256Way(const ScopedSha256Way&) = delete;
  ScopedSha256Way& operator=(const ScopedSha256Way&) = delete;

 private:
  int previous_;
};

}  // namespace qrv
