#!/bin/sh
# Draws the pictures of the install-guide menu as PNG files (kept in this folder; the
# build turns them into the 24-bit bitmaps the menu loads). Needs ImageMagick and the
# DejaVu fonts. Exact magenta (255, 0, 255) marks what lies outside the window, so the
# outline is drawn without anti-aliasing.
set -eu
cd "$(dirname "$0")"
C=${CONVERT:-convert}
FONT=DejaVu-Sans
BOLD=DejaVu-Sans-Bold
PANEL='#143d63'

# 146: background, 610 x 420.
$C -size 610x420 xc:magenta +antialias \
   -fill "$PANEL" -draw "roundrectangle 0,0 609,419 24,24" \
   -fill '#1d5283' -draw "rectangle 12,112 597,117" \
   -fill '#0e2c48' -draw "roundrectangle 440,140 590,300 12,12" \
   -fill '#e8eef5' -draw "roundrectangle 470,170 560,260 8,8" \
   -fill "$PANEL" -draw "rectangle 482,182 548,200" \
   -fill '#3fa34d' -draw "circle 515,236 515,226" \
   -fill '#e8eef5' -draw "rectangle 511,128 519,170" \
   -antialias \
   -font "$BOLD" -pointsize 38 -fill white -annotate +24+62 'RVK-4470' \
   -font "$FONT" -pointsize 20 -fill '#b9d3ea' -annotate +26+94 'Install guide' \
   -font "$FONT" -pointsize 13 -fill '#b9d3ea' \
   -annotate +24+350 'Install the software first, then plug in the modem.' \
   -annotate +24+372 'The manuals are PDF documents: install a PDF reader if you have none.' \
   background.png

# Button strips: three frames of 400 x 44 side by side (normal, hovered, pressed).
strip() {   # file text
  $C -size 1200x44 xc:"$PANEL" \
     -fill '#1f5a8f' -draw "roundrectangle 0,2 399,41 10,10" \
     -fill '#2f78b8' -draw "roundrectangle 400,2 799,41 10,10" \
     -fill '#0d2a45' -draw "roundrectangle 800,2 1199,41 10,10" \
     -font "$BOLD" -pointsize 18 -fill white \
     -annotate +22+29 "$2" -annotate +422+29 "$2" -fill '#d6e4f2' -annotate +823+30 "$2" \
     "$1"
}
strip install.png 'Install'
strip manual.png 'User Manual'
strip quickguide.png 'Quick Guide'
strip reader.png 'PDF Reader'

# 148: the Exit strip, three frames of 19 x 19.
$C -size 57x19 xc:"$PANEL" \
   -fill '#a33b3b' -draw "roundrectangle 0,0 18,18 4,4" \
   -fill '#d65151' -draw "roundrectangle 19,0 37,18 4,4" \
   -fill '#6e2323' -draw "roundrectangle 38,0 56,18 4,4" \
   -stroke white -strokewidth 2 \
   -draw "line 5,5 13,13" -draw "line 13,5 5,13" \
   -draw "line 24,5 32,13" -draw "line 32,5 24,13" \
   -draw "line 44,6 52,14" -draw "line 52,6 44,14" \
   exit.png

# 128: the icon.
$C -size 32x32 xc:none -fill "$PANEL" -draw "roundrectangle 1,1 30,30 6,6" \
   -fill white -draw "rectangle 14,5 17,12" -draw "roundrectangle 8,12 23,27 3,3" \
   -fill '#3fa34d' -draw "circle 15,22 15,19" \
   icon.png
