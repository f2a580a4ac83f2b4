#!/bin/sh
# Runs the fuzz targets of a -DSTRANDEL_FUZZ=ON tree, two at a time, each for SECONDS.
#   tests/fuzz/run.sh BUILD_DIR SECONDS [TARGET...]     (targets: records pins settings image conf)
# Each target starts from its seed corpus (tests/fuzz/<target>/corpus, never written to) and
# BUILD_DIR/fuzz/corpus/<target>, where the inputs it finds are kept for the next run. A crash,
# a failed property, a leak or an input slower than 10 s stops that target and leaves the input
# in BUILD_DIR/fuzz/findings; its log is in BUILD_DIR/fuzz/logs. A target's words of its format
# are in tests/fuzz/<target>.dict where there is one. Extra libFuzzer options go in
# FUZZ_OPTIONS. Prints one line per target and exits non-zero when any found something.
set -u
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=$2
shift 2
[ $# -gt 0 ] || set -- records pins settings image conf
mkdir -p "$build/fuzz/findings" "$build/fuzz/logs"
# Stacks with function names and lines (llvm-14 installs its symbolizer outside PATH).
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
    export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi

run_one() {
    target=$1
    mkdir -p "$build/fuzz/corpus/$target"
    dict=""
    [ -f "$here/$target.dict" ] && dict="-dict=$here/$target.dict"
    # Qt's offscreen platform and no session bus: nothing here needs a display.
    QT_QPA_PLATFORM=offscreen "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$build/fuzz/findings/$target-" \
        $dict ${FUZZ_OPTIONS:-} "$build/fuzz/corpus/$target" "$here/$target/corpus" \
        >"$build/fuzz/logs/$target.log" 2>&1
}

report() {
    target=$1
    status=$2
    log="$build/fuzz/logs/$target.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        echo "fuzz $target: ${runs:-?} runs in ${seconds} s (${speed:-?}/s), nothing found"
    else
        echo "fuzz $target: FOUND something (exit $status) after ${runs:-?} runs; log $log"
        grep -E "ERROR|property failed|runtime error|SUMMARY|Test unit written" "$log" | head -n 8
    fi
}

failed=0
while [ $# -gt 0 ]; do
    first=$1
    shift
    run_one "$first" &
    first_pid=$!
    second=""
    if [ $# -gt 0 ]; then
        second=$1
        shift
        run_one "$second" &
        second_pid=$!
    fi
    wait "$first_pid"
    status=$?
    report "$first" "$status"
    [ "$status" -eq 0 ] || failed=1
    if [ -n "$second" ]; then
        wait "$second_pid"
        status=$?
        report "$second" "$status"
        [ "$status" -eq 0 ] || failed=1
    fi
done
exit "$failed"
