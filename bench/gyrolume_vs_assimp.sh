#!/bin/sh
# Gyrolume loading a model of one million triangles and drawing its first
# frame, against `assimp info` reading the same model as binary .x; and the
# redraw against the first draw. Runs under Xvfb (Mesa's llvmpipe).
# Targets: load + first frame at most 3 x assimp info; redraw at most 1/5 of
# the first frame.
# Usage: bench/gyrolume_vs_assimp.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
for tool in assimp xvfb-run; do
  command -v "$tool" > /dev/null || { echo "gyrolume_vs_assimp: $tool is missing (scripts/install-deps --bench)"; exit 0; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/gyrolume_first_frame" --make "$work/torus.x"
"$build/bench/make_bench_mesh" "$work/bench.msh"

now() { date +%s%N; }
best_ms() {  # best of 3 runs of "$@", in milliseconds
  b=
  for _ in 1 2 3; do
    t0=$(now); "$@" > /dev/null 2>&1; t1=$(now)
    t=$(( (t1 - t0) / 1000000 ))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$b"
}

echo "torus.x: $(wc -c < "$work/torus.x") bytes (binary .x, one million triangles)"
echo "assimp info: $(best_ms assimp info "$work/torus.x") ms"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/gyrolume_first_frame" "$work/torus.x" 2>&1 | grep -v XDG_RUNTIME_DIR
echo "bench.msh: game mesh, 32768 vertices, one million triangles"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/gyrolume_first_frame" "$work/bench.msh" 2>&1 | grep -v XDG_RUNTIME_DIR
