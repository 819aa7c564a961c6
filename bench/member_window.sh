#!/bin/sh
# The explorer window with large archives: holding the Down key through the
# members of a 1 GiB archive of 1 MiB members (longest wait for events,
# target at most 100 ms), and exporting an archive of 2,000 imploded bitmaps
# from the window against zenconv export (target at most 1.2 times as long).
# Usage: bench/member_window.sh [BUILD_DIR]   (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_bitmap_pak" "$work/bitmaps.pak" "${COUNT:-2000}"
QT_QPA_PLATFORM=offscreen "$build/bench/member_window_timing" "$build/bin/zenconv" "$work/bitmaps.pak"
