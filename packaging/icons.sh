#!/usr/bin/env bash
# Draws the icon for the desktop's icon themes with picgen, at the usual hicolor sizes, into
# packaging/icons/SIZE.png (ImageMagick's convert, without time stamps, so that the same
# drawing gives the same bytes). The build installs the committed files.
#   packaging/icons.sh PICGEN [OUTDIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
picgen=${1:?usage: packaging/icons.sh PICGEN [OUTDIR]}
out="${2:-$root/packaging/icons}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sizes=(16 32 48 64 128 256)
"$picgen" --icons "$work" "${sizes[@]}"
mkdir -p "$out"
for s in "${sizes[@]}"; do
  convert "$work/$s.pam" -strip -define png:exclude-chunks=date,time "PNG32:$out/$s.png"
done
