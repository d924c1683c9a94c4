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
# The project's own Wine prefix. A WINEPREFIX the user has set is never adopted: setup deletes and
# test stops only prefixes under the build folder, so the user's own prefix is never touched.
export QZ_WINEPREFIX=${QZ_WINEPREFIX:-$QZ_BUILD/wine}
export WINEPREFIX=$QZ_WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
# No menu entries, icons or file associations of the prefix in the Unix home folder.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
export CCACHE_DIR=${CCACHE_DIR:-$QZ_BUILD/ccache}
# Paths below the checkout are hashed relative to it, so two checkouts share cached objects.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$QZ_ROOT}

# True when the folder lies inside the project's build folder (the only place scripts delete or stop).
qz_inside_build() {
    case "$(cd "$1" 2>/dev/null && pwd -P || echo "$1")/" in
        "$(cd "$QZ_BUILD" 2>/dev/null && pwd -P || echo "$QZ_BUILD")"/*) return 0 ;;
        *) return 1 ;;
    esac
}

# Replaces the prefix's links to the Unix home folder (Documents, Desktop, ...) by real folders.
qz_unlink_user_folders() {
    local users="$1/drive_c/users" link
    [ -d "$users" ] || return 0
    for link in "$users"/*/*; do
        if [ -L "$link" ]; then
            rm -f "$link"
            mkdir -p "$link"
        fi
    done
}

# The icon set the program's pictures are drawn from (Zivuvuru/Program/Pictures.txt names its icons):
# one pinned version, installed by setup under the build folder, read by the build.
export QZ_ICON_SET_VERSION=1.1.343
export QZ_ICON_SET=$QZ_BUILD/icons/node_modules/@fluentui/svg-icons
