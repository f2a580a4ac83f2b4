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

differ=0
for file in "$@"; do
    if ! "$format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
        # Tell a formatting difference from a file the formatter could not read.
        "$format" --style=file "$file" >/dev/null || exit 2
        echo "$file"
        differ=$((differ + 1))
    fi
done
if [ "$differ" -gt 0 ]; then
    echo "check-format: $differ file(s) differ from .clang-format (clang-format -i FILE fixes one)" >&2
    exit 1
fi
echo "check-format: $# files match .clang-format"
