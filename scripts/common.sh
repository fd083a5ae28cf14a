# Shared settings of the build scripts (sourced, not run).
VARNEXA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VARNEXA_JOBS="${VARNEXA_JOBS:-$(nproc)}"
# ccache keys on paths relative to the checkout, so a fresh clone in another
# folder (CI) reuses what a build elsewhere compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$VARNEXA_ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# The test programs compile with a precompiled header, which ccache caches
# only when told that the header's time stamps and macros may be trusted.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

# varnexa_apt_install <label> <package>...: installs with apt-get the packages
# not yet present; apt's lists are refreshed only when something is missing.
varnexa_apt_install() {
  local label=$1
  shift
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "$label: all $# packages present"
    return 0
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "$label: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
