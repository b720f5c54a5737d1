#!/usr/bin/env bash
# Installs what is missing, builds the test flavour (Debug with AddressSanitizer
# and UndefinedBehaviorSanitizer) and the libFuzzer targets (clang), runs
# every test headless, and checks that the Release flavour builds without a
# warning.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANA_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANA_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzzers

status=0
ctest --test-dir build/test -j "$jobs" --output-on-failure || status=$?
if ctest --test-dir build/fuzz -N -L fuzz | grep -q 'Total Tests: [1-9]'; then
    ctest --test-dir build/fuzz -j "$jobs" -L fuzz --output-on-failure || status=$?
fi
# The Release flavour must build without a warning in our code: a new
# warning fails the run here rather than piling up.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANA_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs" || status=$?
exit $status
