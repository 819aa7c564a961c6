#!/usr/bin/env bash
# Times the explorer's start on the demo folder against a minimal Qt Widgets
# program with one window, under the same display (target: at most 1.5 times).
# The best wall-clock time of several runs counts. Reports; never fails.
#
# explorer_startup.sh [BUILD_DIR]   (default: build)

set -uo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${RUNS:-7}
program="$build/bench/explorer_startup"
[ -x "$program" ] || { echo "explorer_startup not built"; exit 0; }
[ -d "$build/demo" ] || "$build/bin/mkdemo" "$build/demo" || exit 0
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

best() {  # best of $runs runs of "$@", in milliseconds
  local b= t0 t1 t
  for _ in $(seq "$runs"); do
    t0=$(date +%s%N); "$@" > /dev/null 2>&1; t1=$(date +%s%N)
    t=$(( (t1 - t0) / 1000000 ))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$b"
}

minimal=$(best "$program" minimal)
explorer=$(best "$program" explorer "$build/demo")
echo "start and show (platform $QT_QPA_PLATFORM): explorer ${explorer} ms, minimal Qt window ${minimal} ms," \
  "ratio $(awk "BEGIN { printf \"%.2f\", $explorer / ($minimal > 0 ? $minimal : 1) }") (target <= 1.5)"
