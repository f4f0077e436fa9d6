#!/bin/sh
# Draws the pictures of the forms' lists, tabs, list headers and context menus, as 24-bit bitmaps
# on white (white is their transparent colour):
#   image strips, one 16-pixel image after another (the message list's images are 32 wide):
#     call_kinds.bmp (224)      all, dialled, received, missed, data usage, a row of the list
#     sms_list.bmp (223)        read, unread, modem, card, PC, PC pending, a row of the list
#     sms_tabs.bmp (261)        compose, inbox, sent, unsent, spam, voice mail
#     pb_tabs.bmp (260)         all, PC, modem, card
#     pb_storage.bmp (310)      PC, modem, card
#   single 13x13 pictures (they fit a header's caption and a menu item's check-mark place):
#     hdr_check (157) hdr_read (156) hdr_storage (155) hdr_number (226) hdr_name (227)
#     hdr_group (228) hdr_text1 (229) hdr_mobile (230) hdr_home (231) hdr_office (232)
#     hdr_number4 (233) hdr_text2 (234) hdr_memo (235) hdr_length (236) hdr_time (286)
#     hdr_usage (347) menu_add (237) menu_edit (238) menu_delete (239) menu_send (251)
#     menu_pc (252) menu_connect (289) card (188)
#   make_pictures.sh OUTDIR
set -e
out=$1
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Every glyph is drawn on a 16-pixel grid; a 13-pixel picture is the same drawing scaled.
glyph() {    # file, size, then drawing arguments on the 16-pixel grid
  f=$1; s=$2; shift 2
  k=$(echo "scale=4; $s / 16" | bc)
  convert -size "${s}x${s}" xc:white -affine "$k,0,0,$k,0,0" "$@" -type TrueColor PNG24:"$f"
}

# ---- Drawing pieces (arguments for convert) ------------------------------------------------------
handset() {  # colour: a telephone handset in the lower-left part of the grid
  echo "-fill none -stroke '$1' -strokewidth 2.6"
  echo "-draw 'stroke-linecap round stroke-linejoin round polyline 5,4 3.6,6.4 3.9,9.2 6,11.8 8.8,13.2 11.6,12.6'"
  echo "-strokewidth 4 -draw 'stroke-linecap round line 4.7,3.6 5.1,4'"
  echo "-draw 'stroke-linecap round line 11.6,12.6 12,12.2'"
}
envelope() { # fill, border
  echo "-fill '$1' -stroke '$2' -strokewidth 1.2 -draw 'rectangle 1.5,3.5 14.5,12.5'"
  echo "-fill none -draw 'polyline 1.5,3.5 8,8.8 14.5,3.5'"
}
monitor() {
  echo "-fill '#2b3a45' -stroke none -draw 'rectangle 6,11 10,13' -draw 'rectangle 4,13 12,14.5'"
  echo "-fill '#7fc1f5' -stroke '#2b3a45' -strokewidth 1.4 -draw 'roundrectangle 1,1.5 15,11 1,1'"
  echo "-fill none -stroke white -strokewidth 1 -draw 'line 3.5,4 7,4'"
}
modem() {
  echo "-fill '#c9d1d6' -stroke '#5b6770' -strokewidth 1 -draw 'rectangle 11.5,6 15,10'"
  echo "-fill '#3d8fe0' -stroke '#1d5a9c' -strokewidth 1.2 -draw 'roundrectangle 1,4 12,12 2,2'"
  echo "-fill '#bff5c9' -stroke none -draw 'rectangle 3.5,7 6,9'"
}
card() {
  echo "-fill '#1d5a9c' -stroke '#123d6b' -strokewidth 1 -draw 'polygon 2.5,0.5 10.5,0.5 14,4 14,15.5 2.5,15.5'"
  echo "-fill '#f4c542' -stroke '#a47a12' -strokewidth 0.8 -draw 'rectangle 6,7 11,12.5'"
}
page() {     # colour of its lines
  echo "-fill white -stroke '#5b6770' -strokewidth 1.2 -draw 'polygon 3,0.8 10,0.8 13.5,4.3 13.5,15.2 3,15.2'"
  echo "-stroke '$1' -strokewidth 1.4 -draw 'line 5.5,6.5 11,6.5' -draw 'line 5.5,9.5 11,9.5' -draw 'line 5.5,12.5 9,12.5'"
}
person() {   # colour, x offset
  echo "-fill '$1' -stroke none -draw 'translate $2,0 circle 8,4.8 8,1.6' -draw 'translate $2,0 ellipse 8,15 6,6.5 180,360'"
}
arrow_out() { # colour: an arrow leaving towards the top-right corner
  echo "-fill none -stroke '$1' -strokewidth 1.8 -draw 'line 9,7 13,3'"
  echo "-fill '$1' -stroke none -draw 'polygon 15,1 9.5,1.8 14.2,6.5'"
}
arrow_in() { # colour: an arrow coming in from the top-right corner
  echo "-fill none -stroke '$1' -strokewidth 1.8 -draw 'line 15,1 11,5'"
  echo "-fill '$1' -stroke none -draw 'polygon 9,7 9.8,1.5 14.5,6.2'"
}
updown() {   # colour
  echo "-fill none -stroke '$1' -strokewidth 2 -draw 'line 5,4 5,14' -draw 'line 11,2 11,12'"
  echo "-fill '$1' -stroke none -draw 'polygon 1.5,5.5 5,1 8.5,5.5' -draw 'polygon 7.5,10.5 11,15 14.5,10.5'"
}
clock() {    # fill, centre x, centre y, radius
  echo "-fill '$1' -stroke '#5b6770' -strokewidth 1 -draw 'circle $2,$3 $2,$(echo "$3 - $4" | bc)'"
  echo "-fill none -stroke white -strokewidth 1.3 -draw 'line $2,$3 $2,$(echo "$3 - $4 + 1.8" | bc)' -draw 'line $2,$3 $(echo "$2 + $4 - 1.8" | bc),$3'"
}
cross() {    # colour, then the square it fills: x0 y0 x1 y1
  echo "-fill none -stroke '$1' -strokewidth 2.4 -draw 'stroke-linecap round line $2,$3 $4,$5' -draw 'stroke-linecap round line $4,$3 $2,$5'"
}
pic() {      # file, size, then pieces (each a command whose output is drawing arguments)
  f=$1; s=$2; shift 2
  args=""
  for p in "$@"; do args="$args $(eval "$p" | tr "\n" " ")"; done
  eval glyph "'$f'" "$s" "$args"
}

