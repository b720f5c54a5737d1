#!/usr/bin/env bash
# Builds the Release flavour with the benchmarks and runs every program under
# build/bench/bench; each prints its figure, its baseline and the ratio.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANA_BENCH=ON >/dev/null
cmake --build build/bench -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
for b in build/bench/bench/*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b"
done
