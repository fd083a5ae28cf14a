#!/usr/bin/env bash
# Installs what is missing, builds every target as Debug with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs every test through CTest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$VARNEXA_ROOT"

bash scripts/install-deps.sh

build=build/test
start=$(date +%s)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVARNEXA_SANITIZE=ON -DVARNEXA_BUILD_TESTS=ON -DVARNEXA_BUILD_BENCH=ON
cmake --build "$build" -j "$VARNEXA_JOBS"
built=$(date +%s)
echo "test.sh: build took $((built - start)) s"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
ctest --test-dir "$build" --output-on-failure -j "$VARNEXA_JOBS"
echo "test.sh: tests took $(( $(date +%s) - built )) s"
