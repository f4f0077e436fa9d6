#!/usr/bin/env bash
# Builds and runs the device link's benchmarks: the frame codec natively (an optimised tree
# without sanitizers), and request/answer round trips through the whole link (the program's side
# under Wine, the modem simulator over a pseudo-terminal) beside a bare overlapped loop on the
# same simulator, with their ratio. They print figures only. With --soak, also 10,000 requests
# through the link over a line that splits, delays, damages or loses 5 % of the answers.
#
# With --app, the program as a whole beside a minimal window program (bench/min_window.cpp), in
# one run, against a simulated modem whose ports are in the device map: the time from start to a
# visible main window (RUNS paired runs, the median of the ratios), and the cost of leaving it
# alone with the link up and the status poll running (processor time in IDLE seconds as a share
# of one core, and the threads that came and went meanwhile).
#
#   tools/bench.sh [--soak] [ROUND-TRIPS]
#   tools/bench.sh --app [RUNS [IDLE]]
set -uo pipefail
source "$(dirname "$0")/env.sh"
soak=0
app=0
if [ "${1:-}" = "--soak" ]; then soak=1; shift; fi
if [ "${1:-}" = "--app" ]; then app=1; shift; fi
count=${1:-2000}

if [ $app = 1 ]; then
  exec "$root/tools/app_bench.sh" "$@"
fi

"$root/tools/setup.sh" >/dev/null || exit 1
build_tree host "" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
build_tree win64 toolchain-mingw64.cmake >/dev/null || exit 1
# The codec's figures come from its own optimised tree (only the benchmark is built there).
opt="$bdir/bench-host"
if [ ! -f "$opt/build.ninja" ]; then
  cmake -S "$root" -B "$opt" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Release -DLUMO_SANITIZE=OFF >/dev/null || exit 1
fi
cmake --build "$opt" --target codec_bench >/dev/null || exit 1

echo "== frame codec (native, optimised)"
"$opt/bench/codec_bench"

trap stop_all EXIT
ensure_display || { echo "bench: no X display"; exit 1; }
start_wine "$bdir/win64/wine"
echo "== device link round trips beside a bare overlapped loop (program under Wine, simulator over a pty)"
"$bdir/win64/simrun" "$bdir/win64/bench/link_bench.exe" "$count"
if [ $soak = 1 ]; then
  echo "== device link soak: 10,000 requests over a noisy line"
  "$bdir/win64/simrun" "$bdir/win64/bench/link_soak.exe" 10000 5
fi
