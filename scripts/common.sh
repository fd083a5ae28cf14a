# Shared settings of the build scripts (sourced, not run).
VARNEXA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VARNEXA_JOBS="${VARNEXA_JOBS:-$(nproc)}"
