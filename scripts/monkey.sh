#!/usr/bin/env bash
# The input monkey of app/tests/MonkeyProgramTest.cpp for longer: each seed
# in each GUI style (SDI, TMDI, MDI) for the given seconds, under xvfb-run
# when it is installed (else offscreen), each run a process of its own.
# Prints the failing seeds and the line that replays each.
#   scripts/monkey.sh [build folder, default build/test] [seconds per run, default 120] [seeds...]
# Without seeds, five random ones.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
seconds=${2:-120}
shift 2 2>/dev/null || shift $#
seeds=("$@")
if [ ${#seeds[@]} -eq 0 ]; then
    for _ in 1 2 3 4 5; do seeds+=($(( (RANDOM << 15 | RANDOM) ))); done
fi
program="$build/bin/program_MonkeyProgramTest"
[ -x "$program" ] || { echo "build $program first (target program_MonkeyProgramTest)" >&2; exit 2; }
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export CORVANA_SOURCE_DIR="$PWD" CORVANA_PROGRAM_DIR="$PWD/$build/bin" CORVANA_MONKEY_SECONDS="$seconds"
run=()
if command -v xvfb-run >/dev/null; then
    export QT_QPA_PLATFORM=xcb
    run=(xvfb-run -a -s "-screen 0 1600x1200x24")
else
    export QT_QPA_PLATFORM=offscreen
fi
logs=${MONKEY_LOGS:-/tmp/corvana-monkey}
mkdir -p "$logs"
failed=()
for seed in "${seeds[@]}"; do
    for style in SDI TMDI MDI; do
        # The first CI test of the style, with the seed given.
        test=$(QT_QPA_PLATFORM=offscreen "$program" --gtest_list_tests 2>/dev/null | sed -n "s/^  \(Run\/${style}_seed[0-9]*\).*/\1/p" | head -1)
        log="$logs/$style-$seed.log"
        echo "== seed $seed, $style, $seconds s (log $log)"
        if ! CORVANA_MONKEY_SEED=$seed timeout $((seconds + 300)) "${run[@]}" "$program" \
                --gtest_filter="Ci/MonkeyProgram.$test" >"$log" 2>&1; then
            failed+=("$seed $style")
            grep -E "Failure|ERROR: |runtime error|not answered|did not close" -A3 "$log" | head -20
            grep -m1 "replay:" "$log"
        fi
    done
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "failing seeds:"
    printf '  %s\n' "${failed[@]}"
    exit 1
fi
echo "no failure in ${#seeds[@]} seed(s) x 3 styles"
