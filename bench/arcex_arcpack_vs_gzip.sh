#!/usr/bin/env bash
# Times the implode codec against gzip on 22 MB of mixed text and machine code:
#   arcex extracting the imploded member, against gzip -dc inflating the same
#     content (target: at most 0.37 times gzip's time), with arcex's peak
#     memory (target: under 4 MiB);
#   arcpack imploding it at dictionary 4096, against gzip -6 (target: at most
#     0.35 times gzip's time);
#   arcpack -9 (the smallest level), against gzip -6 (target: at most 4 times
#     gzip's time, an archive at least 1 % smaller than the default's);
#   arcex -e of the corpus as 2,000 members, and arcpack of the 2,000 files,
#     with a worker per core against the same run held to one core (taskset:
#     a program given one core runs one thread; target: at most 0.6 of its
#     time on 2 cores); and arcex -e of the corpus as 22 members of 1 MB.
# The best of several runs counts, both of the wall-clock time and of the
# processor time (user + system): on a busy machine the wall clock mostly
# measures waiting, and the processor time is the steadier ratio. Reports;
# never fails.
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

# Before each timed run, the outputs of the last one go and the disk catches
# up: every run writes new files (replacing a file makes the file system
# flush the new one first), and none waits for another's write-back.
fresh() {
  rm -rf "$work/out" "$work/many_out" "$work"/again.* "$work/smallest.pak" "$work/many_again.pak"
  mkdir "$work/out" "$work/many_out"
  sync
}

best() {  # best of $runs runs of "$@": "WALL_MS CPU_MS"
  local b= c= wall cpu TIMEFORMAT='%3R %3U %3S'
  for _ in $(seq "$runs"); do
    fresh
    read -r wall cpu < <({ time "$@" > /dev/null 2>&1; } 2>&1 | awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }')
    if [ -z "$b" ] || [ "$wall" -lt "$b" ]; then b=$wall; fi
    if [ -z "$c" ] || [ "$cpu" -lt "$c" ]; then c=$cpu; fi
  done
  echo "$b $c"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

extract() { (cd "$work/out" && "$build/bin/arcex" -e ../mixed.pak) || true; }
inflate() { gzip -dc "$work/mixed.gz" > "$work/out/gz.bin"; }
implode() { "$build/bin/arcpack" "$work/again.pak" "$work/mixed.bin"; }
deflate() { gzip -6 -c "$work/mixed.bin" > "$work/again.gz"; }
smallest() { "$build/bin/arcpack" -9 "$work/smallest.pak" "$work/mixed.bin"; }

mkdir "$work/many"
split -b 11000 -a 4 -d "$work/mixed.bin" "$work/many/m"
(cd "$work/many" && "$build/bin/arcpack" ../many.pak m*)
many() { (cd "$work/many_out" && "$build/bin/arcex" -e ../many.pak) || true; }
many_one_core() { (cd "$work/many_out" && taskset -c 0 "$build/bin/arcex" -e ../many.pak) || true; }
mkdir "$work/big"
split -b 1000000 -a 2 -d "$work/mixed.bin" "$work/big/b"
(cd "$work/big" && "$build/bin/arcpack" ../big.pak b*)
big() { (cd "$work/many_out" && "$build/bin/arcex" -e ../big.pak) || true; }
big_one_core() { (cd "$work/many_out" && taskset -c 0 "$build/bin/arcex" -e ../big.pak) || true; }
pack_many() { (cd "$work/many" && "$build/bin/arcpack" ../many_again.pak m*); }
pack_many_one_core() { (cd "$work/many" && taskset -c 0 "$build/bin/arcpack" ../many_again.pak m*); }

fresh
extract > /dev/null
cmp -s "$work/out/mixed.bin" "$work/mixed.bin" || echo "WARNING: arcex did not give the corpus back"
read -r arcex_ms arcex_cpu < <(best extract)
read -r gunzip_ms gunzip_cpu < <(best inflate)
read -r arcpack_ms arcpack_cpu < <(best implode)
read -r gzip_ms gzip_cpu < <(best deflate)
read -r many_ms many_cpu < <(best many)
read -r many_one_ms many_one_cpu < <(best many_one_core)
read -r big_ms big_cpu < <(best big)
read -r big_one_ms big_one_cpu < <(best big_one_core)
read -r pack_many_ms pack_many_cpu < <(best pack_many)
read -r pack_many_one_ms pack_many_one_cpu < <(best pack_many_one_core)
read -r smallest_ms smallest_cpu < <(runs=$(( (runs + 1) / 2 )) best smallest)
(cd "$work/out" && "$build/bin/arcex" -e ../smallest.pak > /dev/null) || true
cmp -s "$work/out/mixed.bin" "$work/mixed.bin" || echo "WARNING: arcex did not give the corpus back from arcpack -9"
peak_kib=$(cd "$work/out" && { /usr/bin/time -f %M "$build/bin/arcex" -e ../mixed.pak 2>&1 >/dev/null || true; } | tail -n 1)

echo "corpus $(wc -c < "$work/mixed.bin") bytes; archive (imploded) $(wc -c < "$work/mixed.pak") bytes, gzip -6 $(wc -c < "$work/mixed.gz") bytes"
echo "arcex -e:   ${arcex_ms} ms (cpu ${arcex_cpu}), peak ${peak_kib} KiB   gzip -dc: ${gunzip_ms} ms (cpu ${gunzip_cpu})   ratio $(ratio "$arcex_ms" "$gunzip_ms"), cpu $(ratio "$arcex_cpu" "$gunzip_cpu") (target <= 0.37; peak < 4096 KiB)"
echo "arcpack:    ${arcpack_ms} ms (cpu ${arcpack_cpu})   gzip -6: ${gzip_ms} ms (cpu ${gzip_cpu})   ratio $(ratio "$arcpack_ms" "$gzip_ms"), cpu $(ratio "$arcpack_cpu" "$gzip_cpu") (target <= 0.35)"
echo "arcpack -9: ${smallest_ms} ms (cpu ${smallest_cpu}), $(wc -c < "$work/smallest.pak") bytes ($(ratio "$(wc -c < "$work/smallest.pak")" "$(wc -c < "$work/mixed.pak")") of the default's)   ratio $(ratio "$smallest_ms" "$gzip_ms"), cpu $(ratio "$smallest_cpu" "$gzip_cpu") (target <= 4; <= 0.99 of the size)"
echo "arcex -e of $(ls "$work/many" | wc -l) members: ${many_ms} ms on $(nproc) cores, ${many_one_ms} ms on one   ratio $(ratio "$many_ms" "$many_one_ms") (target <= 0.60 on 2 cores)"
echo "arcex -e of $(ls "$work/big" | wc -l) members: ${big_ms} ms on $(nproc) cores, ${big_one_ms} ms on one   ratio $(ratio "$big_ms" "$big_one_ms")"
echo "arcpack of $(ls "$work/many" | wc -l) files: ${pack_many_ms} ms on $(nproc) cores, ${pack_many_one_ms} ms on one   ratio $(ratio "$pack_many_ms" "$pack_many_one_ms") (target <= 0.60 on 2 cores)"
