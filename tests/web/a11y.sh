#!/usr/bin/env bash
# The page for everyone (a11y_test.mjs): builds the browser version, installs the tests' npm
# packages (install-puppeteer.sh: puppeteer-core and axe-core) and drives the page in Debian's
# Chromium.
#   tests/web/a11y.sh OUT_DIR
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

"$root/scripts/web" build
"$here/install-puppeteer.sh" "$out/npm"
mkdir -p "$out/a11y"
exec node "$here/a11y_test.mjs" "$root/build/web/site" "$out/a11y" "$out/npm"
