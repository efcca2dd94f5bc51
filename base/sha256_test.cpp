// SHA-256 against the FIPS 180-4 examples (and the NIST long message), whole and in pieces
// that cross the block and padding boundaries.
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrv {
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

TEST(Sha256, GivesTheStandardDigestsWholeAndInPieces) {
  for (const Vector& vector : Vectors()) {
    Sha256 whole;
    whole.Update(vector.message.data(), vector.message.size());
    EXPECT_EQ(Sha256Hex(whole.Finish()), vector.digest) << vector.message.size() << " bytes";

    for (const std::size_t piece : {1u, 3u, 63u, 64u, 65u}) {
      Sha256 pieces;
      for (std::size_t at = 0; at < vector.message.size(); at += piece) {
        pieces.Update(vector.message.data() + at, std::min(piece, vector.message.size() - at));
      }
      EXPECT_EQ(Sha256Hex(pieces.Finish()), vector.digest)
          << vector.message.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace qrv
