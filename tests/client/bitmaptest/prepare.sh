#!/usr/bin/env bash
# Draws the mod's pictures with ImageMagick into IMAGES-FOLDER: one 32 x 32
# picture per file format, its quadrants top-left in the format's own
# colour, top-right white, bottom-left black, bottom-right grey (so a
# mirrored or flipped picture shows), and the two state pictures of a
# bitmap button.
set -euo pipefail
out="$1"
mkdir -p "$out"
quadrants() { # colour, output (with ImageMagick's format prefix), options...
  local colour="$1" file="$2"
  shift 2
  convert \( -size 16x16 "xc:$colour" -size 16x16 xc:white +append \) \
          \( -size 16x16 xc:black -size 16x16 "xc:rgb(128,128,128)" +append \) -append \
          -alpha off "$@" "$file"
}
quadrants "rgb(200,30,30)" "PNG24:$out/picture_png.png"
quadrants "rgb(30,200,30)" "JPEG:$out/picture_jpg.jpg" -quality 100
quadrants "rgb(30,60,220)" "BMP3:$out/picture_bmp.bmp"
# Targa written by hand: ImageMagick stores its rows top first while the
# header names the bottom-left origin. Here rows go bottom first, origin
# bottom-left (descriptor 0), 24-bit B, G, R pixels.
python3 - "$out/picture_tga.tga" <<'PY'
import struct, sys
quad = [[(240, 140, 20), (255, 255, 255)], [(0, 0, 0), (128, 128, 128)]]
rows = [b"".join(bytes(quad[y // 16][x // 16][::-1]) for x in range(32)) for y in range(32)]
header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 32, 32, 24, 0)
open(sys.argv[1], "wb").write(header + b"".join(reversed(rows)))
PY
quadrants "rgb(150,40,200)" "DDS:$out/picture_dds.dds" -define dds:compression=none
convert -size 32x32 "xc:rgb(20,120,160)" -alpha off "PNG24:$out/button_n.png"
convert -size 32x32 "xc:rgb(250,220,40)" -alpha off "PNG24:$out/button_h.png"
