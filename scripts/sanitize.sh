#!/usr/bin/env bash
# Builds into build-asan/ (or $LUMARAIL_BUILD_DIR) with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the quick unit set under them. Any report fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LUMARAIL_BUILD_DIR:-$root/build-asan}"

"$root/scripts/install-deps.sh"
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
LUMARAIL_BUILD_DIR="$build" "$root/scripts/build.sh" \
    -DCMAKE_BUILD_TYPE=Debug -DLUMARAIL_TESTS=ON -DLUMARAIL_FORCE_ASSERTS=ON \
    "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" "$@"
# Qt's own plugins and fontconfig keep caches for the life of the process: leaks are not checked.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest -L unit --output-on-failure --timeout 900 -j "$(nproc)"
