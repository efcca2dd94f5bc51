#!/usr/bin/env bash
# Sets the machine up, builds both presets and runs every test: native unit tests, the same
# tests cross-built and run under Wine, and the end-to-end tests of the .exe.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
for preset in native win32; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
