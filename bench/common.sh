# The preamble every bench/*_ratio.sh shares, sourced after `set -euo pipefail`: where the
# sources and the build are, the build of the script's helpers, the SHA-256 way, and the median.
#
# Environment: QRV_SOURCE (default: this checkout); QRV_BENCH_BUILD, a build tree to take as it
# is (the smoke test hands its own), else build/bench, configured as a Release build.
root=${QRV_SOURCE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
build=${QRV_BENCH_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/bench}
case $build in /*) ;; *) build=$PWD/$build ;; esac  # the scripts that change folder find it

# bench_build TARGET...: builds the targets, and the SHA-256 way's helper, in the build tree
# (configuring build/bench as a Release build first); it speaks only when it fails, and then
# the script ends.
bench_build() {
  local built configure=(true)
  if [ -z "${QRV_BENCH_BUILD:-}" ] || [ ! -e "$build/CMakeCache.txt" ]; then
    configure=(cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release)
  fi
  if ! built=$("${configure[@]}" 2>&1 && cmake --build "$build" --target "$@" sha256_bench 2>&1); then
    echo "$built" >&2
    exit 1
  fi
}

# sha256_way: the line that names the SHA-256 way this machine's hashes take, so that a
# figure can be read against its machine.
sha256_way() { "$build/bench/sha256_bench" way; }

# thousands N: N with a comma between its thousands (65,536), as the lines of the scripts
# write their counts.
thousands() { sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta' <<<"$1"; }

# median: the median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
