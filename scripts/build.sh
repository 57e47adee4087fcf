#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh            normal build in build/
#   scripts/build.sh asan       AddressSanitizer + UBSan build in build-asan/
#   scripts/build.sh tsan       ThreadSanitizer build of the engine in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-normal}
jobs=${JOBS:-$(nproc)}

case "$flavour" in
  normal) dir=build; extra=() ;;
  asan)   dir=build-asan; extra=(-DSEMARO_SANITIZE=address -DSEMARO_BUILD_BENCH=OFF) ;;
  tsan)
    dir=build-tsan
    tbb_prefix=$(scripts/tsan-tbb.sh)
    extra=(-DSEMARO_SANITIZE=thread -DSEMARO_ENGINE_ONLY=ON -DTBB_DIR="$tbb_prefix/lib/cmake/TBB"
           -DCMAKE_BUILD_RPATH="$tbb_prefix/lib")
    ;;
  *) echo "usage: $0 [normal|asan|tsan]" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
