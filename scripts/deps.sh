#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmark need,
# when they are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config xz-utils
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libtbb-dev libtiff-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick
  libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev libdeflate-dev
  libxcb1-dev strace
  xvfb xauth xdotool openbox x11-utils fonts-dejavu-core
  gimp libgimp2.0-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
