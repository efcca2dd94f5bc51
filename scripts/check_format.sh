#!/usr/bin/env bash
# Checks that every tracked C++ file (*.cpp, *.h) is formatted as the root .clang-format says:
# prints clang-format's report of each file that differs and exits 1, or exits 0 when none does.
# Fix a file with clang-format -i FILE.
#
#   bash scripts/check_format.sh [CLANG_FORMAT]
#
# CLANG_FORMAT is the program to run (default: clang-format). The files are those git tracks,
# so nothing in a build folder is looked at.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${1:-clang-format}
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ "${#files[@]}" -eq 0 ]; then
  echo "check_format.sh: git lists no *.cpp or *.h file" >&2
  exit 1
fi

drifted=()
for file in "${files[@]}"; do
  if ! "$clang_format" --dry-run --Werror "$file" 2>/dev/null; then
    drifted+=("$file")
  fi
done
if [ "${#drifted[@]}" -ne 0 ]; then
  "$clang_format" --dry-run "${drifted[@]}" 2>&1 | head -n 40 >&2 || true
  printf '%s is not formatted as .clang-format says (clang-format -i fixes it)\n' \
    "${drifted[@]}" >&2
  exit 1
fi
echo "check_format.sh: ${#files[@]} files formatted as .clang-format says"
