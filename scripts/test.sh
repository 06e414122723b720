#!/usr/bin/env bash
# Sets up, checks formatting, builds with warnings as errors and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LUMARAIL_BUILD_DIR:-$root/build-tests}"

"$root/scripts/install-deps.sh" --tests
"$root/scripts/check-format.sh"
LUMARAIL_BUILD_DIR="$build" "$root/scripts/build.sh" \
    -DLUMARAIL_WERROR=ON -DLUMARAIL_FORCE_ASSERTS=ON -DLUMARAIL_TESTS=ON
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)"
