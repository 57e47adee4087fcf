#!/usr/bin/env bash
# Takes the pictures of the windows and controls under Xvfb and writes them
# into docs/ (or the folder given), as a user would see them.
#   scripts/screenshots.sh                 every scene into docs/
#   scripts/screenshots.sh /tmp/shots picker preview
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
out=${1:-docs}
[ $# -gt 0 ] && shift
mkdir -p "$out"
cmake --build build --target semaro-screenshots -j "${JOBS:-$(nproc)}" >/dev/null 2>&1 || scripts/build.sh normal
# A settings store of its own: the pictures never show a user's presets.
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
export XDG_CONFIG_HOME=$sandbox/config HOME=$sandbox/home TMP=$sandbox
export DBUS_SESSION_BUS_ADDRESS=unix:path=$sandbox/no-session-bus
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
unset QT_QPA_PLATFORM SEMARO_STYLESHEET SEMARO_SHOW_GRID SEMARO_DEBUG_MBOX
export QT_FONT_DPI=96
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" build/bin/semaro-screenshots "$out" "$@"
