#!/usr/bin/env bash
# Builds the test suite with a sanitizer in a build folder of its own and runs
# it: "thread" for ThreadSanitizer (three rounds of the whole suite), "address"
# for AddressSanitizer with UndefinedBehaviorSanitizer and leak detection.
set -euo pipefail

kind="${1:-}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

case "$kind" in
    thread)
        flags="-fsanitize=thread"
        rounds=3
        export TSAN_OPTIONS="halt_on_error=1 abort_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
        ;;
    address)
        flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
        rounds=1
        export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1 detect_stack_use_after_return=1 ${ASAN_OPTIONS:-}"
        export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"
        ;;
    *)
        echo "usage: $0 thread|address" >&2
        exit 2
        ;;
esac

build="${FERN_SANITIZE_BUILD_DIR:-$root/build-$kind}"
"$root/tools/setup.sh"
export CCACHE_BASEDIR="$root"

[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags" \
    -DFERN_BUILD_BENCHMARKS=OFF
cmake --build "$build"

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 --repeat "until-fail:$rounds"
