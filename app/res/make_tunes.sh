#!/bin/sh
# Writes the built-in tunes as standard MIDI files (format 0, one track, piano): ten ring tunes
# (ring01.mid ... ring10.mid) and, as the tenth, the message chime. Each tune is a short phrase
# of notes, all made here.
#   make_tunes.sh OUTDIR
set -e
out=$1
mkdir -p "$out"

byte() { printf "$(printf '\\%03o' "$1")"; }

tune() {   # file, note length in ticks, notes...
  file=$1; len=$2; shift 2
  n=$#
  # The program change takes 3 bytes with its delta; each note 4 (note on with its delta) plus
  # its length (one byte, two from 128 on) plus 3 (note off); the end of the track 4.
  dl=1; [ "$len" -ge 128 ] && dl=2
  track=$((3 + n * (7 + dl) + 4))
  {
    printf 'MThd'; byte 0; byte 0; byte 0; byte 6
    byte 0; byte 0; byte 0; byte 1; byte 0; byte 96
    printf 'MTrk'; byte 0; byte 0; byte $((track >> 8)); byte $((track & 255))
    byte 0; byte 192; byte 0                    # program change: piano
    for note in "$@"; do
      byte 0; byte 144; byte "$note"; byte 100
      if [ "$dl" -eq 2 ]; then byte $((128 | (len >> 7))); byte $((len & 127)); else byte "$len"; fi
      byte 128; byte "$note"; byte 0
    done
    byte 0; byte 255; byte 47; byte 0           # end of track
  } >"$out/$file"
}

tune ring01.mid 48 72 76 79 84 79 76
tune ring02.mid 48 67 67 72 72 76 76 72
tune ring03.mid 24 84 83 84 83 84 83 84 83
tune ring04.mid 96 60 64 67 72
tune ring05.mid 48 76 74 72 74 76 76 76
tune ring06.mid 32 69 72 76 72 69 72 76 81
tune ring07.mid 64 79 74 79 74
tune ring08.mid 48 64 66 68 69 71 73 75 76
tune ring09.mid 24 88 86 88 86 88
tune ring10.mid 48 84 79 88
