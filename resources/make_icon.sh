#!/bin/sh
# Draws the program icon: one 32 x 32 image in 256 colours, a photoelectron
# peak over a baseline on a dark blue tile. Needs ImageMagick.
set -eu
here=$(dirname "$0")
/usr/bin/convert -size 32x32 xc:'#1b3a6b' \
  -fill '#2d5da8' -draw 'rectangle 2,2 29,29' \
  -stroke '#9fb8e0' -strokewidth 1 -draw 'line 4,27 28,27' -draw 'line 4,27 4,4' \
  -stroke '#ffd23f' -strokewidth 2 -fill none \
  -draw 'path "M 5,25 L 10,24 C 13,23 14,8 16,6 C 18,8 19,23 22,24 L 27,25"' \
  -stroke '#ff7a3d' -strokewidth 1 -draw 'line 16,27 16,29' \
  -colors 256 -type Palette BMP3:"$here/icon.bmp"
/usr/bin/convert "$here/icon.bmp" -colors 256 -type Palette "$here/vantelix.ico"
rm -f "$here/icon.bmp"
