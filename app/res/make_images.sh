#!/bin/sh
# Draws the main window's images: the toolbar's image strips (one per button state, 32x32 images
# in the order of the toolbar's buttons) and the icons of the tray and the status bar.
#   make_images.sh OUTDIR
set -e
out=$1
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# ---- Toolbar images (32x32) -------------------------------------------------------------------
c() { convert -size 32x32 xc:none "$@"; }
# A telephone handset in white, over a 32x32 round badge.
handset='-fill none -stroke white -strokewidth 3'
handset="$handset -draw 'stroke-linecap round stroke-linejoin round polyline 12,9 9.5,13 10,18 13,22 18,24.5 23,23'"
handset="$handset -strokewidth 6 -draw 'stroke-linecap round line 12,8.5 12.5,9'"
handset="$handset -draw 'stroke-linecap round line 22.5,23 23,22.5'"

c -fill '#3d8fe0' -stroke '#1d5a9c' -strokewidth 1.5 -draw "circle 16,16 16,3" \
  -fill none -stroke '#eaf4ff' -strokewidth 1.3 -draw "ellipse 16,16 6,12.5 0,360" \
  -draw "line 4,16 28,16" -draw "line 16,4 16,28" -draw "line 6,10 26,10" -draw "line 6,22 26,22" \
  PNG32:"$tmp/t0.png"
eval c -fill "'#2f9e4f'" -stroke "'#1d6b33'" -strokewidth 1.5 -draw "'circle 16,16 16,3'" \
  $handset \
  PNG32:"$tmp/t1.png"
c -fill '#f4c542' -stroke '#a47a12' -strokewidth 1.5 -draw "roundrectangle 3,8 29,25 2,2" \
  -fill none -stroke '#a47a12' -strokewidth 1.5 -draw "polyline 4,9 16,18 28,9" \
  PNG32:"$tmp/t2.png"
c -fill '#c0392b' -stroke '#7b2118' -strokewidth 1.2 -draw "roundrectangle 6,3 27,29 3,3" \
  -fill '#f6e7c8' -stroke none -draw "rectangle 9,3 12,29" \
  -fill white -draw "circle 19,12 19,8" -draw "ellipse 19,23 6,5 180,360" \
  PNG32:"$tmp/t3.png"
c -fill white -stroke '#5b6770' -strokewidth 1.3 -draw "rectangle 6,3 24,28" \
  -stroke '#9aa5ad' -strokewidth 1.5 -draw "line 9,9 21,9" -draw "line 9,13 21,13" -draw "line 9,17 17,17" \
  -fill '#3d8fe0' -stroke '#1d5a9c' -strokewidth 1.2 -draw "circle 23,23 23,16" \
  -stroke white -strokewidth 1.5 -draw "line 23,23 23,19" -draw "line 23,23 26,24" \
  PNG32:"$tmp/t4.png"
c -fill none -stroke '#6c7a85' -strokewidth 6 -draw "stroke-dasharray 3.2 3.1 circle 16,16 16,6" \
  -stroke none -fill '#8b98a3' -draw "circle 16,16 16,6" -fill '#eef1f3' -draw "circle 16,16 16,12" \
  PNG32:"$tmp/t5.png"
c -fill '#1d5a9c' -draw "roundrectangle 4,4 28,28 5,5" PNG32:"$tmp/t6.png"

convert "$tmp"/t0.png "$tmp"/t1.png "$tmp"/t2.png "$tmp"/t3.png "$tmp"/t4.png "$tmp"/t5.png "$tmp"/t6.png \
  +append +repage PNG32:"$tmp/strip.png"
cp "$tmp/strip.png" "$out/toolbar_normal.png"
convert "$tmp/strip.png" -modulate 112,125 PNG32:"$out/toolbar_hot.png"
convert "$tmp/strip.png" -modulate 85,110 -page +1+1 -background none -flatten +repage PNG32:"$out/toolbar_pressed.png"
convert "$tmp/strip.png" -colorspace Gray -channel A -evaluate multiply 0.45 +channel PNG32:"$out/toolbar_disabled.png"

