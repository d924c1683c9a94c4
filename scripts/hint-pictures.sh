#!/bin/sh
# Draws the five first-use hint pictures (411 x 252) into Zivuvuru/Program/. The PNG files are
# committed, so a build never needs ImageMagick; run this again only to change a picture.
set -eu
out="$(cd "$(dirname "$0")/.." && pwd)/Zivuvuru/Program"

# A window: frame and title bar, left top at $1,$2, right bottom at $3,$4.
frame() {
    echo "fill #ffffff stroke #7a8ca5 stroke-width 2 rectangle $1,$2 $3,$4"
    echo "fill #dbe6f4 stroke none rectangle $(($1 + 1)),$(($2 + 1)) $(($3 - 1)),$(($2 + 16))"
}
# A folder list from $1,$2: $3 rows of a folder square and a name bar $4 wide.
rows() {
    r=0
    while [ "$r" -lt "$3" ]; do
        y=$(($2 + r * 18))
        echo "fill #f2c14e stroke none rectangle $1,$y $(($1 + 12)),$(($y + 10))"
        echo "fill #c9d1db rectangle $(($1 + 18)),$(($y + 2)) $(($1 + 18 + $4)),$(($y + 8))"
        r=$((r + 1))
    done
}
# Text at $1,$2 (its baseline) in colour $3, size $4.
text() {
    echo "fill $3 stroke none font DejaVu-Sans font-size $4 text $1,$2 '$5'"
}
# Writes the picture $1 from the drawing on standard input, with the caption $2 at the bottom.
picture() {
    convert -size 411x252 xc:white -draw "$(cat)" \
        -fill '#1f3b63' -font DejaVu-Sans-Bold -pointsize 15 -gravity south -annotate +0+10 "$2" \
        -strip "PNG32:$out/$1"
}

{
    frame 20 14 190 196
    rows 32 40 7 110
    frame 220 14 390 196
    rows 232 40 7 110
    echo "fill #2f6fb3 stroke none roundrectangle 125,180 285,208 8,8"
    text 152 199 white 13 'Workspace: Work'
} | picture HintWorkspace.png "Workspaces keep your tabs and splits"

{
    frame 40 20 370 206
    rows 52 46 8 100
    echo "stroke #2f6fb3 stroke-width 3 line 205,38 205,205"
    rows 216 46 8 110
} | picture HintSplit.png "Split the window to see two folders at once"

{
    frame 60 14 350 206
    echo "fill white stroke #2f6fb3 stroke-width 2 rectangle 80,38 330,62"
    text 90 56 '#1f3b63' 14 'report'
    echo "fill none stroke #2f6fb3 stroke-width 3 circle 300,48 300,42"
    echo "stroke #2f6fb3 stroke-width 3 line 304,53 312,60"
    rows 80 80 6 160
} | picture HintFind.png "Type in a folder to find files by name"

{
    frame 30 14 250 206
    rows 42 40 8 120
    echo "fill #fffdf2 stroke #b58a1b stroke-width 2 rectangle 190,60 380,196"
    rows 202 72 7 110
    echo "fill #f2b01e stroke #b58a1b stroke-width 1"
    echo "polygon 356,22 362,36 377,36 365,45 370,60 356,51 342,60 347,45 335,36 350,36"
} | picture HintFavorite.png "Middle-click to open your favourite folders"

{
    frame 60 14 350 206
    echo "fill #2f6fb3 stroke none polygon 82,36 122,36 107,50 107,60 97,56 97,50"
    text 134 54 '#1f3b63' 14 '*.doc; *.txt'
    rows 80 74 7 170
} | picture HintFilter.png "Filters show only the files you want"
