#!/usr/bin/env bash
# Runs the device link against the simulated modem: builds what is missing, starts Xvfb when there
# is no display, a persistent Wine server, modemsim with a default modem on COM7 (its ports written
# to the serial-port device map), and the link's demo, which looks the port up as the program
# does, starts the link, sends the handshake and a status request every second, and prints every
# event it receives. Then everything is stopped again.
#
#   tools/run.sh [SECONDS]          LUMO_RUN_COM=N picks another COM port.
set -uo pipefail
source "$(dirname "$0")/env.sh"
seconds=${1:-8}
com=${LUMO_RUN_COM:-7}

"$root/tools/setup.sh" >/dev/null || exit 1
echo "run: building what is missing"
build_all || { echo "run: the build failed"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lumo-run.XXXXXX")
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
  stop_all
}
trap cleanup EXIT

ensure_display || { echo "run: no X display"; exit 1; }
start_wine "$bdir/win64/wine"

echo "run: modem simulator on COM$com"
"$bdir/host/tools/modemsim/modemsim" --prefix "$WINEPREFIX" --com "$com" \
  --serialcomm "$bdir/win64/winerun" --control "$work/control" --ready-file "$work/ready" \
  >"$work/modemsim.log" 2>&1 &
sim=$!
for _ in $(seq 300); do
  [ -f "$work/ready" ] && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
if [ ! -f "$work/ready" ]; then
  echo "run: the simulator did not start:"
  cat "$work/modemsim.log"
  exit 1
fi

echo "run: link demo for $seconds seconds"
LUMO_WINERUN_LIVE=1 "$bdir/win64/winerun" "$bdir/win64/app/device/linkdemo.exe" --seconds "$seconds"
rc=$?

echo "run: what the modem received:"
"$root/tools/modemsim/simctl" "$work/control" dump | grep -E '^rx\.(frames|dropped|code)'
exit $rc
