#!/bin/sh
# Lists the C++ files whose layout differs from .clang-format and fails when there is any.
#   scripts/check-format.sh            every tracked .cpp and .h file
#   scripts/check-format.sh FILE...    only these
# CLANG_FORMAT names the formatter (default: clang-format, version 14 or later).
# To fix a file: clang-format -i FILE
set -eu
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "check-format: $format is not installed" >&2; exit 2; }

if [ $# -eq 0 ]; then
    set -- $(git ls-files '*.cpp' '*.h')
fi

# One formatter run for all files: it names each line that differs, and fails for a file it
# could not read without naming a line.
if out=$("$format" --style=file --dry-run --Werror "$@" 2>&1); then
    echo "check-format: $# files match .clang-format"
    exit 0
fi
differ=$(printf '%s\n' "$out" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -z "$differ" ]; then
    printf '%s\n' "$out" >&2
    exit 2
fi
printf '%s\n' "$differ"
echo "check-format: $(printf '%s\n' "$differ" | wc -l) file(s) differ from .clang-format (clang-format -i FILE fixes one)" >&2
exit 1
