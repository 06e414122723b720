#!/usr/bin/env bash
# Fails when a C++ file of ours differs from what clang-format-14 makes of it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp')
if ((${#files[@]} == 0)); then
    exit 0
fi
clang-format-14 --dry-run -Werror "${files[@]}"
echo "Formatting: ${#files[@]} files checked."
