#!/bin/sh
# Installs the Debian packages the build and tests need, when any is missing.
# Usage: install-packages.sh [--native] [extra packages...]
# --native: only what the native build and its tests need (clang-format for
# the formatting check of the quick loop, python3 for the docs' tests).
set -eu
packages="cmake ninja-build g++ googletest nlohmann-json3-dev libxy-dev libxrl-dev clang-format python3"
if [ "${1:-}" = "--native" ]; then
    shift
else
    packages="$packages g++-mingw-w64-x86-64-posix wine wine64 fonts-wine xvfb xauth clang libclang-rt-dev"
fi
packages="$packages $*"
missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $package"
    fi
done
if [ -z "$missing" ]; then
    exit 0
fi
echo "Installing:$missing"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
