#!/usr/bin/env bash
# Installs what is missing, builds the Release flavour and starts Corvana on its
# built-in default: the simulated receiver and the demo data folder.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
if [ -x build/release/bin/corvana ]; then
    exec ./scripts/start-demo.sh build/release "$@"
fi
echo "Built into build/release/bin: $(ls build/release/bin | tr '\n' ' ')(the Corvana main window is not part of this build yet)"
