#!/bin/sh
# Gyrolume's snapshot of a model of one million triangles with no window
# system at all (EGL on Mesa's surfaceless platform) against the same
# snapshot under Xvfb (best of 3 each, the X server started beforehand).
# Target: without a display at most 1.2 x the time under Xvfb.
# Usage: bench/gyrolume_snapshot_headless.sh [BUILD_DIR]   (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
command -v xvfb-run > /dev/null || { echo "gyrolume_snapshot_headless: xvfb-run is missing"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/gyrolume_first_frame" --make "$work/torus.x"

cat > "$work/best.sh" << 'SCRIPT'
#!/bin/sh
# best.sh GYROLUME MODEL OUT: the best of 3 snapshots, in milliseconds
b=
for _ in 1 2 3; do
  t0=$(date +%s%N); "$1" --snapshot "$3" "$2" > /dev/null 2>&1; t1=$(date +%s%N)
  t=$(( (t1 - t0) / 1000000 ))
  if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
done
echo "$b"
SCRIPT
chmod +x "$work/best.sh"

xvfb=$(xvfb-run -a -s "-screen 0 1280x1024x24" "$work/best.sh" "$build/bin/Gyrolume" "$work/torus.x" "$work/x.png")
bare=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/best.sh" "$build/bin/Gyrolume" "$work/torus.x" "$work/bare.png")
echo "snapshot of torus.x (one million triangles), 640x480:"
echo "  under Xvfb:        $xvfb ms"
echo "  no window system:  $bare ms (target: at most 1.2 x)"
awk -v a="$bare" -v b="$xvfb" 'BEGIN { printf "  ratio:             %.2f\n", a / b }'
