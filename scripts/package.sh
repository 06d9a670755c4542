#!/bin/sh
# Builds the release ZIP, build-win/Vantelix-1.05-win64.zip: Vantelix.exe, the
# demonstration Vantelix.bin, the command-line tools, README and LICENSE.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-packages.sh"
"$top/scripts/build.sh" "$top/build-native" "$top/build-win"
cd "$top/build-win"
cpack --config CPackConfig.cmake
echo "Release: $top/build-win/Vantelix-1.05-win64.zip"
