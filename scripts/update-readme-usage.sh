#!/bin/sh
# The tools' --help copies live in docs/options.md, and scripts/update-docs.sh
# rewrites them with every other example of the docs; this name stays for
# habit. Usage: update-readme-usage.sh [NATIVE_BUILD_DIR]
exec "$(dirname "$0")/update-docs.sh" "$@"
