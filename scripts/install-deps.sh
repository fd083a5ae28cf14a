#!/usr/bin/env bash
# Installs everything Varnexa needs to build, test and cross-check, with apt-get.
# Idempotent: packages already present are left alone, and apt's lists are
# refreshed only when something is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

packages=(
  # toolchain and build
  build-essential g++ clang cmake ninja-build ccache pkg-config git
  # a fast linker for the many test programs (the build falls back without it)
  mold
  # test and benchmark frameworks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the peers the benchmarks time beside the pack: libtiff and giflib, and
  # libvips's command-line tool (the colour adjustments)
  libtiff-dev libgif-dev libvips-tools
  # libraries the pack calls
  liblcms2-dev qt6-base-dev libgl-dev
  # JPEG: the 6b-compatible library and the TurboJPEG API for lossless transforms
  libjpeg62-turbo-dev libturbojpeg0-dev
  # PNG, and deflate coding (zlib's stream, libdeflate's whole-block decoder)
  libpng-dev zlib1g-dev libdeflate-dev
  # JPEG 2000 and camera raw decoding
  libopenjp2-7-dev libraw-dev
  # Qt's image-format plugins, the platform codec framework (WebP and others)
  qt6-image-formats-plugins
  # Qt's offscreen and X11 platforms for tests and screenshots
  libqt6gui6 xvfb xauth
  # printing to the system's printers (print support and its CUPS plug-in)
  libqt6printsupport6
  # the freedesktop MIME database that file types (opening files, file icons)
  # are looked up in
  shared-mime-info
  # scanners: libsane and its backends (the `test` backend is the tests'
  # virtual scanner) and scanimage, which the tests compare against
  libsane-dev sane-utils
  # cameras and phones (PTP/MTP) through libgphoto2, opened at run time; its
  # camera drivers include the "directory" browse driver, the tests' camera
  libgphoto2-dev libgphoto2-6 libgphoto2-port12
  # video capture and media files: GStreamer's headers (the library itself is
  # opened at run time), its base and good plug-ins (videotestsrc, v4l2src,
  # appsink, the decoders and encoders) and gst-launch-1.0 for the tests' clips
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good gstreamer1.0-tools
  # independent tools the tests compare against
  liblcms2-utils imagemagick
  # a GIF checker that reports the frames, screen and colour tables it reads
  gifsicle
  # PDF, PostScript, TIFF and JPEG checkers: qpdf, poppler's tools, Ghostscript,
  # libtiff's tools, libjpeg-turbo's cjpeg/djpeg/jpegtran, exiftool
  qpdf poppler-utils ghostscript libtiff-tools libjpeg-turbo-progs libimage-exiftool-perl
  # an independent maker of PDF documents from images
  img2pdf
  # dcmtk: an independent DICOM writer, converter, dumper and decoder
  dcmtk
  # DCMTK's libraries: the 12-bit JPEG decoder of DICOM files
  libdcmtk-dev
  # the standard PDF fonts' outlines, so that rendered pages show their text
  fonts-urw-base35
  # a font every test that draws text can name (also the pages of text the
  # tests set with ImageMagick)
  fonts-dejavu-core
  # a font with the Chinese, Japanese and Korean characters of the pack's
  # translated words (DejaVu has the Greek, Cyrillic and Arabic ones)
  fonts-wqy-microhei
  # libwmf's converters, an independent renderer of WMF files
  libwmf-bin
  # OpenJPEG's command-line coders, the JPEG 2000 cross-check
  libopenjp2-tools
  # an independent reader of rich text (RTF), the rich-edit cross-check
  unrtf
  # an independent SVG renderer and an XML checker for the SVG export
  librsvg2-bin libxml2-utils
  # downloads from http, https and ftp addresses
  libcurl4-openssl-dev
  # an independent reader and writer of AVI files, and openssl for the
  # self-signed certificate of the download tests' local HTTPS server
  ffmpeg openssl python3
  # a local FTP server for the download tests
  python3-pyftpdlib
  # LibreOffice's word processor without its desktop front end (48 packages,
  # about 200 MB; some 30 s to install): the rich-text editor's Word and PDF
  # interchange runs it headless (soffice --headless --convert-to), and the
  # rich-text cross-checks convert with it
  libreoffice-writer-nogui
)

varnexa_apt_install install-deps "${packages[@]}"