# ---- Image strips ------------------------------------------------------------------------------
strip() {    # output, then the images in order
  o=$1; shift
  convert "$@" +append +repage -type TrueColor BMP3:"$o"
}
wide() {     # a 16-pixel image placed at the left of a 32-pixel cell
  convert "$1" -background white -gravity west -extent 32x16 -type TrueColor PNG24:"$1"
}

# Call kinds (224)
pic "$tmp/k0.png" 16 "handset '#1d5a9c'"
pic "$tmp/k1.png" 16 "handset '#2f9e4f'" "arrow_out '#2f9e4f'"
pic "$tmp/k2.png" 16 "handset '#3d8fe0'" "arrow_in '#1d5a9c'"
pic "$tmp/k3.png" 16 "handset '#d0312d'" "cross '#d0312d' 10 1.5 14.5 6"
pic "$tmp/k4.png" 16 "updown '#8e44ad'"
pic "$tmp/k5.png" 16 "handset '#8b98a3'"
strip "$out/call_kinds.bmp" "$tmp"/k0.png "$tmp"/k1.png "$tmp"/k2.png "$tmp"/k3.png "$tmp"/k4.png "$tmp"/k5.png

# Message list (223): 32-pixel cells
pic "$tmp/m0.png" 16 "envelope '#eef1f3' '#7f8a91'" \
  "echo \"-fill '#fbfcfd' -stroke '#7f8a91' -strokewidth 1.2 -draw 'polygon 1.5,3.5 8,0.5 14.5,3.5 8,8.8'\""
pic "$tmp/m1.png" 16 "envelope '#f4c542' '#a47a12'"
pic "$tmp/m2.png" 16 modem
pic "$tmp/m3.png" 16 card
pic "$tmp/m4.png" 16 monitor
pic "$tmp/m5.png" 16 monitor "clock '#f39c12' 11.5 11.5 4"
pic "$tmp/m6.png" 16 "page '#3d8fe0'"
for i in 0 1 2 3 4 5 6; do wide "$tmp/m$i.png"; done
strip "$out/sms_list.bmp" "$tmp"/m0.png "$tmp"/m1.png "$tmp"/m2.png "$tmp"/m3.png "$tmp"/m4.png "$tmp"/m5.png "$tmp"/m6.png

