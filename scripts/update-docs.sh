#!/bin/sh
# Runs every example of README.md and docs/*.md with the tools as built in the
# native tree, writes what each prints beneath it and redraws the pictures in
# docs/ that the examples draw (scripts/docs_examples.py says what an example
# is and how it runs). The native test Docs.ExamplesAsTheToolsPrintThem fails
# until the docs and the tools agree; run this after a change to what a tool
# prints, and read the difference before you commit it.
# Usage: update-docs.sh [NATIVE_BUILD_DIR]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-native}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTELIX_WERROR=ON >/dev/null
fi
cmake --build "$build" --target vantelix-pack vantelix-dump vantelix-gen vantelix-find demo_data
exec /usr/bin/python3 "$top/scripts/docs_examples.py" --write "$top" "$build/bin"
