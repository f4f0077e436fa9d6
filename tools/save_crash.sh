#!/usr/bin/env bash
# Kills a save of 10,000 contacts (kill -9) at random moments, RUNS times natively and RUNS
# times in the Windows build under Wine, and checks after every kill that pbook.dat is either the
# book before that save or the new one, and loads whole. Prints the counts; fails on any other
# outcome. Not part of the test command.
#
#   tools/save_crash.sh [RUNS=100]
set -uo pipefail
source "$(dirname "$0")/env.sh"
runs=${1:-100}
contacts=10000

build_tree host "" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
build_tree win64 toolchain-mingw64.cmake >/dev/null || exit 1
status=0

echo "== native build (POSIX rename)"
"$bdir/host/bench/save_crash" "$runs" "$contacts" || status=1

echo "== Windows build under Wine (MoveFileEx)"
trap stop_all EXIT
ensure_display || { echo "save_crash: no X display"; exit 1; }
start_wine "$bdir/win64/wine"
exe="$bdir/win64/bench/save_crash.exe"
dir=$(mktemp -d /tmp/lumo-save-crash-wine-XXXXXX)
win="Z:${dir//\//\\}"

# Starts the save of generation $1 and returns once the book is built (pid in $child).
start_save() {
  coproc SAVE { exec "$WINE64" "$exe" child "$win" "$1" "$contacts" 2>/dev/null; }
  child=$SAVE_PID
  local line=""
  read -r line <&"${SAVE[0]}"
}
on_disk() { "$WINE64" "$exe" check "$win" "$contacts" 2>/dev/null | tr -d '\r'; }

save_ms=0
for _ in 1 2 3; do
  start_save 0
  t0=$(date +%s%N)
  read -r line <&"${SAVE[0]}"
  ms=$(( ($(date +%s%N) - t0) / 1000000 ))
  (( ms > save_ms )) && save_ms=$ms
  wait "$child"
done
[ "$(on_disk)" = 0 ] || { echo "the first save did not leave a loadable book"; exit 1; }

current=0 kept=0 replaced=0 broken=0
for run in $(seq 1 "$runs"); do
  start_save "$run"
  sleep "$(awk -v m="$save_ms" -v r="$RANDOM" 'BEGIN { printf "%.4f", r / 32767 * 1.2 * m / 1000 }')"
  kill -9 "$child" 2>/dev/null
  wait "$child" 2>/dev/null
  found=$(on_disk)
  if [ "$found" = "$current" ]; then
    kept=$((kept + 1))
  elif [ "$found" = "$run" ]; then
    replaced=$((replaced + 1)); current=$run
  else
    broken=$((broken + 1)); echo "run $run: pbook.dat is neither generation $current nor $run ($found)"; break
  fi
done
echo "$((kept + replaced + broken)) runs of a save of $contacts contacts (an undisturbed save: ${save_ms} ms), killed at random moments:"
echo "  old file kept $kept, new file in place $replaced, neither or unloadable $broken"
rm -rf "$dir"
[ "$broken" = 0 ] || status=1
exit $status
