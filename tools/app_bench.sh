#!/usr/bin/env bash
# The program's start and idle benchmarks (tools/bench.sh --app): lumo.exe beside a minimal
# window program (bench/min_window.cpp), one after the other in one run, both started the way
# the run command starts lumo.exe, against a simulated modem whose ports are in the device map.
# - Start: from the start of the process to its window being visible on the screen (the splash
#   may stand over the main window), RUNS paired runs; the median of the pairs' ratios.
# - Idle: once the link is up and the status poll has run three times, the processor time the
#   process takes in IDLE seconds (user and system, from /proc) as a share of one core, and the
#   threads it created and ended meanwhile (sampled every 50 ms).
# Prints figures only.
#
#   tools/app_bench.sh [RUNS [IDLE]]
set -uo pipefail
source "$(dirname "$0")/env.sh"
runs=${1:-5}
idle=${2:-20}
com=${LUMO_RUN_COM:-9}

"$root/tools/setup.sh" >/dev/null || exit 1
build_tree host "" >/dev/null || exit 1
build_tree win64 toolchain-mingw64.cmake >/dev/null || exit 1
lumo="$bdir/win64/bin/lumo.exe"
minimal="$bdir/win64/bench/min_window.exe"

work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-appbench.XXXXXX")
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
  stop_all
}
trap cleanup EXIT
ensure_display || { echo "app_bench: no X display"; exit 1; }
start_wine "$bdir/win64/wine"

"$bdir/host/tools/modemsim/modemsim" --prefix "$WINEPREFIX" --com "$com" \
  --serialcomm "$bdir/win64/winerun" --control "$work/control" --ready-file "$work/ready" \
  >"$work/modemsim.log" 2>&1 &
sim=$!
for _ in $(seq 300); do
  [ -f "$work/ready" ] && break
  sleep 0.1
done
[ -f "$work/ready" ] || { echo "app_bench: the simulator did not start"; cat "$work/modemsim.log"; exit 1; }

now() { date +%s.%N; }
# The first visible window whose title matches, or nothing.
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
polls() { "$root/tools/modemsim/simctl" "$work/control" dump 2>/dev/null | awk '$1 == "rx.code.1" {print $2}'; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }

pid=""
elapsed=""
# start PROGRAM TITLE-PATTERN: starts the program; elapsed is the seconds until its window shows.
start() {
  local t0 t1
  t0=$(now)
  LUMO_WINERUN_LIVE=1 "$bdir/win64/winerun" "$1" >>"$work/program.log" 2>&1 &
  pid=$!
  for _ in $(seq 3000); do
    [ -n "$(visible "$2")" ] && break
    sleep 0.01
  done
  t1=$(now)
  elapsed=$(echo "$t1 - $t0" | bc -l)
}
stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""
  sleep 0.3
}

echo "== start: to a visible window (seconds), minimal window program and lumo.exe side by side"
ratios=()
for run in $(seq "$runs"); do
  start "$minimal" '^lumo minimal window$'; m=$elapsed; stop
  start "$lumo" '^(Tellaro|LUMO)'; l=$elapsed; stop
  r=$(echo "$l / $m" | bc -l)
  ratios+=("$r")
  printf "run %d: minimal %.3f s, lumo.exe %.3f s, ratio %.2f\n" "$run" "$m" "$l" "$r"
done
median=$(printf "%s\n" "${ratios[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
printf "main window / minimal window, median of %d paired runs = %.2fx\n" "$runs" "$median"

echo "== idle: ${idle} s left alone (share of one core; threads created and ended)"
# idle_run: the process $pid is running; measures it for $idle seconds.
idle_run() {
  local before after seen=" " t n=0 hz
  hz=$(getconf CLK_TCK)
  before=$(ticks "$pid")
  for _ in $(seq $((idle * 20))); do
    for t in $(ls "/proc/$pid/task" 2>/dev/null); do
      case "$seen" in *" $t "*) ;; *) seen="$seen$t "; n=$((n + 1)) ;; esac
    done
    sleep 0.05
  done
  after=$(ticks "$pid")
  local live
  live=$(ls "/proc/$pid/task" 2>/dev/null | wc -l)
  printf "%-16s %4d ticks in %d s = %5.2f %% of a core; threads: %d live, %d seen\n" "$1" \
    $((after - before)) "$idle" "$(echo "($after - $before) * 100 / ($idle * $hz)" | bc -l)" "$live" "$n"
}
start "$minimal" '^lumo minimal window$'
sleep 1
idle_run "minimal window"
stop
start "$lumo" '^(Tellaro|LUMO)'
base=$(polls)
for _ in $(seq 300); do
  [ "$(( $(polls) - ${base:-0} ))" -ge 3 ] && break
  sleep 0.1
done
idle_run "lumo.exe"
stop
