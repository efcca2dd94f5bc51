// SHA-256 as FIPS 180-4 gives it: 64-byte blocks, big-endian words, the padding of a 0x80 byte,
// zeros and the message length in bits.
#include "base/sha256.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace qrv {
namespace {

constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kLengthSize = 8;  // the message length in bits, at the end of the last block

std::uint32_t RotateRight(std::uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

// The compression of FIPS 180-4, section 6.2.2, one block after another.
void CompressPortably(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
  for (; count > 0; --count, blocks += kBlockSize) {
    const std::uint8_t* block = blocks;
    std::array<std::uint32_t, 64> w;
    for (std::size_t t = 0; t < 16; ++t) {
      w[t] = (std::uint32_t{block[4 * t]} << 24) | (std::uint32_t{block[4 * t + 1]} << 16) |
             (std::uint32_t{block[4 * t + 2]} << 8) | std::uint32_t{block[4 * t + 3]};
    }
    for (std::size_t t = 16; t < 64; ++t) {
      const std::uint32_t s0 =
          RotateRight(w[t - 15], 7) ^ RotateRight(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const std::uint32_t s1 =
          RotateRight(w[t - 2], 17) ^ RotateRight(w[t - 2], 19) ^ (w[t - 2] >> 10);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (std::size_t t = 0; t < 64; ++t) {
      const std::uint32_t sum1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
      const std::uint32_t choose = (e & f) ^ (~e & g);
      const std::uint32_t t1 = h + sum1 + choose + kRoundConstants[t] + w[t];
      const std::uint32_t sum0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
      const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
      const std::uint32_t t2 = sum0 + majority;
      h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    state[4] += e, state[5] += f, state[6] += g, state[7] += h;
  }
}

// CPUID's feature bits that the SHA way needs.
constexpr std::uint32_t kShaLeaf = 7;               // the leaf whose EBX reports SHA
constexpr std::uint32_t kLeaf1EcxSsse3 = 1u << 9;   // pshufb, palignr
constexpr std::uint32_t kLeaf1EcxSse41 = 1u << 19;  // pblendw
constexpr std::uint32_t kLeaf7EbxSha = 1u << 29;    // sha256rnds2, sha256msg1, sha256msg2

#if defined(__i386__) || defined(__x86_64__)

CpuidFeatures AskCpuid() {
  CpuidFeatures features;
  // 0 also where the processor has no CPUID at all (some 486s), which __get_cpuid_max tells
  // by the EFLAGS ID bit before it asks.
  features.highest_leaf = __get_cpuid_max(0, nullptr);
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (features.highest_leaf >= 1) {
    __cpuid(1, eax, ebx, ecx, edx);
    features.leaf1_ecx = ecx;
  }
  if (features.highest_leaf >= kShaLeaf) {
    __cpuid_count(kShaLeaf, 0, eax, ebx, ecx, edx);
    features.leaf7_ebx = ebx;
  }
  return features;
}

// The compression with the SHA instructions, written from their definitions in Intel's manual.
// sha256rnds2 makes two rounds over the state held as two halves, the words A B E F and
// C D G H (first named in the highest lane), with W[t] + K[t] of both rounds in the low lanes of
// its third operand; it returns the new A B E F, while the new C D G H is the old A B E F.
// sha256msg1 and sha256msg2 make the message schedule four words at a time. Every load and
// store is unaligned, and the function aligns its own stack for what the compiler spills: the
// 32-bit build's stack is aligned to 4 bytes only.
__attribute__((target("sha,sse4.1,ssse3"), force_align_arg_pointer)) void
CompressWithShaInstructions(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
  // Puts the bytes of each big-endian word in the order of a 32-bit lane.
  const __m128i kWordBytes = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  // The state from lanes a b c d and e f g h (lane 0 first) into the halves, lane 3 first.
  const __m128i badc = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)),
                                         0xB1);  // lanes b a d c
  const __m128i hgfe = _mm_shuffle_epi32(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);  // lanes h g f e
  __m128i abef = _mm_alignr_epi8(badc, hgfe, 8);     // lanes f e b a: A B E F from lane 3 down
  __m128i cdgh = _mm_blend_epi16(hgfe, badc, 0xF0);  // lanes h g d c: C D G H from lane 3 down

  for (; count > 0; --count, blocks += kBlockSize) {
    const __m128i abef_before = abef, cdgh_before = cdgh;
    // words[q % 4] holds W[4q] .. W[4q + 3], lane 0 first.
    __m128i words[4];
#pragma GCC unroll 16
    for (int q = 0; q < 16; ++q) {
      __m128i& w = words[q % 4];
      if (q < 4) {
        w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * q)),
                             kWordBytes);
      } else {
        // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16]: sha256msg1 adds the s0 terms to
        // W[t-16], the alignment brings in W[t-7], sha256msg2 adds the s1 terms, the last two
        // of them over words it makes itself.
        const __m128i& before4 = words[q % 4];        // W[4q - 16] ..
        const __m128i& before3 = words[(q + 1) % 4];  // W[4q - 12] ..
        const __m128i& before2 = words[(q + 2) % 4];  // W[4q - 8] ..
        const __m128i& before1 = words[(q + 3) % 4];  // W[4q - 4] ..
        const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(before4, before3),
                                              _mm_alignr_epi8(before1, before2, 4));
        w = _mm_sha256msg2_epu32(partial, before1);
      }
      __m128i wk = _mm_add_epi32(
          w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants.data() + 4 * q)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);  // rounds 4q, 4q + 1: cdgh holds A B E F
      wk = _mm_shuffle_epi32(wk, 0x0E);              // the words of rounds 4q + 2, 4q + 3
      abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);  // and the halves are where they were
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }

  const __m128i abef_up = _mm_shuffle_epi32(abef, 0x1B);  // lanes a b e f
  const __m128i cdgh_up = _mm_shuffle_epi32(cdgh, 0xB1);  // lanes g h c d
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(abef_up, cdgh_up, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(cdgh_up, abef_up, 8));
}

