// SHA-256 against the FIPS 180-4 examples (and the NIST long message), whole and in pieces
// that cross the block and padding boundaries, through both ways of compressing: the
// processor's SHA instructions and portable code. The digests of the other messages here were
// made with another implementation (Python's hashlib) when the tests were written.
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qrv {

// The way by its name in GoogleTest's messages.
void PrintTo(Sha256Way way, std::ostream* out) {
  *out << Sha256WayName(way);
}

namespace {

struct Vector {
  std::string message;
  const char* digest;
};

std::vector<Vector> Vectors() {
  return {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
       "mnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // 55 and 56 bytes: the last that fit the length into their block, and the first that
      // do not.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
  };
}

// `size` bytes without a short period: byte i is the top byte of i * 2654435761 (mod 2^32).
std::string Noise(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((static_cast<std::uint32_t>(i) * 2654435761u) >> 24);
  }
  return bytes;
}

std::string HexOf(const std::string& message) {
  Sha256 hash;
  hash.Update(message.data(), message.size());
  return Sha256Hex(hash.Finish());
}

std::string HexInPieces(const std::string& message, std::size_t piece) {
  Sha256 hash;
  for (std::size_t at = 0; at < message.size(); at += piece) {
    hash.Update(message.data() + at, std::min(piece, message.size() - at));
  }
  return Sha256Hex(hash.Finish());
}

// Every test of the digests runs once for each way; the way of the SHA instructions is skipped
// on a processor that has none.
class Sha256Ways : public ::testing::TestWithParam<Sha256Way> {
 protected:
  void SetUp() override {
    if (!Sha256WayAvailable(GetParam())) {
      GTEST_SKIP() << "this processor lacks the SHA extensions or the SSSE3 and SSE4.1 "
                      "shuffles (CPUID), so only the portable way can be tested here";
    }
    way_.emplace(GetParam());
  }

 private:
  std::optional<ScopedSha256Way> way_;
};

TEST_P(Sha256Ways, GiveTheStandardDigestsWholeAndInPieces) {
  for (const Vector& vector : Vectors()) {
    EXPECT_EQ(HexOf(vector.message), vector.digest) << vector.message.size() << " bytes";
    for (const std::size_t piece : {1u, 3u, 63u, 64u, 65u}) {
      EXPECT_EQ(HexInPieces(vector.message, piece), vector.digest)
          << vector.message.size() << " bytes in pieces of " << piece;
    }
  }
}

// Every length from 0 to 200 (every place of the padding in a block, in one to four blocks)
// and the lengths around each multiple of 64 up to 4,096, hashed with one Update each.
TEST_P(Sha256Ways, GiveTheDigestOfEveryLengthAcrossTheBlocks) {
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 200; ++length) lengths.push_back(length);
  for (std::size_t blocks = 4; blocks <= 64; ++blocks) {
    for (const std::size_t length : {64 * blocks - 1, 64 * blocks, 64 * blocks + 1}) {
      lengths.push_back(length);
    }
  }
  const std::string noise = Noise(lengths.back());
  // One line "DIGEST\n" for each length, hashed: the digest of those lines from hashlib.
  std::string lines;
  for (const std::size_t length : lengths) {
    const std::string message = noise.substr(0, length);
    const std::string hex = HexOf(message);
    if (GetParam() != Sha256Way::kPortable) {
      // Names the first length at which the ways part.
      ScopedSha256Way portable(Sha256Way::kPortable);
      ASSERT_EQ(hex, HexOf(message)) << length << " bytes";
    }
    lines += hex + "\n";
  }
  EXPECT_EQ(HexOf(lines), "ef382818e315c0e8f67d41a630e1c115c565070a7a62544c7af11f011fce5087");
}

// Pieces of every size up to two blocks and one byte: the partial block that Update keeps
// takes every fill, and the whole blocks follow from every place in it.
TEST_P(Sha256Ways, GiveTheSameDigestForPiecesOfEverySize) {
  const std::string message = Noise(257);
  ASSERT_EQ(HexOf(message), "b57b9f40aed1213ec7bc5550457accb998ba5056805bcc9c765347127d31922b");
  for (std::size_t piece = 1; piece <= message.size(); ++piece) {
    EXPECT_EQ(HexInPieces(message, piece), HexOf(message)) << "pieces of " << piece;
  }
}

// A large message (4 MiB and 37 bytes), as a player file is hashed: whole, in pieces of a
// copy's buffer, and in pieces that leave a partial block each time.
TEST_P(Sha256Ways, GiveTheDigestOfALargeMessage) {
  const std::string message = Noise((4u << 20) + 37);
  const char* const digest = "6d772a0a38da219fa858f65972f4cd77a94219764432b12ee8a40845a6b21d88";
  EXPECT_EQ(HexOf(message), digest);
  EXPECT_EQ(HexInPieces(message, 1u << 20), digest);
  EXPECT_EQ(HexInPieces(message, 65537), digest);
}

INSTANTIATE_TEST_SUITE_P(BothWays, Sha256Ways,
                         ::testing::Values(Sha256Way::kPortable, Sha256Way::kShaInstructions),
                         [](const ::testing::TestParamInfo<Sha256Way>& info) {
                           return info.param == Sha256Way::kPortable ? "Portable"
                                                                     : "ShaInstructions";
                         });

// The SHA way is taken only where CPUID reports all it needs, and never on the strength of
// leaf 7 where the processor has no leaf 7: it then answers with its highest leaf's values.
TEST(Sha256Cpuid, ReportsTheShaInstructionsOnlyWithLeafSevenAndTheShuffles) {
  constexpr std::uint32_t kSsse3 = 1u << 9, kSse41 = 1u << 19, kSha = 1u << 29;
  struct Case {
    const char* what;
    CpuidFeatures features;
    bool reported;
  };
  const Case cases[] = {
      {"leaf 7 and every bit", {7, kSsse3 | kSse41, kSha}, true},
      {"a later processor, other bits too", {0x20, ~0u, ~0u}, true},
      {"no leaf 7, its answer with the SHA bit", {6, kSsse3 | kSse41, kSha}, false},
      {"no CPUID at all", {0, 0, 0}, false},
      {"no SHA", {7, kSsse3 | kSse41, ~kSha}, false},
      {"no SSSE3", {7, ~kSsse3, kSha}, false},
      {"no SSE4.1", {7, ~kSse41, kSha}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportsShaInstructions(c.features), c.reported) << c.what;
  }
}

}  // namespace
}  // namespace qrv
