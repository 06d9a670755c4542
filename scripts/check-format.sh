#!/bin/sh
# Checks that every C++ source and header is formatted as .clang-format says;
# lists the files that are not. scripts/check-format.sh --fix formats them.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    echo "$files" | xargs clang-format -i
    exit 0
fi
if ! echo "$files" | xargs clang-format --dry-run --Werror 2>/dev/null; then
    echo "These files are not formatted as .clang-format says (scripts/check-format.sh --fix):" >&2
    for file in $files; do
        clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || echo "  $file" >&2
    done
    exit 1
fi
