#!/usr/bin/env bash
# Writes small seed pictures of one kind (bmp gif jpg pcd pcx png psd tga
# tif) into a folder, in the variants the decoders branch on: palette, grey,
# alpha, the compressions and orderings of the format, with ImageMagick. The
# pictures it makes are kept in fuzz/corpus/EXT/, which the fuzz stage replays;
# the same ImageMagick makes the same bytes (no dates are written into them).
#   fuzz/make-seeds.sh EXT DIR
set -u
ext=$1 dir=$2
im=$(command -v convert-im6.q16 || command -v convert) || exit 0
mkdir -p "$dir"
src=(-size 13x7 gradient:red-blue)
alpha=(-size 13x7 gradient:'#ff000080-#0000ff00')
mk() { # convert arguments; the output is the last argument
  local out=${!#}
  "$im" "${@:1:$#-1}" -define png:exclude-chunks=date,time "$out" 2>/dev/null || true
}
case $ext in
bmp)
  mk "${src[@]}" -type TrueColor "$dir/s-24.bmp"
  mk "${src[@]}" -type Palette -colors 16 "BMP3:$dir/s-pal4.bmp"
  mk "${src[@]}" -type Palette -colors 200 "BMP3:$dir/s-pal8.bmp"
  mk "${src[@]}" -monochrome "$dir/s-mono.bmp"
  mk "${alpha[@]}" "BMP:$dir/s-alpha.bmp"
  mk "${src[@]}" -define bmp:format=bmp2 "BMP2:$dir/s-v2.bmp"
  mk "${src[@]}" -type Palette -colors 16 -compress RLE "BMP3:$dir/s-rle4.bmp"
  mk "${src[@]}" -type Palette -colors 200 -compress RLE "BMP3:$dir/s-rle8.bmp"
  mk "${src[@]}" -define bmp:subtype=RGB565 "$dir/s-565.bmp"
  ;;
gif)
  mk "${src[@]}" "$dir/s-plain.gif"
  mk "${src[@]}" -interlace GIF "$dir/s-interlaced.gif"
  mk "${alpha[@]}" "$dir/s-transparent.gif"
  mk "${src[@]}" -colors 2 "GIF87:$dir/s-87a.gif"
  mk -delay 10 "${src[@]}" -size 13x7 gradient:green-yellow -loop 0 "$dir/s-anim.gif"
  mk "${src[@]}" -page 20x10+3+2 "$dir/s-offset.gif"
  ;;
jpg)
  mk "${src[@]}" -quality 50 "$dir/s-baseline.jpg"
  mk "${src[@]}" -interlace JPEG "$dir/s-progressive.jpg"
  mk "${src[@]}" -colorspace Gray "$dir/s-gray.jpg"
  mk "${src[@]}" -colorspace CMYK "$dir/s-cmyk.jpg"
  mk "${src[@]}" -sampling-factor 1x1 "$dir/s-444.jpg"
  mk "${src[@]}" -sampling-factor 2x2 -define jpeg:restart-interval=1 "$dir/s-restart.jpg"
  mk "${src[@]}" -define jpeg:arithmetic-coding=true "$dir/s-arith.jpg"
  mk "${src[@]}" -orient RightTop "$dir/s-orient6.jpg"
  mk -size 40x24 gradient:red-blue -quality 90 "$dir/s-40x24.jpg"
  ;;
pcd)
  # Photo CD pictures are 768 x 512 at their base size.
  mk -size 768x512 gradient:red-blue "$dir/s-base.pcd"
  ;;
pcx)
  mk "${src[@]}" -type TrueColor "$dir/s-24.pcx"
  mk "${src[@]}" -type Palette -colors 200 "$dir/s-pal8.pcx"
  mk "${src[@]}" -type Palette -colors 16 "$dir/s-pal4.pcx"
  mk "${src[@]}" -monochrome "$dir/s-mono.pcx"
  mk "${alpha[@]}" "$dir/s-alpha.pcx"
  ;;
png)
  mk "${src[@]}" "PNG24:$dir/s-rgb.png"
  mk "${alpha[@]}" "PNG32:$dir/s-rgba.png"
  mk "${src[@]}" -type Palette -colors 16 "PNG8:$dir/s-pal.png"
  mk "${src[@]}" -colorspace Gray -depth 16 "$dir/s-gray16.png"
  mk "${src[@]}" -monochrome "$dir/s-mono.png"
  mk "${src[@]}" -interlace PNG "$dir/s-interlaced.png"
  mk "${alpha[@]}" -depth 16 "PNG64:$dir/s-rgba16.png"
  mk "${src[@]}" -colorspace Gray -alpha on "PNG:$dir/s-grayalpha.png"
  ;;
