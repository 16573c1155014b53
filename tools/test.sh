#!/usr/bin/env bash
# Sets up and builds (tools/bootstrap.sh), then runs the whole test suite under
# a virtual display.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FERN_BUILD_DIR:-$root/build}"
"$root/tools/bootstrap.sh"

cd "$build"
xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600
