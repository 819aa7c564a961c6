#!/usr/bin/env bash
# Plays one minute of 44,100 Hz 16-bit stereo with the explorer's wave player
# through the sound server (a null sink when none runs) and prints the CPU
# share of one core (target at most 2 %) and the time from Play to the first
# buffer at the device (target at most 50 ms). Reports; never fails.
#
# wav_playback.sh [BUILD_DIR]   (default: build; SECONDS_TO_PLAY=60 by default)

set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
program="$build/bench/wav_playback_timing"
[ -x "$program" ] || { echo "wav_playback_timing not built"; exit 0; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/scripts/with-null-sink" "$program" "$work" "${SECONDS_TO_PLAY:-60}" || echo "(no result)"
exit 0
