#!/usr/bin/env bash
# Builds oneTBB with ThreadSanitizer from Debian's source package and prints
# its install prefix. The distribution's library is not instrumented, so
# ThreadSanitizer cannot see the scheduler's own synchronisation and reports
# races that are not there; an instrumented build removes them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD/build-tsan-deps
prefix=$root/tbb
if [ -f "$prefix/lib/cmake/TBB/TBBConfig.cmake" ]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$root/src"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! ls "$root"/src/onetbb_*.orig.tar.* >/dev/null 2>&1; then
  # Source lists are added just for this download and removed afterwards.
  list=/etc/apt/sources.list.d/semaro-tbb-src.sources
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$codename" "$codename" | $sudo tee "$list" >/dev/null
  $sudo apt-get update -qq >&2
  (cd "$root/src" && apt-get source --download-only onetbb >&2) || { $sudo rm -f "$list"; exit 1; }
  $sudo rm -f "$list"
  $sudo apt-get update -qq >&2 || true
fi
rm -rf "$root/tbb-src" && mkdir -p "$root/tbb-src"
tar xf "$root"/src/onetbb_*.orig.tar.* -C "$root/tbb-src" --strip-components=1
cmake -S "$root/tbb-src" -B "$root/tbb-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTBB_TEST=OFF -DTBB_EXAMPLES=OFF -DTBB_STRICT=OFF -DTBBMALLOC_BUILD=OFF -DTBB_SANITIZE=thread \
  -DCMAKE_INSTALL_PREFIX="$prefix" >&2
cmake --build "$root/tbb-build" -j "${JOBS:-$(nproc)}" >&2
cmake --install "$root/tbb-build" >&2
echo "$prefix"
