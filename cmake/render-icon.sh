#!/bin/sh
# Renders one multi-size icon: at each size the glyph in white, centred on a rounded tile of the colour.
# Usage: render-icon.sh <out.ico> <colour> <size>:<glyph size>:<svg> ...
# The icon set's SVGs are one <svg> element holding unfilled paths, so the glyph is nested as it is and
# takes the fill of its wrapper. The 256-pixel image is stored compressed, as Windows expects.
set -eu
out=$1
colour=$2
shift 2
# The scratch folder lies beside the icon, inside the build tree.
work=$(mktemp -d "$out.XXXXXX")
trap 'rm -rf "$work"' EXIT
images=
for entry in "$@"; do
    size=${entry%%:*}
    rest=${entry#*:}
    glyph=${rest%%:*}
    svg=${rest#*:}
    design=$(sed -n 's/.*viewBox="0 0 \([0-9.]*\) [0-9.]*".*/\1/p' "$svg" | head -n 1)
    [ -n "$design" ] || { echo "render-icon: no viewBox in $svg" >&2; exit 1; }
    inner=$(sed -e 's/^<svg[^>]*>//' -e 's/<\/svg>[[:space:]]*$//' "$svg")
    offset=$(((size - glyph) / 2))
    # Windows 11's tiles round their corners by about a fifth of the size.
    radius=$(((size * 3 + 8) / 16))
    cat >"$work/$size.svg" <<EOF
<svg xmlns="http://www.w3.org/2000/svg" width="$size" height="$size" viewBox="0 0 $size $size">
<rect width="$size" height="$size" rx="$radius" fill="$colour"/>
<svg x="$offset" y="$offset" width="$glyph" height="$glyph" viewBox="0 0 $design $design" fill="#FFFFFF">$inner</svg>
</svg>
EOF
    rsvg-convert -w "$size" -h "$size" -o "$work/$size.png" "$work/$size.svg"
    if [ "$size" -ge 256 ]; then
        images="$images -r $work/$size.png"
    else
        images="$images $work/$size.png"
    fi
done
# shellcheck disable=SC2086 # the list holds paths of our own temporary folder only
icotool -c -o "$work/out.ico" $images
mv -f "$work/out.ico" "$out"
