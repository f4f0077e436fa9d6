#!/bin/sh
# Draws the bitmaps of the look layer, the popups and the splash window:
#   popup_close.bmp (196)  three 13x13 close buttons side by side: normal, hot, pressed
#   toolbar_back.bmp (309) the toolbars' background, 512 pixels wide
#   status_back.bmp (183)  the status bar's background, stretched over it
#   splash.bmp (199)       the splash picture
#   make_look.sh OUTDIR
set -e
out=$1
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

button() {   # file, face, frame
  convert -size 13x13 xc:"$2" -fill none -stroke "$3" -draw "rectangle 0,0 12,12" \
    -stroke white -strokewidth 2 -draw "line 3,3 9,9" -draw "line 9,3 3,9" PNG24:"$1"
}
button "$tmp/c0.png" '#3c7a3c' '#ffff00'
button "$tmp/c1.png" '#d0312d' '#ffff00'
button "$tmp/c2.png" '#7b2118' '#ffffff'
convert "$tmp/c0.png" "$tmp/c1.png" "$tmp/c2.png" +append -type TrueColor BMP3:"$out/popup_close.bmp"

convert -size 512x64 gradient:'#fbfdff-#d9e4ee' -fill '#c3d2df' -draw "rectangle 0,62 511,63" \
  -type TrueColor BMP3:"$out/toolbar_back.bmp"
convert -size 8x23 gradient:'#f4f7fa-#d3dde6' -type TrueColor BMP3:"$out/status_back.bmp"

convert -size 360x200 gradient:'#2c6fb8-#0b2747' \
  -fill none -stroke '#e8f4ff' -strokewidth 3 \
  -draw "ellipse 70,100 24,24 -40,40" -draw "ellipse 70,100 40,40 -40,40" -draw "ellipse 70,100 56,56 -40,40" \
  -fill white -stroke none -draw "circle 70,100 70,94" -draw "rectangle 67,100 73,160" \
  -fill white -font DejaVu-Sans-Bold -pointsize 44 -annotate +150+112 'LUMO' \
  -fill '#bcd6f2' -font DejaVu-Sans -pointsize 14 -annotate +152+140 'Tellaro CDMA modem' \
  -type TrueColor BMP3:"$out/splash.bmp"
