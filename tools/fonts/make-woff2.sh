#!/usr/bin/env bash
# Writes the WOFF2 form of every skin's icon font beside its TrueType file. Run after changing
# an icon font; the results are committed. Needs Debian's woff2 package.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
for ttf in "$root"/resources/templates/backgnd/*/fonts/*.ttf; do
    woff2_compress "$ttf" >/dev/null
done
