#!/bin/sh
# Times the explorer's archive handler listing a 100,000-member archive into a
# member list against arcex listing it (output to /dev/null).
# Usage: bench/pak_handler_vs_arcex.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
"$build/bench/pak_list_timing" "$build/bin/arcex"
