#!/usr/bin/env bash
# Times the two converters against plain tools doing the least the same job needs:
#   rastex on a 4096 x 4096 bitmap of 2 bytes per pixel, against cat reading
#     that input and writing two files of the outputs' size (target: rastex
#     takes at most twice as long);
#   sonex on ten minutes of GSM frames, against sox decoding the same frames to
#     16-bit PCM WAV (target: sonex takes no longer).
# The two commands of a pair run in turn, several times each (RUNS, default
# 5), each run after a sync; the best wall-clock time of each counts. The script
# reports and never fails on a missed target (benchmarks are not tests).
#
# converters_vs_cat_sox.sh [BUILD_DIR]   (default: build)

set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bin="$build/bin"
bench="$build/bench"
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bench/make_bench_inputs" "$work"
cd "$work"

# Wall-clock seconds of one run of the shell command "$1", after a sync so
# that data written by earlier runs goes to disk outside the timing.
once() {
  sync
  local start end
  start=$(date +%s.%N)
  bash -c "$1" > /dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# Runs the commands "$1" and "$2" in turn, $runs times each, and prints the
# best time of each: "BEST1 BEST2". Taking turns spreads the machine's
# changing load over both.
compare() {
  local best1=999 best2=999 t
  for ((i = 0; i < runs; i++)); do
    t=$(once "$1"); best1=$(awk -v a="$t" -v b="$best1" 'BEGIN { print (a < b) ? a : b }')
    t=$(once "$2"); best2=$(awk -v a="$t" -v b="$best2" 'BEGIN { print (a < b) ? a : b }')
  done
  echo "$best1 $best2"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# --- rastex against cat -------------------------------------------------------
"$bin/rastex" big.btm || true  # warms the cache and gives the output sizes
colour_size=$(stat -c %s big.btm.tga)
second_size=$(stat -c %s big.btmv.tga)
# cat's share: read the input, and write two files of the outputs' sizes
# (copied from files made beforehand, which stay in the page cache).
head -c "$colour_size" /dev/zero > c.in
head -c "$second_size" /dev/zero > v.in
read -r t_rastex t_cat < <(compare "'$bin/rastex' big.btm" "cat big.btm > /dev/null; cat c.in > c.out; cat v.in > v.out")
echo "rastex  4096x4096, 2 bytes/pixel: $(stat -c %s big.btm) bytes in, $colour_size + $second_size bytes out"
echo "  rastex ${t_rastex}s, cat ${t_cat}s: ratio $(ratio "$t_rastex" "$t_cat") (target <= 2)"

# --- sonex against sox ----------------------------------------------------------
frames=$(( $(stat -c %s long.gsm) / 33 ))
if command -v sox > /dev/null; then
  read -r t_sonex t_sox < <(compare "'$bin/sonex' long.sfx" "sox -t gsm long.gsm -b 16 -e signed-integer -t wav sox.wav")
  echo "sonex   $frames frames (ten minutes at 22050 Hz): $(stat -c %s long.sfx.wav) bytes out"
  echo "  sonex ${t_sonex}s, sox ${t_sox}s: ratio $(ratio "$t_sonex" "$t_sox") (target <= 1)"
else
  t_sonex=$(once "'$bin/sonex' long.sfx")
  echo "sonex   $frames frames: ${t_sonex}s (sox not installed: no comparison)"
fi
