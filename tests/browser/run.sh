#!/bin/sh
# Installs the pinned test packages (never a browser: chromium comes from Debian) and runs the
# browser tests. Screenshots go to $LUMARAIL_BROWSER_OUTPUT.
set -eu
cd "$(dirname "$0")"
# playwright-core downloads nothing; the variable makes sure of it.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
# Without arguments: the slider and skin tests; otherwise the test files named.
if [ $# -eq 0 ]; then
    set -- slider.test.mjs skins.test.mjs share.test.mjs page.test.mjs layout.test.mjs
fi
exec node --test "$@"
