#!/usr/bin/env bash
# Sets up, builds and runs the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DLUMARAIL_TESTS=OFF
exec "${LUMARAIL_BUILD_DIR:-$root/build}/bin/lumarail" "$@"
