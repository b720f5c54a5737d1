#!/usr/bin/env bash
# Checks run-demo.sh against a built tree: it starts the simulator, registers
# QvibCom once in the (test's own) store, starts qvibtest, and stops the
# simulator when qvibtest ends.
#   run-demo-test.sh <run-demo.sh> <build folder>
set -uo pipefail
script=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export CORVANA_COM_REGISTRY=$tmp/Classes.reg XDG_CONFIG_HOME=$tmp/config QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
fail() { echo "FAIL: $*"; cat "$tmp/log" 2>/dev/null; exit 1; }

child_pid() {  # parent name -> pid of the parent's child with that command name
    ps -o pid=,comm= --ppid "$1" | awk -v n="$2" '$2 == n { print $1 }'
}

run_once() {  # expect_registration(yes|no)
    : >"$tmp/log"
    "$script" "$build" >"$tmp/log" 2>&1 &
    local demo=$!
    local address=""
    for _ in $(seq 300); do
        address=$(sed -n 's/^qvibsim listens on \([0-9.]*\) .*/\1/p' "$tmp/log")
        [ -n "$address" ] && break
        kill -0 "$demo" 2>/dev/null || fail "run-demo.sh ended early"
        sleep 0.1
    done
    [ -n "$address" ] || fail "no simulator address printed"
    local sim="" program=""
    for _ in $(seq 100); do
        sim=$(child_pid "$demo" qvibsim)
        program=$(child_pid "$demo" qvibtest)
        [ -n "$sim" ] && [ -n "$program" ] && break
        sleep 0.1
    done
    [ -n "$sim" ] || fail "qvibsim is not running"
    [ -n "$program" ] || fail "qvibtest is not running"
    grep -qF "$build/bin/libqvibcom.so" "$CORVANA_COM_REGISTRY" || fail "QvibCom not registered in the store"
    if [ "$1" = yes ]; then
        grep -q '^registered 1 library' "$tmp/log" || fail "no registration on the first run"
    else
        grep -q '^registered' "$tmp/log" && fail "registered again although the store names the library"
    fi
    # The program ends: the simulator must go with it.
    kill "$program"
    wait "$demo"
    kill -0 "$sim" 2>/dev/null && { kill "$sim"; fail "qvibsim still runs after qvibtest ended"; }
    return 0
}

run_once yes
run_once no
echo "run-demo.sh: simulator started, QvibCom registered once, simulator stopped with the program"
