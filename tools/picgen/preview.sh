#!/usr/bin/env bash
# Makes the enlarged previews in docs/pictures/ from the pictures in res/ (ImageMagick's
# convert): the sky, each sprite strip drawn over the sky with its key colour transparent,
# the lattice over the sky, and the icon's two images.
#   tools/picgen/preview.sh [RESDIR [OUTDIR]]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
res="${1:-$root/res}"
out="${2:-$root/docs/pictures}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

convert "$res/background.bmp" "$work/sky.png"
convert "$work/sky.png" -filter point -resize 150% "$out/background.png"

# A band of sky as wide as a strip: a 320-pixel band continued by its own mirror image.
convert \( "$work/sky.png" -crop 320x50+0+150 +repage \) \
  \( "$work/sky.png" -crop 320x50+0+150 +repage -flop -crop 130x50+0+0 +repage \) \
  +append "$work/band.png"
for s in sprite1 sprite2; do
  convert "$res/$s.bmp" -transparent '#00FFFF' "$work/$s.png"
  convert "$work/band.png" "$work/$s.png" -composite -filter point -resize 300% "$out/$s.png"
done

convert "$res/sprite3.bmp" -transparent '#00FFFF' "$work/sprite3.png"
convert "$work/sky.png" -crop 184x184+60+60 +repage "$work/sprite3.png" -geometry +10+10 \
  -composite -filter point -resize 200% "$out/sprite3.png"

convert "$res/wevo.ico[0]" -background '#7BADD6' -flatten -filter point -resize 400% "$work/i32.png"
convert "$res/wevo.ico[1]" -background '#7BADD6' -flatten -filter point -resize 800% "$work/i16.png"
convert "$work/i32.png" -size 16x1 xc:white "$work/i16.png" -background white -gravity center \
  +append +repage "$out/icon.png"
