#!/usr/bin/env bash
# The folder to deploy in Debian's Chromium and Firefox ESR: builds it (scripts/web build), installs
# puppeteer-core (install-puppeteer.sh) and runs site_test.mjs on build/web/site.
#   tests/web/run_site.sh OUT_DIR
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

"$root/scripts/web" build

npm_dir="$out/npm"
"$here/install-puppeteer.sh" "$npm_dir"
mkdir -p "$out/site-results"

exec node "$here/site_test.mjs" "$root/build/web/site" "$npm_dir" "$out/site-results"
