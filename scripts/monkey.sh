#!/usr/bin/env bash
# Longer runs of the seeded input monkey (app/tests/MonkeyProgramTest.cpp)
# than CI's fixed seeds: each seed in each GUI style for a set time.  Every
# run prints its seed; a failed run prints the command that replays it.
#
#   scripts/monkey.sh [seconds per run] [first seed] [number of seeds] [build folder]
#       defaults: 60 s, a seed from the clock, 5 seeds, build/test
#   STYLES="MDI" scripts/monkey.sh 300 1234 1      replay seed 1234 in MDI for 5 minutes
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
seconds="${1:-60}"
first="${2:-$(( $(date +%s) % 100000 ))}"
count="${3:-5}"
build="${4:-build/test}"
styles="${STYLES:-SDI TMDI MDI}"
program="$build/bin/program_MonkeyProgramTest"
if [ ! -x "$program" ]; then
    echo "monkey.sh: $program is missing; build it: cmake --build $build --target program_MonkeyProgramTest" >&2
    exit 2
fi

# The environment CTest gives the tests.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export CORVANA_SOURCE_DIR="$root"
export CORVANA_PROGRAM_DIR="$root/$build/bin"

logs="$(mktemp -d /tmp/corvana-monkey.XXXXXX)"
passed=0
failed=0
for ((i = 0; i < count; ++i)); do
    seed=$((first + i))
    for style in $styles; do
        log="$logs/seed$seed-$style.log"
        echo "monkey: seed $seed, $style, $seconds s"
        # The CI test of the style, with this seed and time in its place.
        if CORVANA_MONKEY_SEED="$seed" CORVANA_MONKEY_SECONDS="$seconds" \
            timeout $((seconds + 300)) "$program" --gtest_filter="Ci/MonkeyProgram.Run/${style}_seed1" >"$log" 2>&1; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            echo "monkey: FAILED seed $seed in $style (log $log); replay:"
            echo "    STYLES=$style scripts/monkey.sh $seconds $seed 1 $build"
            grep -E "Failure|ERROR|runtime error|SUMMARY|monkey:" "$log" | head -20
        fi
    done
done
echo "monkey: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
