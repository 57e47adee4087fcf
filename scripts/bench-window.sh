#!/usr/bin/env bash
# The processing window's latencies (never part of the tests): builds, then
# opens the real Advanced window on the benchmark's 24-megapixel photo under
# Xvfb, and measures what the user waits for.
#   scripts/bench-window.sh [--runs N] [--preview WxH] [--image PATH]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh normal >/dev/null
image=
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --image) image=$2; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
if [ -z "$image" ]; then
  image=$sandbox/photo.ppm
  build/bin/semaro-bench --photo tiled --write-photo "$image"
fi
# A settings store of its own: the window starts as on a first use.
export XDG_CONFIG_HOME=$sandbox/config HOME=$sandbox/home TMP=$sandbox XDG_RUNTIME_DIR=$sandbox/run
export DBUS_SESSION_BUS_ADDRESS=unix:path=$sandbox/no-session-bus
mkdir -p "$XDG_CONFIG_HOME" "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM SEMARO_STYLESHEET SEMARO_SHOW_GRID SEMARO_DEBUG_MBOX
export QT_FONT_DPI=96
# With a window manager when one is installed (openbox frames the windows as
# on a desktop; it adopts windows shown before it is up).
wm=$(command -v openbox || true)
xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp -noreset" \
  sh -c 'if [ -n "$0" ]; then "$0" >/dev/null 2>&1 & wm=$!; fi
         "$@"; status=$?; [ -n "${wm:-}" ] && kill "$wm"; exit $status' "$wm" \
  build/bin/semaro-bench-window "$image" "${args[@]}"
