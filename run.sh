#!/usr/bin/env bash
# Installs what is missing, builds the Release flavour and starts Corvana on its
# built-in default: the simulated receiver and the demo data folder.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
# The Corvana main window is not part of the build yet: say what was built
# and start nothing that does not exist.
echo "Built into build/release/bin: $(cd build/release/bin && ls -p | grep -v / | grep -v -E '_tests$|\.a$' | tr '\n' ' ')"
echo "The Corvana main window is not built yet; try the remote-control stack with tools/qvibtest/run-demo.sh"
