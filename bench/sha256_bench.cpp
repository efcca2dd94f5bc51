// Helper of every ratio script: which way SHA-256 takes on this machine, and how fast each way
// that the processor has hashes.
//
//   sha256_bench way          prints "SHA-256: " and the way a hash takes here
//   sha256_bench speed MB     hashes MB megabytes (1 to 1024) in each way the processor has,
//                             and prints the best of five runs of each in MB/s
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/sha256.h"

namespace qrv {
namespace {

int PrintWay() {
  const Sha256Way way = Sha256WayInUse();
  std::printf("SHA-256: %s%s\n", Sha256WayName(way),
              way == Sha256Way::kPortable ? " (this processor has no SHA instructions)" : "");
  return 0;
}

volatile std::uint8_t digest_sink;

// Megabytes per second of `way` over `megabytes` of 1 MB pieces, the best of five runs.
double Speed(Sha256Way way, long megabytes) {
  constexpr std::size_t kPiece = 1 << 20;
  std::vector<std::uint8_t> piece(kPiece);
  for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<std::uint8_t>(i * 131);
  ScopedSha256Way use(way);
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    Sha256 hash;
    for (long m = 0; m < megabytes; ++m) hash.Update(piece.data(), piece.size());
    const Sha256Digest digest = hash.Finish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    digest_sink = digest[0];  // so that no optimisation drops the hash
    best = std::min(best, seconds);
  }
  return static_cast<double>(megabytes) * (kPiece / 1e6) / best;
}

int PrintSpeeds(long megabytes) {
  if (megabytes < 1 || megabytes > 1024) {
    std::fprintf(stderr, "sha256_bench: MB must be 1 to 1024\n");
    return 2;
  }
  std::printf("SHA-256 of %ld MB:", megabytes);
  const char* separator = " ";
  for (const Sha256Way way : {Sha256Way::kShaInstructions, Sha256Way::kPortable}) {
    if (!Sha256WayAvailable(way)) continue;
    std::printf("%s%s %.0f MB/s", separator, Sha256WayName(way), Speed(way, megabytes));
    separator = ", ";
  }
  std::printf("\n");
  return 0;
}

}  // namespace
}  // namespace qrv

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "way") == 0) return qrv::PrintWay();
  if (argc == 3 && std::strcmp(argv[1], "speed") == 0) return qrv::PrintSpeeds(std::atol(argv[2]));
  std::fprintf(stderr, "usage: sha256_bench way | speed MB\n");
  return 2;
}
