#!/usr/bin/env bash
# Times zenconv exporting an archive of 2,000 imploded 320 x 200 planar
# bitmaps (COUNT to change it) against what a modder did before: arcex -e,
# then rastex on every member, one after another. Target: zenconv takes at
# most 0.7 times as long, on all the machine's cores. Also reports zenconv's
# peak memory for the archive and for one four times smaller (target: under
# 64 MiB plus 2 MiB per worker, whatever the archive's size). Each command
# runs RUNS times (default 3), in turn; the best wall-clock time counts. The
# script reports and never fails on a missed target (benchmarks are not tests).
#
# zenconv_vs_arcex_rastex.sh [BUILD_DIR]   (default: build)

set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bin="$build/bin"
runs=${RUNS:-3}
count=${COUNT:-2000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build/bench/make_bitmap_pak" big.pak "$count"
"$build/bench/make_bitmap_pak" small.pak "$((count / 4))"

once() {
  rm -rf out x && mkdir -p out x
  sync
  local start end
  start=$(date +%s.%N)
  bash -c "$1" > /dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

best_zen=999 best_old=999
for ((i = 0; i < runs; i++)); do
  t=$(once "'$bin/zenconv' export -q -o out big.pak")
  best_zen=$(awk -v a="$t" -v b="$best_zen" 'BEGIN { print (a < b) ? a : b }')
  t=$(once "cd x && '$bin/arcex' -e ../big.pak > /dev/null; for f in *.btm; do '$bin/rastex' \"\$f\"; done")
  best_old=$(awk -v a="$t" -v b="$best_old" 'BEGIN { print (a < b) ? a : b }')
done
echo "zenconv export of $count imploded 320x200 bitmaps ($(stat -c %s big.pak) bytes), $(nproc) cores"
echo "  zenconv ${best_zen}s, arcex -e + rastex each ${best_old}s: ratio $(awk -v a="$best_zen" -v b="$best_old" 'BEGIN { printf "%.2f", a / b }') (target <= 0.7)"

if [ -x /usr/bin/time ]; then
  workers=$(nproc)
  for pak in big.pak small.pak; do
    rm -rf out && mkdir out
    kib=$(/usr/bin/time -f %M "$bin/zenconv" export -q -o out "$pak" 2>&1 >/dev/null | tail -1)
    echo "  peak memory, $pak: $((kib / 1024)) MiB (target < $((64 + 2 * workers)) MiB with $workers workers)"
  done
else
  echo "  peak memory not measured: /usr/bin/time is missing (scripts/install-deps --bench)"
fi
