#!/usr/bin/env bash
# Builds everything and runs every test: portable code natively, Windows code under Wine.
set -uo pipefail
source "$(dirname "$0")/env.sh"
"$root/tools/setup.sh" || exit 1
build_all || exit 1

trap stop_all EXIT
ensure_display || { echo "test: no X display"; exit 1; }
start_wine "$bdir/win64/wine"

# Each Windows test runs once, on an X display and a Wine desktop of its own
# (tools/wine/winerun.in). A test that fails has found something: nothing is run again.
# The Windows tests spend most of their time waiting (for timers, the simulator, the screen): they
# run two per core; the native tests, which compute, one per core.
passed=0; failed=0; status=0
run_ctest() {   # dir label parallel [ctest args...]
  local log="$bdir/$2-ctest.log" dir=$2 parallel=$3
  shift 3
  (cd "$bdir/$dir" && ctest -j "$parallel" --output-on-failure --timeout 300 "$@" ${LUMO_CTEST_ARGS:-}) 2>&1 | tee "$log"
  local p f
  p=$(grep -Eo '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  if [ -n "$p" ]; then
    f=$(echo "$p" | awk '{print $4}'); t=$(echo "$p" | awk '{print $NF}')
    passed=$((passed + t - f)); failed=$((failed + f))
    [ "$f" -gt 0 ] && status=1
  elif ! grep -q "No tests were found" "$log"; then
    status=1
  fi
}
run_ctest host host "$jobs"
# The tests that share a prefix's state (the program's single-instance objects and settings key,
# the driver setup's record, the device map, the clipboard) each get a prefix of their own while
# they run, so that they can run side by side: as many prefixes as cores, at least four (they
# take a third of the Windows tests' time, and with fewer prefixes they set the end of the run)
# and at most eight (a prefix takes about 0.7 GB of disk).
slots=${LUMO_PREFIX_SLOTS:-$jobs}
[ "$slots" -ge 4 ] || slots=4
[ -n "${LUMO_PREFIX_SLOTS:-}" ] || [ "$slots" -le 8 ] || slots=8
start_prefix_slots "$bdir/win64" "$slots"
run_ctest win64 win64 $((jobs * 2)) --resource-spec-file "$bdir/win64/wine-slots.json"
# The win32 tree's programs see 32-bit Windows in a 32-bit prefix of their own (needs wine32,
# and a kernel that runs 32-bit programs: some machines have wine32 installed but cannot start it).
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  prefix32="$bdir/win32/wine"
  [ -f "$prefix32/system.reg" ] || WINEARCH=win32 WINEPREFIX="$prefix32" /usr/lib/wine/wine wineboot -i >/dev/null 2>&1
  WINEPREFIX="$prefix32" persistent_server
  WINEPREFIX="$prefix32" run_ctest win32 win32 $((jobs * 2))
  WINEPREFIX="$prefix32" $WINESERVER -k 2>/dev/null || true
else
  echo "win32: built, not run: this machine cannot start 32-bit programs (/usr/lib/wine/wine); see README"
fi
echo
echo "$passed passed, $failed failed"
exit $status
