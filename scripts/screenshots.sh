#!/usr/bin/env bash
# Pictures of the wizard's four pages for the README: builds the picture
# taker with the test build, then runs it under a virtual X server. Writes
# docs/wizard-1-format.png .. docs/wizard-4-end.png.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$VARNEXA_ROOT"

bash scripts/install-deps.sh

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVARNEXA_SANITIZE=ON -DVARNEXA_BUILD_TESTS=ON -DVARNEXA_BUILD_BENCH=ON
cmake --build "$build" -j "$VARNEXA_JOBS" --target wizard_screenshots

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A page to add: a pale sheet with a heading bar and lines of "text".
convert -size 420x594 xc:'#fbfbf8' -fill '#31507f' -draw 'rectangle 40,50 380,86' \
  -fill '#8a8a8a' -draw 'rectangle 40,120 380,128' -draw 'rectangle 40,140 360,148' \
  -draw 'rectangle 40,160 372,168' -draw 'rectangle 40,180 250,188' \
  -fill '#c9d6ea' -draw 'rectangle 40,220 380,420' "$work/page.png"

mkdir -p docs
ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s '-screen 0 1024x768x24' \
  "$build/tests/wizard/wizard_screenshots" docs "$work/page.png" "$work/Test.pdf"
