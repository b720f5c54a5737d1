#!/usr/bin/env bash
# Builds the Release flavour with the benchmarks and runs every program under
# build/bench/bench; each prints its figure, its baseline and the ratio.
#   ./bench.sh                 all benchmarks
#   ./bench.sh NAME...         only these (for example bench_richtext)
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANA_BENCH=ON >/dev/null
export QT_QPA_PLATFORM=offscreen
if [ $# -gt 0 ]; then
    cmake --build build/bench -j "$(nproc)" --target "$@"
    for name in "$@"; do
        echo "== $name"
        "build/bench/bench/$name"
    done
    exit 0
fi
cmake --build build/bench -j "$(nproc)"
for b in build/bench/bench/*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
done
