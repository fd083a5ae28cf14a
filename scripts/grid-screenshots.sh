#!/usr/bin/env bash
# Pictures of the thumbnail grid and the folder grid under a virtual X
# server, for a person to look at: scripts/grid-screenshots.sh [output folder]
# (default /tmp/grid-screenshots). Builds the picture taker with the test
# build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$VARNEXA_ROOT"

bash scripts/install-deps.sh

out=${1:-/tmp/grid-screenshots}
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVARNEXA_SANITIZE=ON -DVARNEXA_BUILD_TESTS=ON -DVARNEXA_BUILD_BENCH=ON
cmake --build "$build" -j "$VARNEXA_JOBS" --target grid_screenshots

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A folder to browse: pictures of several kinds, a text file and a folder.
mkdir -p "$work/pictures/Holidays"
convert -size 320x200 gradient:'#7fb2e5-#f4e4c1' "$work/pictures/sky.png"
convert -size 240x320 plasma:fractal -seed 7 "$work/pictures/plasma.jpg"
convert -size 300x300 pattern:checkerboard "$work/pictures/board.bmp"
convert -size 200x150 xc:'#2e7d32' -fill '#fdd835' -draw 'circle 100,75 100,30' "$work/pictures/sun.tif"
convert -size 400x100 gradient:red-blue "$work/pictures/band.gif"
printf 'notes\n' > "$work/pictures/notes.txt"

mkdir -p "$out"
ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s '-screen 0 1024x768x24' \
  "$build/tests/multiview/grid_screenshots" "$out" "$work/pictures"
