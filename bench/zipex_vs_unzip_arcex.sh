#!/usr/bin/env bash
# Times zipex:
#   extracting a ZIP of deflated members, against unzip -o -q on the same
#     file (target: at most 1.2 times unzip's time);
#   extracting a ZIP of imploded members (the explorer's wrappers joined in
#     one archive), against arcex -e on a PAK of the same streams (target: at
#     most arcex's time).
# The best wall-clock time of several runs counts. zipex checks and writes a
# large member on a second thread while it decodes, so it needs a free core
# to show its time; on a busy machine the ratio varies. The imploded pair is
# also counted in instructions (one run each under callgrind, when valgrind
# is installed): the work done on all threads, which includes zipex's CRC-32
# check that arcex does not make. Reports; never fails.
#
# zipex_vs_unzip_arcex.sh [BUILD_DIR]   (default: build)

set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${RUNS:-5}
command -v unzip > /dev/null && command -v zip > /dev/null || { echo "zip/unzip missing: scripts/install-deps --bench"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 40 files of the mixed corpus's bytes, cut into pieces of different sizes.
"$build/bench/write_mixed_corpus" "$work/mixed.bin"
mkdir "$work/src"
size=$(wc -c < "$work/mixed.bin")
for i in $(seq 0 39); do
  tail -c +$(( (i * 7919 * 131) % (size / 2) + 1 )) "$work/mixed.bin" | head -c $(( size / 40 + i * 1000 )) > "$work/src/m$i.bin" || true
done
(cd "$work/src" && zip -q -6 "$work/deflated.zip" m*.bin)
(cd "$work/src" && "$build/bin/arcpack" "$work/imploded.pak" m*.bin > /dev/null)
# The same streams as a ZIP of method-10 members, from the explorer's wrappers.
"$build/bench/make_imploded_zip" "$work/imploded.pak" "$work/imploded.zip"
mkdir "$work/out"

best() {  # best of $runs runs of "$@", in milliseconds
  local b= t0 t1 t
  for _ in $(seq "$runs"); do
    rm -f "$work/out/"*
    t0=$(date +%s%N); "$@" > /dev/null; t1=$(date +%s%N)
    t=$(( (t1 - t0) / 1000000 ))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

zipex_deflated() { (cd "$work/out" && "$build/bin/zipex" -Extract ../deflated.zip); }
unzip_deflated() { (cd "$work/out" && unzip -o -q ../deflated.zip); }
zipex_imploded() { (cd "$work/out" && "$build/bin/zipex" -Extract ../imploded.zip); }
arcex_imploded() { (cd "$work/out" && "$build/bin/arcex" -e ../imploded.pak) || true; }

zipex_imploded > /dev/null
cmp -s "$work/out/m7.bin" "$work/src/m7.bin" || echo "WARNING: zipex did not give the imploded members back"
zd=$(best zipex_deflated); ud=$(best unzip_deflated)
zi=$(best zipex_imploded); ai=$(best arcex_imploded)
echo "deflated ZIP $(wc -c < "$work/deflated.zip") bytes: zipex ${zd} ms, unzip -o -q ${ud} ms, ratio $(ratio "$zd" "$ud") (target <= 1.20)"
echo "imploded ZIP $(wc -c < "$work/imploded.zip") bytes: zipex ${zi} ms, arcex -e ${ai} ms, ratio $(ratio "$zi" "$ai") (target <= 1.00)"

# Instructions do not depend on the machine's load.
if command -v valgrind > /dev/null; then
  instructions() {  # instructions of one run of "$@" in the output folder
    rm -f "$work/out/"*
    (cd "$work/out" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null || true) |
      awk '/refs:/ { gsub(",", "", $NF); print $NF }'
  }
  zn=$(instructions "$build/bin/zipex" -Extract ../imploded.zip)
  an=$(instructions "$build/bin/arcex" -e ../imploded.pak)
  echo "imploded ZIP instructions (work on all threads, not time): zipex ${zn}, arcex -e ${an}, ratio $(ratio "$zn" "$an")"
fi
