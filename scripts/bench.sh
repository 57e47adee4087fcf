#!/usr/bin/env bash
# The benchmark (never part of the tests): builds, then measures the engine
# and the semaro command on a 24-megapixel photo made from a sample photo.
#   scripts/bench.sh [--runs N] [--megapixels MP] [--only filters|modes|threads|scaling|command]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh normal >/dev/null
exec build/bin/semaro-bench "$@"
