#!/usr/bin/env bash
# Draws the sample pictures of this folder with ImageMagick's command line:
# one or more of every kind the program reads, plus a ".psp" file that it lists
# but cannot decode. The results are committed; run this only to remake them.
#   bash samples/make-samples.sh
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A landscape: sky gradient, sun, two mountain ranges, a lake and a tree.
landscape() { # width height output
  convert -size "$1x$2" gradient:'#2a6fdb-#ffd9a0' \
    -fill '#fff3b0' -draw "circle $(( $1 * 7 / 10 )),$(( $2 / 4 )) $(( $1 * 7 / 10 + $1 / 14 )),$(( $2 / 4 ))" \
    -fill '#6b7fa8' -draw "polygon 0,$(( $2 * 6 / 10 )) $(( $1 / 5 )),$(( $2 * 3 / 10 )) $(( $1 * 2 / 5 )),$(( $2 * 55 / 100 )) $(( $1 * 3 / 5 )),$(( $2 * 25 / 100 )) $1,$(( $2 * 6 / 10 ))" \
    -fill '#3e6b3a' -draw "polygon 0,$(( $2 * 7 / 10 )) $(( $1 * 3 / 10 )),$(( $2 * 5 / 10 )) $(( $1 * 6 / 10 )),$(( $2 * 68 / 100 )) $(( $1 * 85 / 100 )),$(( $2 * 52 / 100 )) $1,$(( $2 * 7 / 10 )) $1,$2 0,$2" \
    -fill '#3f86c4' -draw "ellipse $(( $1 / 2 )),$(( $2 * 88 / 100 )) $(( $1 * 3 / 10 )),$(( $2 / 14 )) 0,360" \
    -fill '#5a3a1e' -draw "rectangle $(( $1 / 8 )),$(( $2 * 62 / 100 )) $(( $1 / 8 + $1 / 60 )),$(( $2 * 80 / 100 ))" \
    -fill '#2f5e2b' -draw "circle $(( $1 / 8 + $1 / 120 )),$(( $2 * 58 / 100 )) $(( $1 / 8 + $1 / 120 + $1 / 18 )),$(( $2 * 58 / 100 ))" \
    "$3"
}

# 1. JPEG landscape.
landscape 800 600 "$tmp/landscape.png"
convert "$tmp/landscape.png" -quality 88 -strip paysage.jpg

# 2. JPEG portrait stored lying on its side: its EXIF orientation (6, "rotate
# 90 clockwise") sets it upright. The upright picture is 600 x 800 with a
# red band at its top.
convert -size 600x800 gradient:'#0b1d3a-#7b4fa0' \
  -fill '#f2f2f2' -draw 'circle 300,300 300,140' \
  -fill '#c0c0c8' -draw 'circle 250,260 250,235' -draw 'circle 360,340 360,320' \
  -fill '#1b1030' -draw 'polygon 0,800 0,640 180,560 330,650 480,540 600,620 600,800' \
  -fill '#d01818' -draw 'rectangle 0,0 599,59' \
  "$tmp/portrait.png"
convert "$tmp/portrait.png" -rotate -90 -quality 88 -strip "$tmp/side.jpg"
# ImageMagick writes no EXIF block of its own, so splice one in right after the
# start-of-image marker: an APP1 "Exif" segment with a little-endian TIFF
# header and one IFD entry, Orientation (0x0112, SHORT) = 6.
{
  head -c 2 "$tmp/side.jpg"
  printf '\377\341\000\042Exif\000\000II*\000\010\000\000\000'
  printf '\001\000\022\001\003\000\001\000\000\000\006\000\000\000\000\000\000\000'
  tail -c +3 "$tmp/side.jpg"
} > portrait.jpg