# ---- Icons (16 and 32 pixels, drawn at 32 and scaled) -----------------------------------------
finish() {   # name: $tmp/<name>-32.png becomes OUTDIR/<name>.ico
  convert "$tmp/$1-32.png" -resize 16x16 PNG32:"$tmp/$1-16.png"
  convert "$tmp/$1-16.png" "$tmp/$1-32.png" "$out/$1.ico"
}
icon() {     # name, then drawing arguments for a 32x32 canvas
  name=$1; shift
  convert -size 32x32 xc:none "$@" PNG32:"$tmp/$name-32.png"
  finish "$name"
}
icon ready -fill '#2f9e4f' -stroke '#1d6b33' -strokewidth 1.5 -draw "roundrectangle 2,9 28,23 4,4" \
  -fill '#bff5c9' -stroke none -draw "rectangle 6,14 12,18" -fill '#dfe6ea' -draw "rectangle 28,13 31,19"
icon ready_anim -fill '#46c46a' -stroke '#1d6b33' -strokewidth 1.5 -draw "roundrectangle 2,9 28,23 4,4" \
  -fill white -stroke none -draw "rectangle 6,14 12,18" -fill '#dfe6ea' -draw "rectangle 28,13 31,19"
icon nodevice -fill '#9aa5ad' -stroke '#5b6770' -strokewidth 1.5 -draw "roundrectangle 2,9 28,23 4,4" \
  -stroke '#d0312d' -strokewidth 3.5 -draw "line 5,5 27,27" -draw "line 27,5 5,27"

bars() {     # name, bars lit (0-4), colour of lit bars, then extra drawing arguments
  name=$1; lit=$2; col=$3; shift 3
  convert -size 32x32 xc:none PNG32:"$tmp/bars.png"
  i=1
  for x in 4 11 18 25; do
    fill='#c9d1d6'
    [ $i -le "$lit" ] && fill=$col
    convert "$tmp/bars.png" -fill "$fill" -stroke '#4a565e' -strokewidth 1 \
      -draw "rectangle $x,$((28 - i * 6)) $((x + 4)),28" PNG32:"$tmp/bars.png"
    i=$((i + 1))
  done
  convert "$tmp/bars.png" "$@" PNG32:"$tmp/$name-32.png"
  finish "$name"
}
bars signal1 1 '#e67e22'
bars signal2 2 '#f1c40f'
bars signal3 3 '#7fbf3f'
bars signal4 4 '#2f9e4f'
bars nosignal 0 '#2f9e4f' -stroke '#d0312d' -strokewidth 3 -draw "line 18,3 29,14" -draw "line 29,3 18,14"

icon nodata -fill '#c9d1d6' -stroke '#7f8a91' -strokewidth 1.5 -draw "circle 16,16 16,4"
data() {     # name, colour, border colour
  icon "$1" -fill "$2" -stroke "$3" -strokewidth 1.5 -draw "circle 16,16 16,3" \
    -stroke white -strokewidth 2.5 -draw "line 12,10 12,23" -draw "line 20,9 20,22" \
    -fill white -stroke none -draw "polygon 7,12 12,6 17,12" -draw "polygon 15,20 20,26 25,20"
}
data data1x '#3d8fe0' '#1d5a9c'
data dataev '#8e44ad' '#5b2a70'
data datafast '#16a085' '#0d6351'
icon unread -fill '#f4c542' -stroke '#a47a12' -strokewidth 2 -draw "roundrectangle 2,7 30,26 2,2" \
  -fill none -draw "polyline 3,8 16,18 29,8"
eval icon missed -fill "'#d0312d'" -stroke "'#8e1f1b'" -strokewidth 1.5 -draw "'circle 16,16 16,3'" "$handset"
