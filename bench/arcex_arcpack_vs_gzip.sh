#!/usr/bin/env bash
# Times the implode codec against gzip on 22 MB of mixed text and machine code:
#   arcex extracting the imploded member, against gzip -dc inflating the same
#     content (target: at most 0.65 times gzip's time; stretch 0.4), with
#     arcex's peak memory (target: under 16 MiB);
#   arcpack imploding it at dictionary 4096, against gzip -6 (target: no slower).
# The best wall-clock time of several runs counts. Reports; never fails.
#
# arcex_arcpack_vs_gzip.sh [BUILD_DIR]   (default: build)

set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/write_mixed_corpus" "$work/mixed.bin"
gzip -6 -c "$work/mixed.bin" > "$work/mixed.gz"
"$build/bin/arcpack" "$work/mixed.pak" "$work/mixed.bin"
mkdir "$work/out"

best() {  # best of $runs runs of "$@", in milliseconds
  local b= t0 t1 t
  for _ in $(seq "$runs"); do
    t0=$(date +%s%N); "$@" > /dev/null; t1=$(date +%s%N)
    t=$(( (t1 - t0) / 1000000 ))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

extract() { (cd "$work/out" && "$build/bin/arcex" -e ../mixed.pak) || true; }
inflate() { gzip -dc "$work/mixed.gz" > "$work/out/gz.bin"; }
implode() { "$build/bin/arcpack" "$work/again.pak" "$work/mixed.bin"; }
deflate() { gzip -6 -c "$work/mixed.bin" > "$work/again.gz"; }

extract > /dev/null
cmp -s "$work/out/mixed.bin" "$work/mixed.bin" || echo "WARNING: arcex did not give the corpus back"
arcex_ms=$(best extract)
gunzip_ms=$(best inflate)
arcpack_ms=$(best implode)
gzip_ms=$(best deflate)
peak_kib=$(cd "$work/out" && { /usr/bin/time -f %M "$build/bin/arcex" -e ../mixed.pak 2>&1 >/dev/null || true; } | tail -n 1)

echo "corpus $(wc -c < "$work/mixed.bin") bytes; archive (imploded) $(wc -c < "$work/mixed.pak") bytes, gzip -6 $(wc -c < "$work/mixed.gz") bytes"
echo "arcex -e:   ${arcex_ms} ms, peak ${peak_kib} KiB   gzip -dc: ${gunzip_ms} ms   ratio $(ratio "$arcex_ms" "$gunzip_ms") (target <= 0.65, stretch 0.40)"
echo "arcpack:    ${arcpack_ms} ms   gzip -6: ${gzip_ms} ms   ratio $(ratio "$arcpack_ms" "$gzip_ms") (target <= 1.00)"
