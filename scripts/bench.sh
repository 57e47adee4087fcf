#!/usr/bin/env bash
# The benchmark (never part of the tests): builds, then measures the engine
# and the semaro command on two 24-megapixel photos made from the sample
# photos (tiled at their own size with a little noise; resampled), or on any
# photo file.
#   scripts/bench.sh [--runs N] [--megapixels MP] [--photo tiled|resampled|both] [--image PATH]
#                    [--only filters|modes|threads|scaling|command]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh normal >/dev/null
exec build/bin/semaro-bench "$@"
