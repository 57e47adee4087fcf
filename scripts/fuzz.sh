#!/usr/bin/env bash
# Fuzzes the image readers with libFuzzer (clang, with AddressSanitizer and
# UBSan): builds build-fuzz, then runs each reader's target for SECONDS
# (default 60) on a copy of its corpus from tests/host/corpus. Inputs that
# fail land in build-fuzz/findings/READER/; add them to the corpus (named
# bad-* or good-*) once mended. Not part of the tests.
#   scripts/fuzz.sh [SECONDS] [Pnm|Tiff|Png|Jpeg]...
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
command -v clang++ >/dev/null || { echo "fuzzing needs clang (apt-get install clang)" >&2; exit 2; }
seconds=${1:-60}
[ $# -gt 0 ] && shift
readers=("$@")
[ ${#readers[@]} -eq 0 ] && readers=(Pnm Tiff Png Jpeg)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEMARO_FUZZ=ON \
  -DSEMARO_SANITIZE=address -DSEMARO_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target "${readers[@]/#/Fuzz}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=allocator_may_return_null=1
for reader in "${readers[@]}"; do
  folder=$(echo "$reader" | tr '[:upper:]' '[:lower:]')
  mkdir -p "$work/$folder" "build-fuzz/findings/$folder"
  cp "tests/host/corpus/$folder/"* "$work/$folder/"
  echo "=== $reader for $seconds s"
  "build-fuzz/tests/fuzz/Fuzz$reader" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="build-fuzz/findings/$folder/" "$work/$folder"
done
