#!/bin/sh
# Builds the release ZIP, build-win/Vantelix-<version>-win64.zip: Vantelix.exe,
# VantelixSpectra.exe, the demonstration Vantelix.bin, the command-line tools,
# the UTF-8 sample table data/natural_forms.csv, README, the pages of docs/
# and LICENSE.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-packages.sh"
"$top/scripts/build.sh" "$top/build-native" "$top/build-win"
cd "$top/build-win"
cpack --config CPackConfig.cmake
# The version comes from project(VERSION), through the build folder.
. "$top/build-win/vantelix-version.sh"
echo "Release: $top/build-win/$VANTELIX_PACKAGE_NAME.zip"
