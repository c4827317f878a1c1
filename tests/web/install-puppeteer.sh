#!/usr/bin/env bash
# Installs the browser tests' npm packages (puppeteer-core, axe-core) from the lock file beside
# this script into DIR/node_modules, unless that lock file is already installed there. No browser is downloaded: the page's tests, the
# benchmark and the screenshot run Debian's Chromium (/usr/bin/chromium).
#   tests/web/install-puppeteer.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
mkdir -p "$dir"
if ! cmp -s "$here/package-lock.json" "$dir/package-lock.json" ||
   [ ! -d "$dir/node_modules/puppeteer-core" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$dir/"
  (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
