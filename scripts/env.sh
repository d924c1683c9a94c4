# Shared environment of the project's scripts. Sourced by bash scripts and by scripts/wine (sh); the
# caller sets QZ_ROOT or it is taken from the calling script's folder.
if [ -z "${QZ_ROOT:-}" ]; then
    if [ -n "${BASH_VERSION:-}" ]; then
        eval 'QZ_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)'
    else
        QZ_ROOT=$(cd "$(dirname "$0")/.." && pwd)
    fi
fi
export QZ_ROOT
export QZ_BUILD=${QZ_BUILD:-$QZ_ROOT/build}
export WINEPREFIX=${WINEPREFIX:-$QZ_BUILD/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export CCACHE_DIR=${CCACHE_DIR:-$QZ_BUILD/ccache}
