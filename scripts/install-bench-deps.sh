#!/usr/bin/env bash
# Installs what the benchmarks need beyond scripts/install-deps.sh, with
# apt-get: the reference image library the geometry benchmark compares
# against. Bench only: nothing in the pack links it. Idempotent: packages
# already present are left alone, and apt's lists are refreshed only when
# something is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

packages=(
  pkg-config libbenchmark-dev
  # reference resampler and rotation for bench/geometry_bench.cpp
  libvips-dev
  # reference G4 fax encoder for bench/ccitt_bench.cpp, reference TIFF reader
  # and writer for bench/tiff_bench.cpp
  libtiff-dev
  # the peer road of bench/docwriters_bench.cpp: ppm2tiff -c g4, then img2pdf
  libtiff-tools img2pdf
)

varnexa_apt_install install-bench-deps "${packages[@]}"
