#!/usr/bin/env bash
# The file benchmarks of the semaro command (never part of the tests), each
# against its reference in the same run, medians of RUNS runs (default 3):
#  - a folder of 50 photos of 6 MP (JPEG, made from the sample photos with a
#    camera's noise): 'semaro enhance --output-dir' against a shell loop of
#    single 'semaro enhance' calls, and the cost of flushing each output
#    to the disk (the folder run against one with --no-sync);
#  - a 24 MP photo: JPEG to JPEG against PPM to PPM.
#   scripts/bench-files.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh normal >/dev/null
runs=${1:-3}
semaro=$PWD/build/bin/semaro
work=$(mktemp -d "${TMPDIR:-/tmp}/semaro-bench-files.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Seconds the command takes, to the millisecond.
timed() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "Making the photos..."
mkdir -p "$work/photos"
bases=(astronaut.png chelsea.png coffee.png rocket.jpg camera.png)
for i in "${!bases[@]}"; do
  convert "examples/${bases[$i]}" -colorspace sRGB -type TrueColor -resize 3000x2000! -attenuate 0.4 +noise Gaussian \
    -sampling-factor 2x2 -quality 92 "$work/base$i.jpg"
done
for n in $(seq -w 1 50); do cp "$work/base$(( 10#$n % ${#bases[@]} )).jpg" "$work/photos/photo$n.jpg"; done
convert examples/coffee.png -resize 6000x4000! -attenuate 0.4 +noise Gaussian "$work/big.ppm"
convert "$work/big.ppm" -sampling-factor 2x2 -quality 92 "$work/big.jpg"

folder=() loop=() ppm=() jpeg=() nosync=()
for ((r = 1; r <= runs; r++)); do
  rm -rf "$work/out-folder" "$work/out-loop" "$work/out-nosync"
  mkdir -p "$work/out-folder" "$work/out-loop"
  # In turns, so that neither run always meets the other's writing back.
  for order in $(( r % 2 )) $(( 1 - r % 2 )); do
    if [ "$order" = 0 ]; then
      folder+=("$(timed "$semaro" enhance --quiet --output-dir "$work/out-folder" "$work"/photos/*.jpg)")
    else
      nosync+=("$(timed "$semaro" enhance --quiet --no-sync --output-dir "$work/out-nosync" "$work"/photos/*.jpg)")
    fi
  done
  loop+=("$(timed bash -c 'for f in "$2"/photos/*.jpg; do "$1" enhance --quiet "$f" "$2/out-loop/${f##*/}" || exit 1; done' \
    _ "$semaro" "$work")")
  rm -f "$work/out.ppm" "$work/out.jpg"
  ppm+=("$(timed "$semaro" enhance --quiet "$work/big.ppm" "$work/out.ppm")")
  jpeg+=("$(timed "$semaro" enhance --quiet "$work/big.jpg" "$work/out.jpg")")
done
f=$(median "${folder[@]}") l=$(median "${loop[@]}") p=$(median "${ppm[@]}") j=$(median "${jpeg[@]}")
n=$(median "${nosync[@]}")
cmp -s "$work/out-folder/photo01.jpg" "$work/out-loop/photo01.jpg" || echo "warning: the folder run and the loop differ"
echo
echo "50 photos of 6 MP, JPEG to JPEG ($(nproc) cores, median of $runs runs):"
awk -v f="$f" -v l="$l" 'BEGIN { printf "  --output-dir  %7.2f s  (%.2f s a photo)\n  shell loop    %7.2f s  (%.2f s a photo)\n  the folder run is %.2f times faster\n", f, f / 50, l, l / 50, l / f }'
awk -v f="$f" -v n="$n" 'BEGIN { printf "  --no-sync     %7.2f s: flushing the 50 outputs to the disk costs %.2f s (%.0f %%)\n", n, f - n, 100 * (f - n) / n }'
echo "A photo of 24 MP:"
awk -v p="$p" -v j="$j" 'BEGIN { printf "  PPM to PPM    %7.2f s\n  JPEG to JPEG  %7.2f s  (%.2f times the PPM time; target at most 2)\n", p, j, j / p }'
