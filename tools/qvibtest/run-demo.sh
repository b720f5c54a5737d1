#!/usr/bin/env bash
# Starts QVIBTest against the instrument simulator:
#   tools/qvibtest/run-demo.sh [build folder]     (default: build/release)
# Builds what is missing (installing the Debian packages first), starts
# qvibsim on a free 127.0.0.N, registers QvibCom in the user's registration
# store when it does not name this build's library yet, starts qvibtest and
# stops the simulator when qvibtest ends.  Extra settings: QVIBSIM_ADDRESS
# picks the simulator's address yourself.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build/release}")
bin=$build/bin

if [ ! -x "$bin/qvibtest" ] || [ ! -x "$bin/qvibsim" ] || [ ! -f "$bin/libqvibcom.so" ] || [ ! -x "$bin/corvana-regsvr" ]; then
    "$root/scripts/install-deps.sh"
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    cmake --build "$build" --target qvibtest qvibsim qvibcom corvana-regsvr
fi

# The simulator, on the given address or the first free 127.0.0.N.
log=$(mktemp)
sim=""
cleanup() {
    if [ -n "$sim" ] && kill -0 "$sim" 2>/dev/null; then
        kill "$sim" 2>/dev/null || true
        wait "$sim" 2>/dev/null || true
    fi
    rm -f "$log"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_sim() {  # address -> 0 when it listens
    "$bin/qvibsim" "$1" >"$log" 2>&1 &
    sim=$!
    for _ in $(seq 50); do
        grep -q 'listening' "$log" && return 0
        kill -0 "$sim" 2>/dev/null || { wait "$sim" 2>/dev/null || true; sim=""; return 1; }
        sleep 0.1
    done
    kill "$sim" 2>/dev/null || true
    sim=""
    return 1
}

address=""
if [ -n "${QVIBSIM_ADDRESS:-}" ]; then
    start_sim "$QVIBSIM_ADDRESS" || { cat "$log" >&2; exit 1; }
    address=$QVIBSIM_ADDRESS
else
    for n in $(seq 20 254); do
        if start_sim "127.0.0.$n"; then address="127.0.0.$n"; break; fi
    done
    [ -n "$address" ] || { echo "run-demo: no free 127.0.0.N for the simulator" >&2; exit 1; }
fi

# QvibCom in the user's registration store (the runtime's default store, or
# $CORVANA_COM_REGISTRY), unless it already names this library.
store=${CORVANA_COM_REGISTRY:-${ProgramData:-${XDG_CONFIG_HOME:-$HOME/.config}}/Brenmark/Classes.reg}
if ! grep -qF "$bin/libqvibcom.so" "$store" 2>/dev/null; then
    "$bin/corvana-regsvr" "$bin/libqvibcom.so"
fi

echo "qvibsim listens on $address (port 2525): type $address into the Main view and press ibfind."
"$bin/qvibtest" || status=$?
exit "${status:-0}"
