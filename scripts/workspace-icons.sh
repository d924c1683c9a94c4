#!/bin/sh
# Draws the 26 workspace icons (Icon_1.ico .. Icon_26.ico, each 16 x 16 and 32 x 32, 32-bit) into
# Zivuvuru/Program/. Icon n is a coloured tile with a white sign: the first 13 on square tiles, the
# rest on round ones, each tile in its own colour. The files are committed, so a build never needs
# ImageMagick; run this again only to change an icon.
set -eu
out="$(cd "$(dirname "$0")/.." && pwd)/Zivuvuru/Program"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

colours="#2f6fb3 #c0392b #27ae60 #8e44ad #d35400 #16a085 #b7950b #2c3e50 #e84393 #6d4c41 #0097a7 #7cb342 #5e35b1
#1565c0 #ad1457 #00897b #ef6c00 #455a64 #6a1b9a #9e9d24 #c62828 #00695c #4e342e #283593 #f4511e #37474f"

# The white sign number $1 (0 .. 12), drawn on a 64 x 64 canvas.
sign() {
    case "$1" in
    0) echo "circle 32,32 32,17" ;;
    1) echo "rectangle 19,19 45,45" ;;
    2) echo "polygon 32,15 48,46 16,46" ;;
    3) echo "polygon 32,13 51,32 32,51 13,32" ;;
    4) echo "rectangle 27,14 37,50 rectangle 14,27 50,37" ;;
    5) echo "fill none stroke white stroke-width 7 circle 32,32 32,18" ;;
    6) echo "polygon 32,12 37,26 52,26 40,35 45,50 32,41 19,50 24,35 12,26 27,26" ;;
    7) echo "rectangle 15,17 49,23 rectangle 15,29 49,35 rectangle 15,41 49,47" ;;
    8) echo "circle 22,32 22,23 circle 42,32 42,23" ;;
    9) echo "polygon 32,12 50,32 39,32 39,51 25,51 25,32 14,32" ;;
    10) echo "polygon 17,22 22,17 32,27 42,17 47,22 37,32 47,42 42,47 32,37 22,47 17,42 27,32" ;;
    11) echo "rectangle 17,15 23,49 rectangle 29,15 35,49 rectangle 41,15 47,49" ;;
    12) echo "rectangle 16,16 30,30 rectangle 34,16 48,30 rectangle 16,34 30,48 rectangle 34,34 48,48" ;;
    esac
}

n=1
for colour in $colours; do
    i=$((n - 1))
    if [ "$i" -lt 13 ]; then
        tile="roundrectangle 3,3 60,60 12,12"
    else
        tile="circle 32,32 32,3"
    fi
    convert -size 64x64 xc:none -fill "$colour" -stroke none -draw "$tile" \
        -fill white -draw "$(sign $((i % 13)))" PNG32:"$work/big.png"
    convert "$work/big.png" -resize 32x32 PNG32:"$work/32.png"
    convert "$work/big.png" -resize 16x16 PNG32:"$work/16.png"
    convert "$work/16.png" "$work/32.png" "$out/Icon_$n.ico"
    n=$((n + 1))
done
