#!/bin/sh
# Installs the pinned test packages (never a browser: chromium comes from Debian) and runs the
# browser tests. Screenshots go to $LUMARAIL_BROWSER_OUTPUT.
set -eu
cd "$(dirname "$0")"
# playwright-core downloads nothing; the variable makes sure of it.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
exec node --test slider.test.mjs skins.test.mjs layout.test.mjs
