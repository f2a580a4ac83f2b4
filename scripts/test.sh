#!/bin/sh
# Installs what is needed, builds Strandel with its tests and runs every test: unit tests,
# widget tests on Qt's offscreen platform, and end-to-end tests in a headless X session.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRANDEL_WERROR=ON >/dev/null
cmake --build build-tests -j2
cd build-tests
ctest --output-on-failure -j2 "$@"