# Message tabs (261)
pencil() {
  echo "-fill '#f39c12' -stroke '#8a5a0b' -strokewidth 1 -draw 'polygon 4,13.5 4.6,10.2 12.2,2.6 14.9,5.3 7.3,12.9'"
  echo "-fill '#2b3a45' -stroke none -draw 'polygon 3.3,14.2 4,11.6 5.9,13.5'"
}
pic "$tmp/s0.png" 16 "page '#9aa5ad'" pencil
pic "$tmp/s1.png" 16 "envelope '#f4c542' '#a47a12'" \
  "echo \"-fill '#1d5a9c' -stroke white -strokewidth 0.8 -draw 'polygon 8,15.5 3.5,11 6,11 6,7 10,7 10,11 12.5,11'\""
pic "$tmp/s2.png" 16 "envelope '#f4c542' '#a47a12'" \
  "echo \"-fill '#2f9e4f' -stroke white -strokewidth 0.8 -draw 'polygon 15.5,10.5 11,6 11,8.5 6,8.5 6,12.5 11,12.5 11,15'\""
pic "$tmp/s3.png" 16 "envelope '#f4c542' '#a47a12'" "clock '#e67e22' 11.5 11.5 4"
pic "$tmp/s4.png" 16 "envelope '#d9dfe3' '#7f8a91'" \
  "echo \"-fill none -stroke '#d0312d' -strokewidth 1.8 -draw 'circle 11,11 11,6.5' -draw 'line 8,14 14,8'\""
pic "$tmp/s5.png" 16 \
  "echo \"-fill '#2b3a45' -stroke none -draw 'roundrectangle 0.5,3.5 15.5,12.5 2,2'\"" \
  "echo \"-fill none -stroke white -strokewidth 1.6 -draw 'circle 4.8,8 4.8,5.6' -draw 'circle 11.2,8 11.2,5.6' -draw 'line 4.8,10.4 11.2,10.4'\""
strip "$out/sms_tabs.bmp" "$tmp"/s0.png "$tmp"/s1.png "$tmp"/s2.png "$tmp"/s3.png "$tmp"/s4.png "$tmp"/s5.png

# Phone-book tabs (260) and storage (310)
pic "$tmp/b0.png" 16 \
  "echo \"-fill '#c0392b' -stroke '#7b2118' -strokewidth 1 -draw 'roundrectangle 3,0.5 14,15.5 1.5,1.5'\"" \
  "echo \"-fill '#f6e7c8' -stroke none -draw 'rectangle 4.5,0.5 6,15.5' -fill white -draw 'circle 10,5.5 10,3.5' -draw 'ellipse 10,11.5 3,2.5 180,360'\""
pic "$tmp/b1.png" 16 monitor
pic "$tmp/b2.png" 16 modem
pic "$tmp/b3.png" 16 card
strip "$out/pb_tabs.bmp" "$tmp"/b0.png "$tmp"/b1.png "$tmp"/b2.png "$tmp"/b3.png
strip "$out/pb_storage.bmp" "$tmp"/b1.png "$tmp"/b2.png "$tmp"/b3.png

# ---- Single pictures: list headers and menu items (13x13) --------------------------------------
one() {      # name, then pieces
  n=$1; shift
  pic "$tmp/$n.png" 13 "$@"
  convert "$tmp/$n.png" -type TrueColor BMP3:"$out/$n.bmp"
}
one hdr_check \
  "echo \"-fill white -stroke '#5b6770' -strokewidth 1.4 -draw 'rectangle 1.5,1.5 14.5,14.5'\"" \
  "echo \"-fill none -stroke '#2f9e4f' -strokewidth 2.4 -draw 'stroke-linecap round stroke-linejoin round polyline 4,8 7,11.5 12.5,4.5'\""
