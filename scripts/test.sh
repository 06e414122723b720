#!/usr/bin/env bash
# Sets up, checks formatting, builds with warnings as errors and runs the whole test suite,
# then builds again with the sanitizers, runs the unit tests under them and runs each fuzz
# target for a short time (LUMARAIL_FUZZ_SECONDS per target, default 60).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LUMARAIL_BUILD_DIR:-$root/build-tests}"

"$root/scripts/install-deps.sh" --tests
"$root/scripts/check-format.sh"
LUMARAIL_BUILD_DIR="$build" "$root/scripts/build.sh" \
    -DLUMARAIL_WERROR=ON -DLUMARAIL_FORCE_ASSERTS=ON -DLUMARAIL_TESTS=ON
(cd "$build" && ctest --output-on-failure --timeout 600 -j "$(nproc)")
"$root/scripts/sanitize.sh" "${LUMARAIL_FUZZ_SECONDS:-60}"
