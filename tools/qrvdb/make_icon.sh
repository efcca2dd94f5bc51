#!/usr/bin/env bash
# Draws qrvdb's icon, a player database (a blue cylinder) with a baseball, and writes it as an
# .ico file of 48, 32, 24 and 16 pixel images in true colour with an alpha channel (32 bits a
# pixel, uncompressed, as Windows XP and later show them):
#
#   bash tools/qrvdb/make_icon.sh tools/qrvdb/qrvdb.ico
#
# The picture is drawn once at 256 pixels with ImageMagick and scaled down to each size. One
# version of ImageMagick writes the same bytes every time (no dates in the file); the output is
# committed, so run this again only after a change of the drawing. CONVERT names ImageMagick's
# convert program (default: Debian's /usr/bin/convert).
set -euo pipefail

output=${1:?usage: make_icon.sh OUTPUT.ico}
convert=${CONVERT:-/usr/bin/convert}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The cylinder: its body, its lit top and two bands; the ball overlaps its lower right, with
# its two seams and a grey rim that keeps it apart from the blue.
"$convert" -size 256x256 xc:none \
  -fill '#1f5fa8' -stroke '#0d2f57' -strokewidth 8 \
  -draw 'path "M 40,60 L 40,196 A 88,30 0 0,0 216,196 L 216,60 Z"' \
  -fill '#3f86d6' -draw 'ellipse 128,60 88,30 0,360' \
  -fill none -stroke '#9cc6f2' -strokewidth 6 \
  -draw 'path "M 44,106 A 88,30 0 0,0 212,106"' \
  -draw 'path "M 44,151 A 88,30 0 0,0 212,151"' \
  -stroke '#ffffff' -strokewidth 0 -fill '#ffffff' -draw 'circle 176,188 176,128' \
  -fill none -stroke '#c8102e' -strokewidth 5 \
  -draw 'path "M 134,150 Q 152,188 134,226"' \
  -draw 'path "M 218,150 Q 200,188 218,226"' \
  -stroke '#808080' -strokewidth 5 -draw 'circle 176,188 176,128' \
  -strip "$work/master.png"

images=()
for size in 48 32 24 16; do
  "$convert" "$work/master.png" -filter Lanczos -resize "${size}x${size}" -strip \
    "PNG32:$work/$size.png"
  images+=("$work/$size.png")
done
"$convert" "${images[@]}" -strip "$output"
