# The preamble every bench/*_ratio.sh shares, sourced after `set -euo pipefail`: where the
# sources and the Release build are, the build of the script's helper, and the median.
#
# Environment: QRV_SOURCE (default: this checkout), QRV_BENCH_BUILD (default build/bench).
root=${QRV_SOURCE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
build=${QRV_BENCH_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/bench}

# bench_build TARGET: configures the Release build and builds TARGET in it; it speaks only
# when it fails, and then the script ends.
bench_build() {
  local built
  if ! built=$(cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release 2>&1 &&
    cmake --build "$build" --target "$1" 2>&1); then
    echo "$built" >&2
    exit 1
  fi
}

# median: the median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
