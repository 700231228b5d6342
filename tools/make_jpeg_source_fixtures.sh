#!/bin/sh
# Makes the JPEG streams that the bitmap source tests adopt and decode, with ImageMagick and
# libjpeg's own cjpeg, and djpeg's decoding of each as the expected pixels. Run once; the outputs
# are committed so that the tests need none of these tools.
set -eu
out="$(cd "$(dirname "$0")/.." && pwd)/engine/import/image/tests/fixtures/jpeg_source"
mkdir -p "$out"
cd "$out"

# An odd width, so that RGB rows carry padding.
convert -size 37x23 gradient:'#ff2000-#0040ff' -fill '#20c040' -draw 'circle 18,11 18,4' \
    -fill white -draw 'rectangle 2,2 8,6' -depth 8 source.ppm

cjpeg -quality 75 -outfile q75.jpg source.ppm
cjpeg -quality 100 -outfile q100.jpg source.ppm
cjpeg -quality 75 -restart 1 -outfile restart.jpg source.ppm
cjpeg -quality 75 -progressive -outfile progressive.jpg source.ppm
cjpeg -quality 75 -grayscale -outfile grey.jpg source.ppm
# Flat quantisation tables (one for luminance, one for chrominance) do not follow the standard
# scaling.
printf '%s\n' $(seq 1 128 | sed 's/.*/12/') > flat.qtables
cjpeg -qtables flat.qtables -outfile custom.jpg source.ppm
rm flat.qtables

for name in q75 restart; do
    djpeg -ppm -outfile "$name.ppm" "$name.jpg"
done
rm source.ppm
