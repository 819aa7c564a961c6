#!/bin/sh
# Times selecting a member of a 100,000-member archive in the explorer
# (decoded in memory, classified, first dump page) against arcex -e
# extracting that member alone, for members of 1 KiB, 1 MiB and 20 MiB.
# Usage: bench/member_select_vs_arcex.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
"$build/bench/member_select_timing" "$build/bin/arcex"
