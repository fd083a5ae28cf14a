#!/usr/bin/env bash
# Installs what is missing, builds Varnexa as Release and starts the wizard.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$VARNEXA_ROOT"

bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEXA_BUILD_TESTS=OFF
cmake --build "$build" -j "$VARNEXA_JOBS" --target paginor-demo

exec "$build/wizard/paginor-demo"
