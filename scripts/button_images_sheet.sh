#!/usr/bin/env bash
# Contact sheets of the built-in button images, for looking the set over:
# every image at 24 and at 48 pixels, 15 to a row in id order, rendered from
# uikit/button_images/*.svg with rsvg-convert and laid out with ImageMagick.
#   scripts/button_images_sheet.sh [output folder, default /tmp]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
out=${1:-/tmp}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for svg in "$VARNEXA_ROOT"/uikit/button_images/*.svg; do
  name=$(basename "$svg" .svg)
  rsvg-convert --width=24 --height=24 --format=png --output="$work/$name-24.png" "$svg"
  rsvg-convert --width=48 --height=48 --format=png --output="$work/$name-48.png" "$svg"
done
for side in 24 48; do
  montage "$work"/*-"$side".png -tile 15x -geometry "${side}x${side}+6+6" -background '#F4F6F8' \
    "$out/icons-$side.png"
done
echo "$out/icons-24.png $out/icons-48.png"
