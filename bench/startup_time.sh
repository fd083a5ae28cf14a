#!/usr/bin/env bash
# Times the wizard from exec to its first mapped, viewable window against
# bench_minimal_window (a bare Qt Widgets window), alternating the two, and
# prints the best of each and their ratio. Uses the X display in DISPLAY, or
# starts an Xvfb of its own when there is none.
# Usage: bench/startup_time.sh <build dir> [runs]
set -euo pipefail
build=${1:?usage: $0 <build dir> [runs]}
runs=${2:-9}
wizard="$build/wizard/paginor-demo"
minimal="$build/bench/bench_minimal_window"
for program in "$wizard" "$minimal"; do
  [[ -x $program ]] || { echo "$program is not built" >&2; exit 1; }
done
command -v xwininfo > /dev/null || { echo "xwininfo is needed (x11-utils)" >&2; exit 1; }

errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
if [[ -z ${DISPLAY:-} ]]; then
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2> /dev/null; rm -f "$errors"' EXIT
  export DISPLAY=$display
  for _ in $(seq 50); do xwininfo -root > /dev/null 2>&1 && break; sleep 0.1; done
fi

# Milliseconds from exec of $1 to the first viewable window titled $2.
until_mapped() {
  local start now id pid
  # The window of the run before is gone first, so it is not taken for
  # this run's.
  while xwininfo -root -tree 2> /dev/null | grep -qF "\"$2\""; do sleep 0.01; done
  start=$(date +%s%N)
  "$1" > /dev/null 2> "$errors" &
  pid=$!
  while :; do
    id=$(xwininfo -root -tree 2> /dev/null | grep -F "\"$2\"" | head -1 | awk '{print $1}') || true
    if [[ -n $id ]] && xwininfo -id "$id" 2> /dev/null | grep -q IsViewable; then break; fi
    now=$(date +%s%N)
    if ! kill -0 "$pid" 2> /dev/null; then
      wait "$pid" && status=0 || status=$?
      echo "$1 ended (status $status) before its window was shown:" >&2
      cat "$errors" >&2
      exit 1
    fi
    if (( (now - start) / 1000000 > 20000 )); then echo "timeout: $1" >&2; kill "$pid"; exit 1; fi
  done
  now=$(date +%s%N)
  kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null || true
  echo $(( (now - start) / 1000000 ))
}

best_wizard=0 best_minimal=0
for ((i = 0; i < runs; ++i)); do
  ms=$(until_mapped "$wizard" "Paginor — Paginor Demo")
  if (( best_wizard == 0 || ms < best_wizard )); then best_wizard=$ms; fi
  ms=$(until_mapped "$minimal" "Minimal Qt")
  if (( best_minimal == 0 || ms < best_minimal )); then best_minimal=$ms; fi
done
echo "wizard ${best_wizard} ms, minimal Qt window ${best_minimal} ms (best of $runs)"
awk -v a="$best_wizard" -v b="$best_minimal" 'BEGIN { printf "ratio %.2f\n", a / b }'
