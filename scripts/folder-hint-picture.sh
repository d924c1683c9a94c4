#!/bin/sh
# Draws the folder-menu program's hint picture (400 x 247) into FolderProgram/Program/HintFavorite.png:
# the favourites menu over the taskbar, with the glyphs of the icon set (build/icons, scripts/setup).
# The PNG is committed, so a build never needs ImageMagick; run this again only to change the picture.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
icons="${QZ_ICON_SET:-$root/build/icons/node_modules/@fluentui/svg-icons}/icons"
out="$root/FolderProgram/Program/HintFavorite.png"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Renders the icon $1 at $2 pixels in colour $3 into $tmp/$4.png.
glyph() {
    sed "s/<path /<path fill=\"$3\" /g" "$icons/$1.svg" >"$tmp/$4.svg"
    rsvg-convert -w "$2" -h "$2" "$tmp/$4.svg" -o "$tmp/$4.png"
}
glyph folder_20_filled 16 '#e8a317' folder
glyph star_24_filled 22 '#f2b01e' star
glyph cursor_24_filled 26 '#ffffff' cursor
glyph desktop_20_regular 16 '#ffffff' start

# The screen: a desktop, the taskbar at its foot, the menu standing on the taskbar where it was clicked.
draw=""
draw="$draw fill #eef3fa stroke #7a8ca5 stroke-width 1 rectangle 30,8 370,176"
draw="$draw fill #1f3b63 stroke none rectangle 31,152 369,175"
draw="$draw fill #ffffff stroke #7a8ca5 stroke-width 1 rectangle 150,18 300,148"
draw="$draw fill #fff6dc stroke none rectangle 151,19 299,38"
draw="$draw fill #1f3b63 stroke none font DejaVu-Sans-Bold font-size 11 text 178,33 'Favorites'"
row=0
while [ "$row" -lt 5 ]; do
    y=$((46 + row * 20))
    draw="$draw fill #c9d1db stroke none rectangle 182,$((y + 5)) $((246 + (row % 3) * 14)),$((y + 10))"
    row=$((row + 1))
done
convert -size 400x247 xc:white -draw "$draw" \
    "$tmp/star.png" -geometry +154+17 -composite \
    "$tmp/start.png" -geometry +38+156 -composite \
    "$tmp/folder.png" -geometry +160+46 -composite \
    "$tmp/folder.png" -geometry +160+66 -composite \
    "$tmp/folder.png" -geometry +160+86 -composite \
    "$tmp/folder.png" -geometry +160+106 -composite \
    "$tmp/folder.png" -geometry +160+126 -composite \
    "$tmp/cursor.png" -geometry +222+156 -composite \
    -fill '#1f3b63' -font DejaVu-Sans-Bold -pointsize 12 -gravity north \
    -annotate +0+184 'Middle-click the taskbar, a folder window or a dialog' \
    -font DejaVu-Sans -pointsize 12 -annotate +0+206 'or press Ctrl twice to open your favourites' \
    -strip "PNG32:$out"
