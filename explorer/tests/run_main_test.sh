#!/usr/bin/env bash
# `make run` on a machine without a display: it says so, lists the demo's
# archives, writes a picture of the window into the build folder, prints its
# path and ends. And the explorer itself, started without a display, says so
# instead of waiting.
#   run_main_test.sh SOURCE_DIR BIN_DIR
set -euo pipefail
source_dir=$1
bin=$2
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
ln -s "$bin" "$build/bin"

fail() { echo "FAIL: $*"; echo "--- output"; cat "$build/out"; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 120 "$source_dir/scripts/run-main" "$build" > "$build/out" 2>&1 ||
  fail "run-main ended with $?"
grep -q "no display" "$build/out" || fail "no word about the missing display"
grep -q "== $build/demo/zn/world.pak" "$build/out" || fail "the demo archives are not listed"
grep -q "valley.btm" "$build/out" || fail "the archive's members are not listed"
grep -q "$build/zentharripper-window.png\$" "$build/out" || fail "the picture's path is not printed"
[ "$(head -c 8 "$build/zentharripper-window.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the picture is no PNG"

set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 "$bin/ZentharRipper" "$build/demo" > "$build/out" 2>&1
status=$?
set -e
[ "$status" = 1 ] || fail "ZentharRipper without a display ended with $status, not 1"
grep -q "no display" "$build/out" || fail "ZentharRipper does not say there is no display"
echo "ok"
