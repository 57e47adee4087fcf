#!/usr/bin/env bash
# Installs Semaro into GIMP 2.10 for the current user: the plug-in
# semaro-gimp and the filter module Semaro.so it loads from beside itself
# (with the manual) go into GIMP's plug-in folder,
#   ${GIMP2_DIRECTORY:-~/.config/GIMP/2.10}/plug-ins/semaro-gimp/
# Builds first (installing the Debian packages it needs), unless --no-build
# is given and the build is there. Restart GIMP afterwards: the entry is
# Filters > Enhance > Semaro…
#   scripts/install-gimp-plugin.sh [--no-build] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

build_first=1
if [ "${1:-}" = "--no-build" ]; then build_first=0; shift; fi
build=${1:-build}

if [ $build_first -eq 1 ]; then
  scripts/deps.sh
  scripts/build.sh normal
  build=build
fi
plugin="$build/gimp/plug-ins/semaro-gimp/semaro-gimp"
module="$build/bin/Semaro.so"
for f in "$plugin" "$module"; do
  [ -f "$f" ] || { echo "install-gimp-plugin: $f is missing: build first (scripts/build.sh)" >&2; exit 1; }
done

profile=${GIMP2_DIRECTORY:-${XDG_CONFIG_HOME:-$HOME/.config}/GIMP/2.10}
dest="$profile/plug-ins/semaro-gimp"
mkdir -p "$dest/Help/SemaroManual"
install -m 755 "$plugin" "$dest/semaro-gimp"
# Not executable: GIMP runs every executable of its plug-in folders.
install -m 644 "$module" "$dest/Semaro.so"
if compgen -G "$build/bin/Help/SemaroManual/*.htm" >/dev/null; then
  install -m 644 "$build"/bin/Help/SemaroManual/*.htm "$dest/Help/SemaroManual/"
fi
echo "Semaro is installed in $dest."
echo "Restart GIMP; the entry is Filters > Enhance > Semaro…"
