#!/usr/bin/env bash
# Installs everything Varnexa needs to build, test and cross-check, with apt-get.
# Idempotent: packages already present are left alone, and apt's lists are
# refreshed only when something is missing.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential g++ clang cmake ninja-build ccache pkg-config git
  # test and benchmark frameworks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the pack calls
  liblcms2-dev qt6-base-dev libgl-dev
  # Qt's offscreen and X11 platforms for tests and screenshots
  libqt6gui6 xvfb xauth
  # independent tools the tests compare against
  liblcms2-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
