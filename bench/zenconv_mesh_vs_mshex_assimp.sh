#!/bin/sh
# Times zenconv's round trip of the benchmark mesh (32768 vertices, one
# million triangles) through glTF, export plus import, against mshex's export
# plus Assimp reading the glTF file back (`assimp info`, from assimp-utils:
# scripts/install-deps --bench).
# Usage: bench/zenconv_mesh_vs_mshex_assimp.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_bench_mesh" "$work/bench.msh"
"$build/bin/zenconv" export -q -o "$work/out" "$work/bench.msh" > /dev/null  # warms the cache

now() { date +%s%N; }
best() {  # best of 5 runs of "$@", in milliseconds
  b=
  for _ in 1 2 3 4 5; do
    t0=$(now); "$@"; t1=$(now)
    t=$(( (t1 - t0) / 1000000 ))
    if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
  done
  echo "$b"
}
run_zenconv() {
  "$build/bin/zenconv" export -q -o "$work/out" "$work/bench.msh" > /dev/null
  "$build/bin/zenconv" import -o "$work/back" "$work/out/bench.msh.glb" > /dev/null
}
run_reference() {
  "$build/bin/mshex" "$work/bench.msh" > /dev/null
  assimp info "$work/out/bench.msh.glb" > /dev/null
}

zenconv_ms=$(best run_zenconv)
reference_ms=$(best run_reference)
cmp -s "$work/bench.msh" "$work/back/bench.msh" && same=yes || same=no
echo "mesh $(wc -c < "$work/bench.msh") bytes, glTF $(wc -c < "$work/out/bench.msh.glb") bytes, back byte for byte: $same"
echo "mshex + assimp info:        ${reference_ms} ms"
echo "zenconv export + import:    ${zenconv_ms} ms (target: at most 1.5 x the above)"
