#!/usr/bin/env bash
# The damaged-file program test's full sweep: each small file cut at every
# byte, large ones at sixty points, twenty flipped bytes each; CI runs the
# same tests with a few sampled cuts.  Every test of
# app/tests/DamagedFilesProgramTest.cpp runs as a process of its own, without
# CTest's time limit (the sweep takes tens of minutes on the sanitizer build).
#   scripts/damaged-files-sweep.sh [build folder, default build/test] [test name filter]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
filter=${2:-*}
program="$build/bin/program_DamagedFilesProgramTest"
[ -x "$program" ] || { echo "build $program first" >&2; exit 2; }
export CORVANA_DAMAGE_SWEEP=full QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export CORVANA_SOURCE_DIR="$PWD" CORVANA_PROGRAM_DIR="$PWD/$build/bin"
status=0
for test in $("$program" --gtest_list_tests --gtest_filter="DamagedFilesProgram.$filter" | sed -n 's/^  //p'); do
    echo "== $test"
    "$program" --gtest_filter="DamagedFilesProgram.$test" || status=1
done
exit $status
