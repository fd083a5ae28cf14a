#!/usr/bin/env bash
# The thumbnail grid against vipsthumbnail on the same JPEG photos and the
# same processors: time to the first screen and to all thumbnails, and the
# peak resident size at 250, 500 and the full count of entries.
#
# Usage: bench/mview_thumbnails_vs_vips.sh <build dir> [runs] [cpu list]
#   runs      timed runs of each program at the full count (default 5)
#   cpu list  the processors both programs are pinned to (default: all)
# Environment: VX_MVIEW_PHOTOS (photo folder, default /tmp/vx_mview_photos,
# made once and kept; delete it when done), VX_MVIEW_COUNT (default 1000).
#
# The programs run in turn, run after run, so that whatever else loads the
# machine weighs on all alike; the ratios are taken run by run. vipsthumbnail
# makes one thumbnail after another, while the grid loads several at once, so
# it is timed both as one process and as one process per processor, each
# over its share of the files (the fairer yardstick on more than one core).
set -euo pipefail
build=${1:?usage: $0 <build dir> [runs] [cpu list]}
runs=${2:-5}
cpus=${3:-$(taskset -pc $$ | sed 's/.*: //')}
count=${VX_MVIEW_COUNT:-1000}
photos=${VX_MVIEW_PHOTOS:-/tmp/vx_mview_photos}
tool="$build/bench/bench_mview_thumbnails_run"
command -v vipsthumbnail > /dev/null || { echo "vipsthumbnail is missing (libvips-tools)" >&2; exit 1; }
[ -x "$tool" ] || { echo "build bench_mview_thumbnails_run first (VARNEXA_BUILD_BENCH=ON)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The photos: 3000 x 2000, quality 90, each different, written by the pack's
# JPEG writer (those already present are kept).
echo "photos: $count in $photos"
taskset -c "$cpus" "$tool" make "$photos" "$count"
files=()
for ((n = 0; n < count; ++n)); do files+=("$(printf '%s/photo%04d.jpg' "$photos" "$n")"); done

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# min, median and max of the numbers on stdin, each printed with format $1
summary() {
  sort -g | awk -v f="$1" '{ v[NR] = $1 }
    END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "min " f " median " f " max " f, v[1], m, v[NR] }'
}

# vipsthumbnail over the first $1 files into a box of 160 x 120, as $2
# processes (default 1); prints "<wall ms> <peak KiB of one process>".
run_vips() {
  local procs=${2:-1} start end
  rm -rf "$out/thumbs" && mkdir -p "$out/thumbs"
  start=$(now_ms)
  printf '%s\0' "${files[@]:0:$1}" |
    /usr/bin/time -f '%M' -o "$out/vips.rss" taskset -c "$cpus" \
      xargs -0 -P "$procs" -n $(( ($1 + procs - 1) / procs )) \
      vipsthumbnail --size 160x120 -o "$out/thumbs/%s.jpg"
  end=$(now_ms)
  echo "$((end - start)) $(cat "$out/vips.rss")"
}
ncpus=$(taskset -c "$cpus" nproc)
# Our grid over the first $1 files; prints its result line with the wall
# time of the whole process added.
run_ours() {
  local start end line
  start=$(now_ms)
  line=$(taskset -c "$cpus" "$tool" grid "$photos" "$1")
  end=$(now_ms)
  echo "$line process_ms=$((end - start))"
}

echo "processors: $cpus"
# Memory by entry count (one run each, after a warm-up that fills the page cache).
run_ours "$count" > /dev/null
run_vips "$count" > /dev/null
for n in 250 500 "$count"; do
  [ "$n" -le "$count" ] || continue
  ours=$(run_ours "$n")
  vips=$(run_vips "$n")
  echo "entries $n: grid peak $(echo "$ours" | field peak_rss_kib) KiB, vipsthumbnail peak ${vips#* } KiB"
done

for f in first all proc vips1 vipsn ratio1 ration; do : > "$out/$f"; done
for ((r = 0; r < runs; ++r)); do
  ours=$(run_ours "$count")
  vips1=$(run_vips "$count" 1)
  vipsn=$(run_vips "$count" "$ncpus")
  proc=$(echo "$ours" | field process_ms)
  echo "run $((r + 1)): $ours vipsthumbnail_ms=${vips1%% *} vipsthumbnail_x${ncpus}_ms=${vipsn%% *}"
  echo "$ours" | field first_screen_ms >> "$out/first"
  echo "$ours" | field all_ms >> "$out/all"
  echo "$proc" >> "$out/proc"
  echo "${vips1%% *}" >> "$out/vips1"
  echo "${vipsn%% *}" >> "$out/vipsn"
  awk -v a="$proc" -v b="${vips1%% *}" 'BEGIN { printf "%.3f\n", a / b }' >> "$out/ratio1"
  awk -v a="$proc" -v b="${vipsn%% *}" 'BEGIN { printf "%.3f\n", a / b }' >> "$out/ration"
done
echo "grid, first screen ms:                 $(summary %.0f < "$out/first")"
echo "grid, all thumbnails ms:               $(summary %.0f < "$out/all")"
echo "grid, whole process ms:                $(summary %.0f < "$out/proc")"
echo "vipsthumbnail, 1 process ms:           $(summary %.0f < "$out/vips1")"
echo "vipsthumbnail, $ncpus processes ms:          $(summary %.0f < "$out/vipsn")"
echo "ratio grid / vipsthumbnail x1 (run by run): $(summary %.2f < "$out/ratio1")"
echo "ratio grid / vipsthumbnail x$ncpus (run by run): $(summary %.2f < "$out/ration")"
