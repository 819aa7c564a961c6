#!/usr/bin/env bash
# Times editing archives in place:
#   arcpack -u replacing one 1 MiB member of a 1 GiB archive (1,024 stored
#     members of 1 MiB), against cp of that archive (target: at most 1.3
#     times cp's time), with arcpack's peak memory (target: a few MiB, one
#     replaced member at a time, whatever the archive's size). The new
#     archive reaches the disk before it takes the old one's name, so cp is
#     also timed with its copy synced (cp, then sync of that file): where the
#     file system cannot share blocks (ext4), writing 1 GiB to the disk is
#     most of both times, and cp alone leaves that to the kernel for later.
#     cp writes over an earlier copy, as the editor's new archive replaces
#     the old one: both free a whole archive's pages and blocks;
#   the same for a member imploded with a 2 KiB dictionary (it stays so);
#   zenconv import --into of 100 edited pictures into the archive of 2,000
#     bitmaps, against zenconv import of those pictures plus one arcpack -u
#     (target: at most 1.3 times).
# The best of several runs counts. Reports; never fails.
#
# arcpack_edit_vs_cp.sh [BUILD_DIR]   (default: build)

set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The 1 GiB archive, member 500 replaced by new bytes.
mkdir "$work/members"
for i in $(seq -w 0 1023); do head -c 1048576 /dev/urandom > "$work/members/m$i.bin"; done
(cd "$work/members" && "$build/bin/arcpack" -s ../big.pak m*.bin)
rm -rf "$work/members"
head -c 1048576 /dev/urandom > "$work/new.bin"
# And one whose members implode: text, 2 KiB dictionary.
mkdir "$work/text"
# (yes ends on the closed pipe: its status is not the pipeline's failure.)
for i in $(seq -w 0 63); do { yes "line $i of the level script, with its numbers 0123456789" || true; } | head -c 1048576 > "$work/text/t$i.txt"; done
(cd "$work/text" && "$build/bin/arcpack" -d 2048 ../text.pak t*.txt)
{ yes "an edited line of the level script" || true; } | head -c 1048576 > "$work/t32.txt"
rm -rf "$work/text"

best() {  # best of $runs runs of "$@" after `prepare`: wall ms
  local b= wall TIMEFORMAT='%3R'
  for _ in $(seq "$runs"); do
    prepare
    sync
    wall=$({ time "$@" > /dev/null 2>&1; } 2>&1 | awk '{ printf "%d\n", $1 * 1000 }')
    if [ -z "$b" ] || [ "$wall" -lt "$b" ]; then b=$wall; fi
  done
  echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

prepare() { cp "$work/big.pak" "$work/edit.pak"; cp "$work/text.pak" "$work/tedit.pak"; cp "$work/big.pak" "$work/copy.pak"; }
copy() { cp "$work/big.pak" "$work/copy.pak"; }
copy_synced() { cp "$work/big.pak" "$work/copy.pak" && sync "$work/copy.pak"; }
replace() { "$build/bin/arcpack" -u "$work/edit.pak" "m0500.bin=$work/new.bin"; }
replace_text() { "$build/bin/arcpack" -u "$work/tedit.pak" "t32.txt=$work/t32.txt"; }
cp_ms=$(best copy)
cp_sync_ms=$(best copy_synced)
replace_ms=$(best replace)
prepare
peak_kib=$({ /usr/bin/time -f %M "$build/bin/arcpack" -u "$work/edit.pak" "m0500.bin=$work/new.bin" 2>&1 >/dev/null || true; } | tail -n 1)
text_cp_ms=$(cp "$work/text.pak" "$work/tcopy.pak"; sync; TIMEFORMAT='%3R'; { time cp "$work/text.pak" "$work/tcopy.pak"; } 2>&1 | awk '{ printf "%d\n", $1 * 1000 }')
text_ms=$(best replace_text)

# 2,000 bitmaps exported; 100 of them edited.
"$build/bench/make_bitmap_pak" "$work/bitmaps.pak" 2000
"$build/bin/zenconv" export -q -o "$work/work" "$work/bitmaps.pak" > /dev/null
edited=()
for k in $(seq 0 20 1999); do edited+=("$work/work/bitmaps/pic$k.btm.png"); done
"$build/bench/flip_png_pixel" "${edited[@]}"
prepare() { cp "$work/bitmaps.pak" "$work/into.pak"; rm -rf "$work/new"; }
into() { "$build/bin/zenconv" import --into "$work/into.pak" "${edited[@]}"; }
two_steps() { "$build/bin/zenconv" import -o "$work/new" "${edited[@]}" && "$build/bin/arcpack" -u "$work/into.pak" "$work"/new/*.btm; }
into_ms=$(best into)
two_ms=$(best two_steps)

echo "archive $(wc -c < "$work/big.pak") bytes, 1024 members"
echo "arcpack -u (1 MiB stored member): ${replace_ms} ms   cp: ${cp_ms} ms   ratio $(ratio "$replace_ms" "$cp_ms") (target <= 1.3)   cp + sync: ${cp_sync_ms} ms   ratio $(ratio "$replace_ms" "$cp_sync_ms"); peak ${peak_kib} KiB"
echo "arcpack -u (1 MiB imploded member of a $(wc -c < "$work/text.pak")-byte archive): ${text_ms} ms   cp: ${text_cp_ms} ms"
echo "zenconv import --into (100 of 2,000 pictures): ${into_ms} ms   import + arcpack -u: ${two_ms} ms   ratio $(ratio "$into_ms" "$two_ms") (target <= 1.3)"
