#!/usr/bin/env bash
# Sets up and builds (tools/bootstrap.sh), then runs the whole test suite. Every
# test process starts a virtual X display of its own (Xvfb), so tests that open
# windows never share a display with another test running alongside.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FERN_BUILD_DIR:-$root/build}"
"$root/tools/bootstrap.sh"

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
