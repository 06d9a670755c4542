#!/bin/sh
# Draws the program icon, a photoelectron peak over its axes on a dark blue
# tile with rounded corners, at every size Windows asks for between 100 % and
# 400 % display scale: 16, 20, 24, 32, 40, 48 and 64 pixels, and 256 for
# Explorer's largest views. Each size is drawn from the same 32-unit picture
# rather than shrunk from the largest, in 32-bit colour with an alpha channel
# (the corners are transparent). ImageMagick stores the 256-pixel image as
# PNG and the others as bitmaps, as Windows expects.
# Needs ImageMagick (apt-get install imagemagick).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
images=""
for size in 16 20 24 32 40 48 64 256; do
    scale=$(awk "BEGIN { print $size / 32 }")
    # The picture spans 0 to 32 units; ImageMagick puts pixel centres on whole
    # numbers, so the canvas's outer edge is half a pixel outside them.
    /usr/bin/convert -size "${size}x${size}" xc:none -draw "affine $scale,0,0,$scale,-0.5,-0.5
        stroke none fill '#1b3a6b' roundrectangle 0,0 32,32 5,5
        fill '#2d5da8' roundrectangle 2,2 30,30 3.5,3.5
        fill none stroke '#9fb8e0' stroke-width 1.2 line 5,4.5 5,27 line 5,27 28,27
        stroke '#ffd23f' stroke-width 2.2 stroke-linecap round stroke-linejoin round
        path 'M 6.5,24.5 L 10,23.7 C 13,23 14,6.5 16,6.5 C 18,6.5 19,23 22,23.7 L 25.5,24.5'
        stroke '#ff7a3d' stroke-width 1.6 stroke-linecap butt line 16,27 16,29.5" \
        -strip "PNG32:$work/$size.png"
    images="$images $work/$size.png"
done
# shellcheck disable=SC2086 # one argument per image
/usr/bin/convert $images "$here/vantelix.ico"
