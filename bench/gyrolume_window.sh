#!/bin/sh
# Gyrolume's window with a model of one million triangles, under Xvfb
# (Mesa's llvmpipe): how long events wait while the model loads (target: at
# most 100 ms), and one mouse-drag step against the first frame (target: at
# most a fifth of it). Once with a binary .x model, once with a game mesh.
# Usage: bench/gyrolume_window.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
command -v xvfb-run > /dev/null || { echo "gyrolume_window: xvfb-run is missing (scripts/install-deps)"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/gyrolume_first_frame" --make "$work/torus.x"
"$build/bench/make_bench_mesh" "$work/bench.msh"
for model in torus.x bench.msh; do
  echo "$model:"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/gyrolume_window_timing" "$work/$model" 2>&1 | grep -v XDG_RUNTIME_DIR
done
