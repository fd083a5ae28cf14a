#!/usr/bin/env bash
# Installs everything Varnexa needs to build, test and cross-check, with apt-get.
# Idempotent: packages already present are left alone, and apt's lists are
# refreshed only when something is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

packages=(
  # toolchain and build
  build-essential g++ clang cmake ninja-build ccache pkg-config git
  # test and benchmark frameworks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the pack calls
  liblcms2-dev qt6-base-dev libgl-dev
  # JPEG: the 6b-compatible library and the TurboJPEG API for lossless transforms
  libjpeg62-turbo-dev libturbojpeg0-dev
  # PNG
  libpng-dev zlib1g-dev
  # Qt's offscreen and X11 platforms for tests and screenshots
  libqt6gui6 xvfb xauth
  # the freedesktop MIME database that file types (opening files, file icons)
  # are looked up in
  shared-mime-info
  # independent tools the tests compare against
  liblcms2-utils imagemagick
  # PDF, PostScript, TIFF and JPEG checkers: qpdf, poppler's tools, Ghostscript,
  # libtiff's tools, libjpeg-turbo's cjpeg/djpeg/jpegtran, exiftool
  qpdf poppler-utils ghostscript libtiff-tools libjpeg-turbo-progs libimage-exiftool-perl
  # dcmtk: an independent DICOM writer, converter, dumper and decoder
  dcmtk
  # the standard PDF fonts' outlines, so that rendered pages show their text
  fonts-urw-base35
  # libwmf's converters, an independent renderer of WMF files
  libwmf-bin
  # an independent SVG renderer and an XML checker for the SVG export
  librsvg2-bin libxml2-utils
)

varnexa_apt_install install-deps "${packages[@]}"