#else

CpuidFeatures AskCpuid() {
  return {};
}

#endif

// What CPUID reported, asked once, when the first hash starts: every later hash takes what
// the first found.
enum CpuidAnswer : int { kNotAsked, kPresent, kAbsent };
std::atomic<int> sha_instructions{kNotAsked};

bool ProcessorHasShaInstructions() {
  int found = sha_instructions.load(std::memory_order_relaxed);
  if (found == kNotAsked) {
    found = ReportsShaInstructions(AskCpuid()) ? kPresent : kAbsent;
    sha_instructions.store(found, std::memory_order_relaxed);
  }
  return found == kPresent;
}

// The way a ScopedSha256Way installed, or kNoWayForced.
constexpr int kNoWayForced = -1;
std::atomic<int> forced_way{kNoWayForced};

// The compression that a hash taking `way` runs.
using CompressFunction = void (*)(std::uint32_t* state, const std::uint8_t* blocks,
                                  std::size_t count);
CompressFunction CompressionOf(Sha256Way way) {
  switch (way) {
    case Sha256Way::kPortable:
      return CompressPortably;
    case Sha256Way::kShaInstructions:
#if defined(__i386__) || defined(__x86_64__)
      return CompressWithShaInstructions;
#else
      return CompressPortably;
#endif
  }
  return CompressPortably;
}

}  // namespace

Sha256::Sha256() : compress_(CompressionOf(Sha256WayInUse())), state_(kInitialState) {}

void Sha256::Update(const void* bytes, std::size_t size) {
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  length_ += size;
  if (block_used_ > 0) {
    const std::size_t take = std::min(size, kBlockSize - block_used_);
    std::memcpy(block_.data() + block_used_, in, take);
    block_used_ += take, in += take, size -= take;
    if (block_used_ < kBlockSize) return;
    compress_(state_.data(), block_.data(), 1);
    block_used_ = 0;
  }
  const std::size_t whole = size / kBlockSize;
  if (whole > 0) {
    compress_(state_.data(), in, whole);
    in += whole * kBlockSize, size -= whole * kBlockSize;
  }
  std::memcpy(block_.data(), in, size);
  block_used_ = size;
}

Sha256Digest Sha256::Finish() {
  const std::uint64_t bits = length_ * 8;
  block_[block_used_++] = 0x80;
  if (block_used_ > kBlockSize - kLengthSize) {
    std::memset(block_.data() + block_used_, 0, kBlockSize - block_used_);
    compress_(state_.data(), block_.data(), 1);
    block_used_ = 0;
  }
  std::memset(block_.data() + block_used_, 0, kBlockSize - kLengthSize - block_used_);
  for (std::size_t i = 0; i < kLengthSize; ++i) {
    block_[kBlockSize - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  compress_(state_.data(), block_.data(), 1);

  Sha256Digest digest;
  for (std::size_t i = 0; i < state_.size(); ++i) {
    for (std::size_t b = 0; b < 4; ++b) {
      digest[4 * i + b] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * b));
    }
  }
  return digest;
}

std::string Sha256Hex(const Sha256Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0f];
  }
  return hex;
}

const char* Sha256WayName(Sha256Way way) {
  switch (way) {
    case Sha256Way::kPortable:
      return "portable";
    case Sha256Way::kShaInstructions:
      return "SHA instructions";
  }
  return "?";
}

bool ReportsShaInstructions(const CpuidFeatures& features) {
  // A processor without leaf 7 answers it with whatever its highest leaf holds.
  if (features.highest_leaf < kShaLeaf) return false;
  return (features.leaf1_ecx & kLeaf1EcxSsse3) != 0 && (features.leaf1_ecx & kLeaf1EcxSse41) != 0 &&
         (features.leaf7_ebx & kLeaf7EbxSha) != 0;
}

bool Sha256WayAvailable(Sha256Way way) {
  return way == Sha256Way::kPortable || ProcessorHasShaInstructions();
}

Sha256Way Sha256WayInUse() {
  const int forced = forced_way.load(std::memory_order_relaxed);
  if (forced != kNoWayForced) return static_cast<Sha256Way>(forced);
  return ProcessorHasShaInstructions() ? Sha256Way::kShaInstructions : Sha256Way::kPortable;
}

ScopedSha256Way::ScopedSha256Way(Sha256Way way)
    : previous_(forced_way.exchange(static_cast<int>(way), std::memory_order_relaxed)) {}

ScopedSha256Way::~ScopedSha256Way() {
  forced_way.store(previous_, std::memory_order_relaxed);
}

}  // namespace qrv
