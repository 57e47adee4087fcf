#!/usr/bin/env bash
# Regenerates the icon set: builds the generator (scripts/icons/) in build/,
# rewrites the images and gui/resources/Semaro.qrc, and the contact sheet
# docs/icons.png. Commit what changed; the tests check that the committed
# images are what the generator draws.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target semaro-icons -j "${JOBS:-$(nproc)}"
# Images the generator no longer draws must not stay behind.
shopt -s nullglob
for dir in gui/resources/*/; do
  find "$dir" -name '*.png' -delete
  rmdir "$dir" 2>/dev/null || true
done
build/bin/semaro-icons gui/resources --sheet docs/icons.png
echo "Icons written to gui/resources/, contact sheet docs/icons.png"
