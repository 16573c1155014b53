#!/usr/bin/env bash
# Sets up a Debian 12 machine for Fern Warden (tools/setup.sh) and builds it
# once, in build/. Run as root (or with sudo available) from anywhere; safe to
# run again.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FERN_BUILD_DIR:-$root/build}"
"$root/tools/setup.sh"

export CCACHE_BASEDIR="$root"
# Once configured, the build reconfigures itself when the project changes.
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"
