#!/usr/bin/env bash
# Takes docs/gimp.png: GIMP 2.10 with a sample photo and Semaro's main
# window open over it, started from GIMP's own search of its menu actions,
# on an X server of its own (Xvfb, with openbox as the window manager) and
# with a fresh GIMP profile. Needs a normal build.
#   scripts/gimp-screenshot.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/gimp.png}")
[ -x build/gimp/plug-ins/semaro-gimp/semaro-gimp ] || { echo "gimp-screenshot: build first" >&2; exit 1; }

if [ -z "${SEMARO_SHOT_INSIDE:-}" ]; then
  exec env SEMARO_SHOT_INSIDE=1 xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp -noreset" bash ${SEMARO_SHOT_TRACE:+-x} "$0" "$out"
fi

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/home" "$work/gimp" "$work/config/Norvane" && mkdir -m 700 "$work/runtime"
echo "(plug-in-path \"$PWD/build/gimp/plug-ins:\${gimp_plug_in_dir}/plug-ins\")" > "$work/gimp/gimprc"
# Semaro's window over the photo, beside the cup.
printf '[2000]\nGUI\\CDlgMainImpl\\pos=@Point(900 260)\nGUI\\CDlgMainImpl\\expanded=true\n' \
  > "$work/config/Norvane/Semaro.conf"
cp examples/coffee.png "$work/coffee.png"

openbox --sm-disable >/dev/null 2>&1 & pids+=($!)
env -u QT_QPA_PLATFORM HOME="$work/home" GIMP2_DIRECTORY="$work/gimp" XDG_CONFIG_HOME="$work/config" \
    XDG_RUNTIME_DIR="$work/runtime" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    timeout 180 gimp-2.10 -s -d -f \
    -b "(gimp-display-new (car (gimp-file-load RUN-NONINTERACTIVE \"$work/coffee.png\" \"$work/coffee.png\")))" \
    >"$work/gimp.log" 2>&1 & pids+=($!)

image=$(timeout 120 xdotool search --sync --onlyvisible --name 'coffee\.png.*GIMP' | head -1)
xdotool windowactivate --sync "$image"
for _ in $(seq 20); do
  xdotool windowactivate --sync "$image" key slash
  if timeout 5 xdotool search --sync --onlyvisible --name '^Search Actions$' >/dev/null; then break; fi
done
xdotool type Semaro
xdotool key Return
semaro=$(timeout 120 xdotool search --sync --onlyvisible --name '^Semaro 2$' | head -1)
# No brush outline on the canvas.
xdotool mousemove 0 0
# Let both windows finish drawing: the shot is taken once two agree.
prev=""
for _ in $(seq 100); do
  now=$(import -silent -window root png:- | md5sum)
  [ "$now" = "$prev" ] && break
  prev=$now
done
import -silent -window root "$work/root.png"
# GIMP's window with its frame, which covers Semaro's window too.
eval "$(xdotool getwindowgeometry --shell "$image")"
convert "$work/root.png" -crop "$((WIDTH + 8))x$((HEIGHT + 50))+$((X > 4 ? X - 4 : 0))+$((Y > 44 ? Y - 44 : 0))" +repage "$out"
xdotool windowactivate --sync "$semaro" key Escape
echo "wrote $out"
