#!/bin/sh
# Checks that every C++ source and header is formatted as .clang-format says;
# lists the files that are not. scripts/check-format.sh --fix formats them.
# One clang-format run over every file: about 2 s.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if ! command -v clang-format >/dev/null; then
    echo "clang-format is not installed (scripts/install-packages.sh --native installs it)" >&2
    exit 1
fi
if [ "${1:-}" = "--fix" ]; then
    git ls-files '*.cpp' '*.h' | xargs clang-format -i
    exit 0
fi
# Each misformatted place is reported as FILE:LINE:COLUMN: error: ...
report=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror 2>&1) && exit 0
echo "These files are not formatted as .clang-format says (scripts/check-format.sh --fix):" >&2
echo "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/  \1/p' | uniq >&2
exit 1
