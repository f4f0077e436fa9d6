#!/bin/sh
# Draws the toolbar's animation (a mast sending waves) and writes it as an uncompressed 24-bit
# AVI clip that the animation control plays: the idle clip in blue, the data-session clip in green.
#   make_avi.sh out.avi [idle|data]
set -e
out=$1
sky="#2c6fb8-#123a66"
[ "${2:-idle}" = data ] && sky="#2f9e4f-#114522"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

W=80; H=52; N=4; FPS=4
F=$((W * H * 3))

le16() { printf "$(printf '\\%03o\\%03o' $(($1 & 255)) $((($1 >> 8) & 255)))"; }
le32() {
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $((($1 >> 8) & 255)) \
    $((($1 >> 16) & 255)) $((($1 >> 24) & 255)))"
}

# Frames: bottom-up rows of blue, green, red bytes, as a device-independent bitmap keeps them.
i=0
while [ $i -lt $N ]; do
  lit=$((i % 4))
  set -- -size ${W}x${H} gradient:"$sky" -fill none -stroke '#0b2747' -strokewidth 1 \
    -draw "rectangle 0,0 $((W - 1)),$((H - 1))" \
    -stroke white -strokewidth 2 -draw "line 40,22 40,44" -draw "line 33,44 47,44" \
    -fill white -stroke none -draw "circle 40,20 40,17" -fill none
  r=1
  while [ $r -le 3 ]; do
    col='#4f86bf'
    [ $r -le $lit ] && col='#e8f4ff'
    rad=$((r * 6 + 1))
    set -- "$@" -stroke "$col" -strokewidth 2 \
      -draw "ellipse 40,20 $rad,$rad -40,40" -draw "ellipse 40,20 $rad,$rad 140,220"
    r=$((r + 1))
  done
  convert "$@" -flip -depth 8 BGR:"$tmp/f$i.raw"
  i=$((i + 1))
done

hdrl=192
movi=$((4 + N * (8 + F)))
riff=$((4 + 8 + hdrl + 8 + movi + 8 + 16 * N))
{
  printf 'RIFF'; le32 $riff; printf 'AVI '
  printf 'LIST'; le32 $hdrl; printf 'hdrl'
  printf 'avih'; le32 56
  le32 $((1000000 / FPS)); le32 $((F * FPS)); le32 0; le32 16   # frame time, rate, padding, has index
  le32 $N; le32 0; le32 1; le32 $F; le32 $W; le32 $H; le32 0; le32 0; le32 0; le32 0
  printf 'LIST'; le32 116; printf 'strl'
  printf 'strh'; le32 56
  printf 'vids'; printf 'DIB '; le32 0; le16 0; le16 0; le32 0
  le32 1; le32 $FPS; le32 0; le32 $N; le32 $F; le32 4294967295; le32 0
  le16 0; le16 0; le16 $W; le16 $H
  printf 'strf'; le32 40
  le32 40; le32 $W; le32 $H; le16 1; le16 24; le32 0; le32 $F; le32 0; le32 0; le32 0; le32 0
  printf 'LIST'; le32 $movi; printf 'movi'
  i=0
  while [ $i -lt $N ]; do
    printf '00db'; le32 $F; cat "$tmp/f$i.raw"
    i=$((i + 1))
  done
  printf 'idx1'; le32 $((16 * N))
  i=0
  while [ $i -lt $N ]; do
    printf '00db'; le32 16; le32 $((4 + i * (8 + F))); le32 $F
    i=$((i + 1))
  done
} > "$out"
