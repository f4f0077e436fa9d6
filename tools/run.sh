#!/usr/bin/env bash
# Runs the program against the simulated modem: builds what is missing, starts Xvfb when there is
# no display, a persistent Wine server, modemsim with a default modem on COM7 (its ports written
# to the serial-port device map), and lumo.exe, which finds the port, starts its link and shows
# its main window. With a display the window stays until it is closed; without one, a screenshot
# of the main window is saved once the status poll runs (SECONDS at the latest) and its place
# printed. Then everything is stopped.
#
#   tools/run.sh [SECONDS]          LUMO_RUN_COM=N picks another COM port.
set -uo pipefail
source "$(dirname "$0")/env.sh"
seconds=${1:-30}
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
  --counters "$work/counters" \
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

echo "run: lumo.exe with the modem on COM$com"
# Dial-up through the RAS stand-in beside lumo.exe (Wine's own rasapi32 has stubs only); its
# connection statistics are the simulated modem's byte counters.
LUMO_RAS_COUNTERS="Z:${work//\//\\}\\counters" WINEDLLOVERRIDES="$WINEDLLOVERRIDES;rasapi32=n" \
  LUMO_WINERUN_LIVE=1 "$bdir/win64/winerun" "$bdir/win64/bin/lumo.exe" >"$work/lumo.log" 2>&1 &
lumo=$!
rc=0
if [ -n "$xvfb_pid" ]; then
  # No display of the caller's: a picture of the main window once the link had time to come up.
  wid=""
  for _ in $(seq 120); do
    wid=$(xdotool search --name '^(Tellaro|LUMO)' 2>/dev/null | head -n1)
    [ -n "$wid" ] && break
    sleep 0.25
  done
  # The picture once the one-second status poll runs (the start-up chain is over), or after
  # SECONDS at the latest.
  for _ in $(seq $((seconds * 4))); do
    polls=$("$root/tools/modemsim/simctl" "$work/control" dump 2>/dev/null | awk '$1 == "rx.code.1" {print $2}')
    [ "${polls:-0}" -ge 3 ] && break
    sleep 0.25
  done
  shot="$bdir/screenshots/run-mainframe.png"
  mkdir -p "$(dirname "$shot")"
  if [ -n "$wid" ] && import -window "$wid" "$shot" 2>/dev/null; then
    echo "run: screenshot of the main window: $shot"
    echo "run: to see it live, run this script where DISPLAY is set"
  else
    echo "run: the main window did not appear"; cat "$work/lumo.log"; rc=1
  fi
else
  echo "run: close the main window to end"
  wait "$lumo"
fi

echo "run: what the modem received:"
"$root/tools/modemsim/simctl" "$work/control" dump | grep -E '^rx\.(frames|dropped|code)'
exit $rc
