#!/bin/sh
# The explorer's 3-D model preview under Xvfb (Mesa's llvmpipe): showing a
# 100,000-triangle mesh against Gyrolume's load and first frame of it (target:
# at most 1.3 times), and moving through 50 such meshes with the Down key
# (target: events wait at most 100 ms).
# Usage: bench/model_preview.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
command -v xvfb-run > /dev/null || { echo "model_preview: xvfb-run is missing (scripts/install-deps)"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/model_preview_timing" "$work/meshes" 2>&1 | grep -v XDG_RUNTIME_DIR
