#!/usr/bin/env bash
# A folder camera's worth of photographs, made with ImageMagick: landscapes
# of sky, sun and ground in a few colour schemes, 1280 x 960 JPEGs named as
# a camera names them (DIR/DCIM/100TESSA/IMG_0001.JPG ...), their file times
# (the folder camera's picture times) spread over three days of a summer
# holiday. Nothing is made when the folder already holds them.
#   make-sample-pictures.sh DIR [COUNT]     COUNT defaults to 12
set -euo pipefail
dir="$1/DCIM/100TESSA"
count="${2:-12}"
convert=/usr/bin/convert  # ImageMagick's; another 'convert' may stand first on PATH
[ -x "$convert" ] || { echo "make-sample-pictures: ImageMagick is missing (scripts/install-deps.sh)" >&2; exit 1; }
mkdir -p "$dir"
# sky top, sky bottom, ground light, ground dark, sun
schemes=("#5b8fd6 #e9eef2 #4f8a32 #1f3d14 #fff6c8"
         "#233b6e #f29b4b #6b4a2a #2a1c10 #ffd27a"
         "#8fb9e8 #f5f5f0 #2d6f96 #0f2e45 #ffffff"
         "#b7c9dc #f7f7f7 #e8eef4 #9fb0c2 #fffbe0")
for ((i = 1; i <= count; i++)); do
  name=$(printf 'IMG_%04d.JPG' "$i")
  [ -f "$dir/$name" ] && continue
  read -r top bottom light dark sun <<<"${schemes[$(((i - 1) % ${#schemes[@]}))]}"
  horizon=$((520 + (i * 37) % 180))
  sunx=$((200 + (i * 211) % 880)) suny=$((120 + (i * 53) % 200))
  "$convert" -size 1280x960 gradient:"$top-$bottom" \
    -fill "$sun" -draw "circle $sunx,$suny $((sunx + 46)),$suny" \
    \( -size "1280x$((960 - horizon))" -seed "$i" plasma:"$light-$dark" -blur 0x1.5 \) \
    -gravity south -composite -attenuate 0.4 +noise Gaussian -quality 90 "$dir/$name"
  day=$((1 + (i - 1) * 3 / count))
  minute=$(((i * 7) % 60))
  touch -d "2024-07-0$day $((9 + i % 9)):$(printf %02d "$minute"):00" "$dir/$name"
done
echo "$dir"