one hdr_read "envelope '#f4c542' '#a47a12'"
one hdr_storage \
  "echo \"-fill '#9aa5ad' -stroke '#5b6770' -strokewidth 1 -draw 'ellipse 8,12.5 6.5,2.5 0,360' -draw 'rectangle 1.5,3.5 14.5,12.5'\"" \
  "echo \"-fill '#c9d1d6' -draw 'ellipse 8,3.5 6.5,2.5 0,360' -fill none -draw 'ellipse 8,8 6.5,2.5 0,180'\""
one hdr_number \
  "echo \"-fill none -stroke '#1d5a9c' -strokewidth 1.8 -draw 'line 6,1.5 4.5,14.5' -draw 'line 11.5,1.5 10,14.5' -draw 'line 1.5,5.5 14.5,5.5' -draw 'line 1.5,10.5 14.5,10.5'\""
one hdr_name "person '#3d8fe0' 0"
one hdr_group "person '#9aa5ad' 2.5" "person '#3d8fe0' -3"
one hdr_text1 "page '#2f9e4f'"
one hdr_mobile \
  "echo \"-fill '#2b3a45' -stroke none -draw 'roundrectangle 3.5,0.5 12.5,15.5 2,2'\"" \
  "echo \"-fill '#7fc1f5' -draw 'rectangle 5,2.5 11,9' -fill '#c9d1d6' -draw 'rectangle 5,10.5 11,13.5'\""
one hdr_home \
  "echo \"-fill '#e67e22' -stroke '#8a4b12' -strokewidth 1 -draw 'polygon 0.8,8 8,1 15.2,8'\"" \
  "echo \"-fill '#f6e7c8' -draw 'rectangle 2.5,8 13.5,15' -fill '#8a4b12' -stroke none -draw 'rectangle 6.5,10 9.5,15'\""
one hdr_office \
  "echo \"-fill '#9aa5ad' -stroke '#4a565e' -strokewidth 1 -draw 'rectangle 2.5,0.8 13.5,15.2'\"" \
  "echo \"-fill '#eaf4ff' -stroke none -draw 'rectangle 4.5,3 6.8,5' -draw 'rectangle 9.2,3 11.5,5' -draw 'rectangle 4.5,7 6.8,9' -draw 'rectangle 9.2,7 11.5,9' -fill '#4a565e' -draw 'rectangle 6.5,11.5 9.5,15'\""
one hdr_number4 "handset '#7f8a91'" \
  "echo \"-fill '#1d5a9c' -stroke none -font DejaVu-Sans-Bold -pointsize 9 -draw 'text 9.5,8.5 \\\"4\\\"'\""
one hdr_text2 "page '#e67e22'"
one hdr_memo \
  "echo \"-fill '#f9e27d' -stroke '#a47a12' -strokewidth 1 -draw 'polygon 1.5,1.5 14.5,1.5 14.5,10.5 10.5,14.5 1.5,14.5'\"" \
  "echo \"-fill '#e0c14a' -draw 'polygon 10.5,14.5 10.5,10.5 14.5,10.5' -stroke '#a47a12' -draw 'line 4,5 12,5' -draw 'line 4,8.5 10,8.5'\""
one hdr_length \
  "echo \"-fill '#5b6770' -stroke none -draw 'rectangle 6.5,0.5 9.5,2.5'\"" "clock '#3d8fe0' 8 9.5 6"
one hdr_time "clock '#2f9e4f' 8 8 7"
one hdr_usage "updown '#16a085'"
one menu_add \
  "echo \"-fill none -stroke '#2f9e4f' -strokewidth 3.6 -draw 'line 8,2 8,14' -draw 'line 2,8 14,8'\""
one menu_edit pencil
one menu_delete "cross '#d0312d' 3 3 13 13"
one menu_send "envelope '#f4c542' '#a47a12'" \
  "echo \"-fill '#2f9e4f' -stroke white -strokewidth 0.8 -draw 'polygon 15.5,10.5 11,6 11,8.5 6,8.5 6,12.5 11,12.5 11,15'\""
one menu_pc monitor
one menu_connect \
  "echo \"-fill '#3d8fe0' -stroke '#1d5a9c' -strokewidth 1 -draw 'circle 8,8 8,1'\"" \
  "echo \"-fill none -stroke '#eaf4ff' -strokewidth 0.9 -draw 'ellipse 8,8 3,6.5 0,360' -draw 'line 1.5,8 14.5,8'\""
# The card: the menus' card pictures; also the toolbar's mark while the modem is in mode 2.
one card card
