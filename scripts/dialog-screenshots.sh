#!/usr/bin/env bash
# Pictures of the processing previews dialog, the layer property dialog and
# the brush dialog in English and German under a virtual X server, for a
# person to look at: scripts/dialog-screenshots.sh [output folder] [build
# folder] (defaults /tmp/dialog-screenshots and build/test). Builds the
# picture taker with the test build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$VARNEXA_ROOT"

out=${1:-/tmp/dialog-screenshots}
build=${2:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVARNEXA_SANITIZE=ON -DVARNEXA_BUILD_TESTS=ON -DVARNEXA_BUILD_SCREENSHOTS=ON >/dev/null
cmake --build "$build" -j "$VARNEXA_JOBS" --target dialog_screenshots

mkdir -p "$out"
ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s '-screen 0 1024x768x24' \
  "$build/tests/uikit/dialog_screenshots" "$out"
