#!/usr/bin/env bash
# Times bench_jpeg_to_ppm (the pack, through its shared library) against
# djpeg on the same 6000 x 4000 JPEG, whole processes with start-up, and
# prints the ratio. Usage: bench/jpeg_to_ppm.sh <build dir> [runs]
set -euo pipefail
build=${1:?usage: $0 <build dir> [runs]}
runs=${2:-10}
tool="$build/bench/bench_jpeg_to_ppm"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A photograph-like source: a gradient with noise, 6000 x 4000, quality 80.
convert -size 6000x4000 gradient:navy-orange -attenuate 0.3 +noise Gaussian "$work/source.ppm"
cjpeg -quality 80 -outfile "$work/in.jpg" "$work/source.ppm"

elapsed() {  # runs the command $runs times and prints the best wall time in ms
  local best=0 start end ms i
  for ((i = 0; i < runs; ++i)); do
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if (( best == 0 || ms < best )); then best=$ms; fi
  done
  echo "$best"
}

ours=$(elapsed "$tool" "$work/in.jpg" "$work/ours.ppm")
theirs=$(elapsed djpeg -dct int -pnm -outfile "$work/djpeg.ppm" "$work/in.jpg")
cmp -s <(tail -c 72000000 "$work/ours.ppm") <(tail -c 72000000 "$work/djpeg.ppm") && same=yes || same=no
echo "JPEG 6000x4000 to PPM, best of $runs: pack $ours ms, djpeg $theirs ms, ratio $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }') (same pixels: $same)"
