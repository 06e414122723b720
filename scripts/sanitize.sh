#!/usr/bin/env bash
# Builds into build-san/ (or $LUMARAIL_SAN_BUILD_DIR) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the unit set under them, then runs each fuzz target of the
# same build over its kept corpus. Any report fails the run.
# Usage: scripts/sanitize.sh [FUZZ_SECONDS_PER_TARGET]   (default 60; 0 skips the fuzzers)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LUMARAIL_SAN_BUILD_DIR:-$root/build-san}"
fuzz_seconds="${1:-60}"

"$root/scripts/install-deps.sh" --tests
# One build serves both: the fuzz targets need clang's libFuzzer, and the unit tests run
# under the same sanitizers. -O1 with line tables only keeps the build and the runs short
# while reports still name file and line.
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" \
    "-DCMAKE_CXX_FLAGS=$flags -fsanitize=fuzzer-no-link" "-DCMAKE_EXE_LINKER_FLAGS=$flags" \
    -DLUMARAIL_TESTS=ON -DLUMARAIL_FORCE_ASSERTS=ON -DLUMARAIL_FUZZ=ON -DLUMARAIL_TEST_TIMEOUT=1200
cmake --build "$build" --parallel "$(nproc)"

# Qt's own plugins and fontconfig keep caches for the life of the process: leaks are not checked.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$build" && ctest -L unit --output-on-failure --timeout 900 -j "$(nproc)")

if ((fuzz_seconds > 0)); then
    "$root/fuzz/run.sh" "$fuzz_seconds" "$build"
fi
