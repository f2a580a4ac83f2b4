#!/bin/sh
# Installs what is needed, builds Strandel and starts it.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSTRANDEL_BUILD_TESTS=OFF -DSTRANDEL_BUILD_BENCH=OFF >/dev/null
cmake --build build -j2 --target strandel
exec build/src/strandel "$@"
