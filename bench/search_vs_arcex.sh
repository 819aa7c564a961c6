#!/bin/sh
# Times the folder search by name, class and content against arcex listing
# and the archive decoder, and shows its peak memory (bench/search_timing.cpp).
# Usage: bench/search_vs_arcex.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
"$build/bench/search_timing" "$build/bin/arcex"
