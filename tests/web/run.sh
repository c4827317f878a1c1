#!/usr/bin/env bash
# The page's tests: builds the browser version (scripts/web build), installs puppeteer-core
# (install-puppeteer.sh) and drives the page in Debian's Chromium (web_test.mjs).
#   tests/web/run.sh FRAMES_TOOL OUT_DIR
set -euo pipefail
frames_tool=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

"$root/scripts/web" build

npm_dir="$out/npm"
"$here/install-puppeteer.sh" "$npm_dir"
mkdir -p "$out/results"

exec node "$here/web_test.mjs" "$root/build/web/site" "$frames_tool" "$out/results" "$npm_dir"
