#!/bin/sh
# Installs the pinned test packages (never a browser: chromium comes from Debian) and runs the
# browser tests. Screenshots go to $LUMARAIL_BROWSER_OUTPUT.
set -eu
cd "$(dirname "$0")"
# playwright-core downloads nothing; the variable makes sure of it.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
# Without arguments: the slider, skin, sharing and page tests; otherwise the test files named
# (CTest runs the page and layout checks as tests of their own).
if [ $# -eq 0 ]; then
    set -- slider.test.mjs skins.test.mjs share.test.mjs page.test.mjs
fi
# A test that waits for more than ten minutes fails instead of blocking the run.
exec node --test --test-timeout=600000 "$@"
