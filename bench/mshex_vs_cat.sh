#!/bin/sh
# Times mshex converting a mesh of 32768 vertices and one million triangles
# against cat reading the mesh and writing a file of the export's size.
# Usage: bench/mshex_vs_cat.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_bench_mesh" "$work/bench.msh"
"$build/bin/mshex" "$work/bench.msh"            # warms the cache, gives the export's size
cp "$work/bench.msh.x" "$work/reference.x"

now() { date +%s%N; }
best() {  # best of 5 runs of "$@", in milliseconds
  b=
  for _ in 1 2 3 4 5; do
    t0=$(now); "$@"; t1=$(now)
    t=$(( (t1 - t0) / 1000000 ))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$b"
}
run_cat() { cat "$work/bench.msh" > /dev/null; cat "$work/reference.x" > "$work/copy.x"; }
run_mshex() { "$build/bin/mshex" "$work/bench.msh"; }

cat_ms=$(best run_cat)
mshex_ms=$(best run_mshex)
echo "mesh $(wc -c < "$work/bench.msh") bytes, export $(wc -c < "$work/reference.x") bytes"
echo "cat:   ${cat_ms} ms"
echo "mshex: ${mshex_ms} ms (target: at most 3 x cat)"
