#!/bin/sh
# Typing in the member list's filter over an archive of 100,000 members:
# each keystroke within 50 ms (longest wait for events), and the members'
# classes found for the class choice without holding the window.
# Usage: bench/member_filter.sh [BUILD_DIR]   (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
QT_QPA_PLATFORM=offscreen "$build/bench/member_filter_timing" "${COUNT:-100000}"
