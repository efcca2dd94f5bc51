#!/usr/bin/env bash
# Sets the machine up, checks the C++ files' format, builds both presets and runs every test:
# native unit tests, the same tests cross-built and run under Wine, and the end-to-end tests of
# the .exe.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/check_format.sh
# Each workflow preset (CMakePresets.json) configures, builds and tests its preset.
for preset in native win32; do
  cmake --workflow --preset "$preset"
done
