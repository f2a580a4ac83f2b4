#!/bin/sh
# Installs what is needed, builds Strandel with its tests and runs every test: unit tests,
# widget tests on Qt's offscreen platform, and end-to-end tests in a headless X session. Then
# builds the unit and widget tests again with AddressSanitizer, LeakSanitizer and UBSan and runs
# them, and checks the C++ files against .clang-format. Arguments go to the first ctest run
# (for example -R unit).
#
# Every stage runs even when one before it failed; the exit code is non-zero when any failed.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test

started=$(date +%s)
stage_start=$started
failed=""
stage() {
    now=$(date +%s)
    echo "== $1: $(( now - stage_start )) s"
    stage_start=$now
}

# Optimised as a release is, without debug information, so that it builds sooner; a failure
# here is looked into in a development tree anyway.
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
    -DSTRANDEL_WERROR=ON >/dev/null
cmake --build build-tests -j2
stage "build"

# The sanitizer tree (only the unit and widget tests: the end-to-end tests run the program
# itself, which the sanitizers would slow past their deadlines) builds at the lowest priority
# while the tests run: the end-to-end tests spend most of their time waiting for the program,
# and the scheduler gives them the CPU whenever they want it. Unoptimised: on two cores it
# builds in about 60 % of the time of an optimised tree, and the tests still run in under a
# minute. Line tables only (-g1): the sanitizers' reports still name functions and lines.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DSTRANDEL_WERROR=ON \
    -DSTRANDEL_SANITIZE=ON -DSTRANDEL_BUILD_BENCH=OFF >/dev/null
nice -n 19 cmake --build build-asan -j2 --target unit_tests widget_tests >build-asan/build.log 2>&1 &
asan_build=$!

# The fuzz targets (tests/fuzz) build in a clang tree of their own that compiles only the store
# and the stored nails, also at the lowest priority, one file at a time.
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRANDEL_WERROR=ON -DSTRANDEL_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
nice -n 19 cmake --build build-fuzz -j1 >build-fuzz/build.log 2>&1 &
fuzz_build=$!

(cd build-tests && ctest --output-on-failure -j2 "$@") || failed="$failed tests"
stage "tests"

if ! wait "$asan_build"; then
    cat build-asan/build.log
    failed="$failed sanitizer-build"
fi
stage "sanitizer build (what was left of it)"
(cd build-asan && ctest --output-on-failure -j2 -R 'unit|widget') || failed="$failed sanitizer-tests"
stage "sanitizer tests"

# A smoke run of each fuzz target: 15 s each, two at a time, from the seed corpora.
if wait "$fuzz_build"; then
    tests/fuzz/run.sh build-fuzz 15 || failed="$failed fuzz"
else
    cat build-fuzz/build.log
    failed="$failed fuzz-build"
fi
stage "fuzz smoke run"

scripts/check-format.sh || failed="$failed format"
stage "format check"

echo "== all: $(( $(date +%s) - started )) s"
if [ -n "$failed" ]; then
    echo "failed:$failed" >&2
    exit 1
fi