# 3. GIF with a transparent background: a star and a ring.
convert -size 320x240 xc:none \
  -fill '#ffcc00' -stroke '#b36b00' -strokewidth 3 \
  -draw 'polygon 160,20 187,95 265,95 202,142 225,218 160,172 95,218 118,142 55,95 133,95' \
  -fill none -stroke '#2266cc' -strokewidth 10 -draw 'circle 160,120 160,8' \
  -channel A -threshold 50% +channel \
  etoile.gif

# 4. PNG with transparent and translucent parts: three overlapping discs.
convert -size 400x300 xc:none \
  -fill 'rgba(230,40,60,0.85)' -draw 'circle 150,120 150,30' \
  -fill 'rgba(40,180,80,0.85)' -draw 'circle 250,120 250,30' \
  -fill 'rgba(40,90,230,0.85)' -draw 'circle 200,200 200,110' \
  -define png:exclude-chunks=date,time disques.png

# 5. BMP: coloured tiles.
convert -size 400x300 xc:'#f4efe6' \
  -fill '#e63946' -draw 'rectangle 20,20 190,140' \
  -fill '#457b9d' -draw 'rectangle 210,20 380,140' \
  -fill '#2a9d8f' -draw 'rectangle 20,160 190,280' \
  -fill '#e9c46a' -draw 'rectangle 210,160 380,280' \
  -type TrueColor BMP3:mosaique.bmp

# 6. RLE-compressed Targa: a sunset over the sea. ImageMagick 6 stores the
#    rows from the top whatever origin it writes in the header, so the origin
#    is made the top left, which is what those rows are.
convert -size 640x480 gradient:'#ff7e5f-#feb47b' \
  -fill '#fff0c0' -draw 'circle 320,300 320,240' \
  -fill '#1d3557' -draw 'rectangle 0,300 639,479' \
  -fill '#457b9d' -draw 'rectangle 120,330 520,336' -draw 'rectangle 200,360 440,365' \
  -orient TopLeft -compress RLE coucher.tga

# 7. Layered Photoshop picture: the merged image first, then its three layers.
convert -size 640x480 gradient:'#a8edea-#fed6e3' "$tmp/layer0.png"
convert -size 640x480 xc:none -fill '#ff6b6b' -draw 'roundrectangle 60,60 300,300 30,30' "$tmp/layer1.png"
convert -size 640x480 xc:none -fill 'rgba(78,205,196,0.9)' -draw 'circle 420,280 420,120' "$tmp/layer2.png"
convert "$tmp/layer0.png" "$tmp/layer1.png" "$tmp/layer2.png" -background none -flatten "$tmp/merged.png"
convert "$tmp/merged.png" "$tmp/layer0.png" "$tmp/layer1.png" "$tmp/layer2.png" -depth 8 -compress RLE calques.psd

# 8. 16-bit TIFF: a smooth colour ramp, deflate-compressed.
convert -size 400x300 gradient:'#003366-#ffcc99' \
  \( -size 400x300 gradient:'#000000-#ffffff' -rotate 90 -resize 400x300! \) \
  -compose softlight -composite -depth 16 -compress zip degrade.tif

# 9. Photo CD: ImageMagick writes its base images (768 x 512 and smaller).
landscape 768 512 "$tmp/pcd.png"
convert "$tmp/pcd.png" PCD:vallee.pcd

# 10. PCX: a drawing on paper.
convert -size 480x360 xc:'#fffdf5' \
  -stroke '#333333' -strokewidth 4 -fill '#ffd166' -draw 'rectangle 60,180 220,320' \
  -fill '#ef476f' -draw 'polygon 40,180 140,90 240,180' \
  -fill '#118ab2' -draw 'rectangle 120,240 160,320' \
  -fill '#06d6a0' -stroke '#073b4c' -draw 'circle 360,120 360,60' \
  -stroke '#073b4c' -draw 'line 360,180 360,320' -draw 'line 300,240 420,240' \
  dessin.pcx

# 11. A Paint Shop Pro file name: listed by the program, never decoded.
printf 'Paint Shop Pro Image File\n\032\0\0\0\0\0' > esquisse.psp

ls -l
