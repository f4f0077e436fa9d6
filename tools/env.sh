# Sourced by the run and test scripts: where things are, and the display and Wine server they share.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
# Build trees live under build/ unless LUMO_BUILD_DIR names another folder (one per worker).
bdir=${LUMO_BUILD_DIR:-$root/build}
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Configure (once) and build one tree.
build_tree() {   # name toolchain-file-or-empty [extra cmake args...]
  local name=$1 tc=$2; shift 2
  local dir="$bdir/$name"
  if [ ! -f "$dir/build.ninja" ]; then
    local args=(-S "$root" -B "$dir" -G Ninja)
    [ -n "$tc" ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/$tc")
    cmake "${args[@]}" -DLUMO_SHIM="$bdir/host/tools/ptyshim/libptyshim.so" "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$jobs"
}

# A tree that fails to build fails the whole: its tests would otherwise be missing, not failed.
build_all() {
  build_tree host "" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ || return 1
  build_tree win64 toolchain-mingw64.cmake || return 1
  build_tree win32 toolchain-mingw32.cmake || return 1
}

# An X display for windows: the caller's, or a private Xvfb. Xvfb picks a free display number
# itself (-displayfd), so runs side by side never take the same one. Tests get displays of their
# own (see tools/wine/winerun.in); this one serves the Wine server's own start and the run script.
xvfb_pid=""
ensure_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  local file
  file=$(mktemp) || return 1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$file" </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1000); do
    [ -s "$file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.01
  done
  [ -s "$file" ] && export DISPLAY=":$(tr -dc 0-9 <"$file")"
  rm -f "$file"
  [ -n "${DISPLAY:-}" ]
}

# One persistent Wine server per prefix for the whole run: fast starts, and the volatile
# registry keys (the serial device map) stay put while it lives.
start_wine() {   # prefix
  # Wine takes only an absolute prefix (a relative one makes no prefix and no server).
  export WINEPREFIX
  WINEPREFIX=$(realpath -m "$1")
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating prefix $WINEPREFIX"
    $WINE64 wineboot -i >/dev/null 2>&1 || true
  fi
  persistent_server
  $WINE64 wineboot >/dev/null 2>&1 || true   # makes sure the server is up before tests start
  prefix_settings "$WINE64"
}

# The server that made a prefix (or one another run left) ends on its own a few seconds after its
# last client, and a client that connects as it ends loses it ("Connection reset by peer"): wait
# for it to end, then start the one that stays. A persistent one already there stays too.
persistent_server() {   # for $WINEPREFIX
  $WINESERVER -p 2>/dev/null || { timeout 10 $WINESERVER -w; $WINESERVER -p 2>/dev/null; } || true
}

# What every prefix gets, in one reg import (tools/wine/prefix.reg): the test screens have no
# window manager, so Wine draws the windows' captions and borders itself (otherwise a window
# shows only its client area and a picture of it has black bands); and the fonts the windows ask
# for (Arial, ...) are served by the metric-compatible Liberation fonts, so texts keep the widths
# they were laid out for; and a program that crashes ends with Wine's account of the crash in
# its output rather than behind a crash dialog.
# Imported once into each prefix and again when the file changes (the prefix keeps a copy).
prefix_settings() {   # wine
  local reg="$root/tools/wine/prefix.reg"
  cmp -s "$reg" "$WINEPREFIX/lumo-prefix.reg" && return 0
  "$1" reg import "Z:$reg" >/dev/null 2>&1 && cp "$reg" "$WINEPREFIX/lumo-prefix.reg"
  return 0
}

# Prefixes for the tests that claim one of their own (the ctest resource "wineprefix":
# tools/wine/winerun.in), made side by side, each with its persistent server, and the resource file
# that lets ctest hand them out: ctest --resource-spec-file <tree>/wine-slots.json.
slot_prefixes=()
start_prefix_slots() {   # tree-folder count
  local tree count=$2 i ids="" pids=()
  tree=$(realpath -m "$1")
  for i in $(seq "$count"); do
    (start_wine "$tree/wine-slot$i" >/dev/null) &
    pids+=($!)
    slot_prefixes+=("$tree/wine-slot$i")
    ids="$ids${ids:+,}{\"id\":\"slot$i\",\"slots\":1}"
  done
  wait "${pids[@]}"   # not the display's Xvfb, which runs in the background too
  printf '{"version":{"major":1,"minor":0},"local":[{"wineprefix":[%s]}]}\n' "$ids" >"$tree/wine-slots.json"
}

stop_all() {
  [ -n "${WINEPREFIX:-}" ] && $WINESERVER -k 2>/dev/null || true
  local p
  for p in "${slot_prefixes[@]}"; do WINEPREFIX=$p $WINESERVER -k 2>/dev/null || true; done
  slot_prefixes=()
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
