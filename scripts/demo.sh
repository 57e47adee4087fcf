#!/usr/bin/env bash
# The main job on the bundled sample photo: installs what is missing, builds,
# and enhances examples/coffee.png with the one-click Automatic mode.
#   scripts/demo.sh [INPUT [OUTPUT]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh normal >/dev/null
input=${1:-examples/coffee.png}
output=${2:-out/coffee-semaro.png}
mkdir -p "$(dirname "$output")"
build/bin/semaro enhance "$input" "$output"
echo "Wrote $output"
