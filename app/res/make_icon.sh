#!/bin/sh
# Draws the program's icon (a blue tile with a white signal mark) at 16, 32 and 48 pixels.
#   make_icon.sh out.ico
set -e
out=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for s in 16 32 48; do
  m=$((s - 1)); r=$((s / 5))
  convert -size ${s}x${s} xc:none \
    -fill '#1e6fc8' -draw "roundrectangle 0,0 $m,$m $r,$r" \
    -fill white \
    -draw "rectangle $((s * 3 / 16)),$((s * 10 / 16)) $((s * 5 / 16)),$((s * 12 / 16))" \
    -draw "rectangle $((s * 6 / 16)),$((s * 7 / 16)) $((s * 8 / 16)),$((s * 12 / 16))" \
    -draw "rectangle $((s * 9 / 16)),$((s * 4 / 16)) $((s * 11 / 16)),$((s * 12 / 16))" \
    -draw "circle $((s * 13 / 16)),$((s * 4 / 16)) $((s * 14 / 16)),$((s * 4 / 16))" \
    PNG32:"$tmp/i$s.png"
done
convert "$tmp/i16.png" "$tmp/i32.png" "$tmp/i48.png" "$out"