psd)
  mk "${src[@]}" "$dir/s-rgb.psd"
  mk "${alpha[@]}" "$dir/s-rgba.psd"
  mk "${src[@]}" -colorspace Gray "$dir/s-gray.psd"
  mk "${src[@]}" -colorspace CMYK "$dir/s-cmyk.psd"
  mk "${src[@]}" -type Palette -colors 16 "$dir/s-pal.psd"
  mk "${src[@]}" -depth 16 "$dir/s-rgb16.psd"
  mk "${src[@]}" -compress None "$dir/s-raw.psd"
  mk "${src[@]}" -compress Zip "$dir/s-zip.psd"
  mk "${src[@]}" \( "${alpha[@]}" \) "$dir/s-layers.psd"
  ;;
tga)
  mk "${src[@]}" -type TrueColor "$dir/s-24.tga"
  mk "${alpha[@]}" "$dir/s-32.tga"
  mk "${src[@]}" -type Palette -colors 16 "$dir/s-pal.tga"
  mk "${src[@]}" -colorspace Gray "$dir/s-gray.tga"
  mk "${src[@]}" -compress RLE "$dir/s-rle.tga"
  mk "${src[@]}" -type Palette -colors 16 -compress RLE "$dir/s-rle-pal.tga"
  mk "${src[@]}" -depth 5 -define tga:image-origin=TopLeft "$dir/s-16.tga"
  ;;
tif)
  for c in None LZW Zip JPEG PackBits LZMA; do
    mk "${src[@]}" -compress $c "$dir/s-$c.tif"
  done
  mk "${src[@]}" -monochrome -compress Group3 "$dir/s-g3.tif"
  mk "${src[@]}" -monochrome -compress Group4 "$dir/s-g4.tif"
  mk "${alpha[@]}" -compress LZW "$dir/s-alpha.tif"
  mk "${src[@]}" -type Palette -colors 16 "$dir/s-pal.tif"
  mk "${src[@]}" -colorspace Gray -depth 16 "$dir/s-gray16.tif"
  mk "${src[@]}" -colorspace CMYK "$dir/s-cmyk.tif"
  mk "${src[@]}" -interlace Plane "$dir/s-planar.tif"
  mk "${src[@]}" -define tiff:tile-geometry=8x8 "$dir/s-tiled.tif"
  mk "${src[@]}" -endian MSB "$dir/s-be.tif"
  mk "${src[@]}" -orient BottomRight "$dir/s-orient3.tif"
  mk "${src[@]}" -define quantum:format=floating-point -depth 32 "$dir/s-float.tif"
  mk "${src[@]}" -compress Zip -define tiff:predictor=2 "$dir/s-predictor.tif"
  ;;
esac

# Pictures carrying colour profiles, of each colour model the decoders
# convert, a damaged and a mismatched profile among them: a few of the test
# suite's colour fixtures (tests/fixtures/graphics/colour/), as they are.
colour=$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/graphics/colour
case $ext in
jpg) seeds="adobe cmyk grey camera damaged-profile mismatched-profile" ;;
png) seeds="adobe damaged-profile" ;;
tif | psd) seeds="adobe cmyk" ;;
bmp) seeds="adobe calibrated" ;;
gif) seeds="adobe" ;;
*) seeds="" ;;
esac
for s in $seeds; do
  cp "$colour/$s.$ext" "$dir/c-$s.$ext" 2>/dev/null || true
done
# The Photoshop files whose merged picture the program reads itself (grey
# and L*a*b* with transparency, 8 and 16 bits, PackBits and raw, and more
# channels than MagickCore takes): tests/fixtures/graphics/psd/ and the
# colour table's L*a*b* rows.
if [ "$ext" = psd ]; then
  psd=$(dirname "$colour")/psd
  for s in grey-alpha grey-alpha16 lab-alpha many-channels; do
    cp "$psd/$s.psd" "$dir/m-$s.psd" 2>/dev/null || true
  done
  cp "$colour/lab16.psd" "$dir/c-lab16.psd" 2>/dev/null || true
fi
