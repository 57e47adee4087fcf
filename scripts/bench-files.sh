#!/usr/bin/env bash
# The file benchmarks of the semaro command (never part of the tests), each
# against its reference in the same run, medians of RUNS runs (default 3);
# the ratios are taken run by run (paired) before their median:
#  - a folder of 50 photos of 6 MP (JPEG, made from the sample photos with a
#    camera's noise): 'semaro enhance --output-dir' against a shell loop of
#    single 'semaro enhance' calls, and its wall time times the cores
#    against the CPU time of the same photos enhanced one by one with
#    --threads 1, and the cost of flushing each output to the disk (the
#    folder run against one with --no-sync, in turns);
#  - a 24 MP photo: JPEG to JPEG, TIFF to TIFF (uncompressed, LZW, deflate),
#    PNG to PNG and PNG to PPM against PPM to PPM.
# The machine may be shared: the load average is shown before and after.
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

convert "$work/big.ppm" -compress none "$work/big.tif"
convert "$work/big.ppm" -compress lzw "$work/big-lzw.tif"
convert "$work/big.ppm" -compress zip "$work/big-deflate.tif"
convert "$work/big.ppm" "$work/big.png"
cores=$(nproc)

# Seconds of CPU (user and system) the command and its children take.
cpu() {
  local TIMEFORMAT='%U %S' times
  times=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  awk -v t="$times" 'BEGIN { split(t, a, " "); printf "%.3f", a[1] + a[2] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
folder=() nosync=() loop=() single=() ppm=()
declare -A figure ratios
kinds=(jpeg tif lzw deflate png png-ppm)
declare -A input=([jpeg]=big.jpg [tif]=big.tif [lzw]=big-lzw.tif [deflate]=big-deflate.tif [png]=big.png [png-ppm]=big.png)
declare -A output=([jpeg]=out.jpg [tif]=out.tif [lzw]=out-lzw.tif [deflate]=out-deflate.tif [png]=out.png [png-ppm]=out2.ppm)
for ((r = 1; r <= runs; r++)); do
  rm -rf "$work/out-folder" "$work/out-loop" "$work/out-single" "$work/out-nosync"
  mkdir -p "$work/out-folder" "$work/out-loop" "$work/out-single"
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
  single+=("$(cpu bash -c 'for f in "$2"/photos/*.jpg; do "$1" enhance --quiet --threads 1 "$f" "$2/out-single/${f##*/}" || exit 1; done' \
    _ "$semaro" "$work")")
  rm -f "$work"/out*.ppm "$work"/out*.jpg "$work"/out*.tif "$work"/out*.png
  p=$(timed "$semaro" enhance --quiet "$work/big.ppm" "$work/out.ppm")
  ppm+=("$p")
  for k in "${kinds[@]}"; do
    t=$(timed "$semaro" enhance --quiet "$work/${input[$k]}" "$work/${output[$k]}")
    figure[$k]+="$t " ratios[$k]+="$(ratio "$t" "$p") "
  done
done
f=$(median "${folder[@]}") l=$(median "${loop[@]}") s=$(median "${single[@]}") p=$(median "${ppm[@]}")
unsynced=$(median "${nosync[@]}")
for n in 01 17 50; do
  cmp -s "$work/out-folder/photo$n.jpg" "$work/out-loop/photo$n.jpg" || echo "warning: the folder run and the loop differ"
  cmp -s "$work/out-folder/photo$n.jpg" "$work/out-single/photo$n.jpg" || echo "warning: one thread and all differ"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "50 photos of 6 MP, JPEG to JPEG ($cores cores, median of $runs runs):"
awk -v f="$f" -v l="$l" -v s="$s" -v c="$cores" 'BEGIN {
  printf "  --output-dir  %7.2f s  (%.2f s a photo)\n  shell loop    %7.2f s  (%.2f s a photo)\n  the folder run is %.2f times faster\n", f, f / 50, l, l / 50, l / f
  printf "  one by one with --threads 1: %.1f s of CPU; the folder run'"'"'s wall time x %d cores is %.2f times that (target at most 1.25)\n", s, c, f * c / s }'
awk -v f="$f" -v n="$unsynced" 'BEGIN { printf "  --no-sync     %7.2f s: flushing the 50 outputs to the disk costs %.2f s (%.0f %%)\n", n, f - n, 100 * (f - n) / n }'
echo "A photo of 24 MP, against PPM to PPM (%.2f s):" | sed "s/%.2f/$p/"
declare -A names=([jpeg]="JPEG to JPEG" [tif]="TIFF to TIFF, uncompressed" [lzw]="TIFF to TIFF, LZW" \
  [deflate]="TIFF to TIFF, deflate" [png]="PNG to PNG" [png-ppm]="PNG to PPM")
declare -A targets=([jpeg]=2 [tif]=1.5 [lzw]=2 [deflate]=1.5 [png]=4 [png-ppm]=2)
for k in "${kinds[@]}"; do
  # shellcheck disable=SC2086
  t=$(median ${figure[$k]}) q=$(median ${ratios[$k]})
  awk -v n="${names[$k]}" -v t="$t" -v q="$q" -v g="${targets[$k]}" \
    'BEGIN { printf "  %-28s %6.2f s  %5.2f times the PPM time (target at most %s)\n", n, t, q, g }'
done
