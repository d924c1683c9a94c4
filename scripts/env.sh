# Shared environment of the project's scripts (sourced).
export QZ_ROOT=${QZ_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export QZ_BUILD=${QZ_BUILD:-$QZ_ROOT/build}
export WINEPREFIX=${WINEPREFIX:-$QZ_BUILD/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export CCACHE_DIR=${CCACHE_DIR:-$QZ_BUILD/ccache}
