#!/bin/sh
# Makes the small image files that the image reader tests decode, with the tools that write those
# formats (ImageMagick, cjpeg, gifsicle), plus a few BMP and PNG variants those tools do not write
# (built by the Python below from ImageMagick's own output). Beside each image goes the pixels an
# independent decoder sees: "<name>.rgba" ({R, G, B, A} rows from ImageMagick, all frames of an
# animation after -coalesce) or "<name>.rgb" (djpeg's RGB rows). Run once; the outputs are
# committed so that the tests need none of these tools.
set -eu
out="$(cd "$(dirname "$0")/.." && pwd)/engine/import/image/tests/fixtures/image_files"
im=/usr/bin/convert
py=/usr/bin/python3
mkdir -p "$out"
cd "$out"
rm -f ./*.bmp ./*.png ./*.jpg ./*.gif ./*.tif ./*.rgba ./*.rgb
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

expect() { "$im" "$1" -depth 8 "rgba:${1%.*}.rgba"; }
# No time stamps, so that the files come out the same on every run.
png() { "$im" -define png:exclude-chunks=date,time "$@"; }

# 13 x 9: odd widths exercise the row padding of every format.
"$im" rose: -resize '13x9!' -depth 8 "$tmp/base.ppm"
"$im" "$tmp/base.ppm" \( -size 13x9 gradient:white-gray50 \) -alpha off \
    -compose copy_opacity -composite "$tmp/alpha.png"

# BMP: 1, 4, 8 bits with palettes, RLE8, 5-5-5 bit fields, 24 bits, 32 bits plain and bit
# fields, and OS/2 core headers.
"$im" "$tmp/base.ppm" -monochrome BMP3:bmp1.bmp
"$im" "$tmp/base.ppm" -colors 16 BMP3:bmp4.bmp
"$im" "$tmp/base.ppm" -colors 100 -type Palette BMP3:bmp8.bmp
"$im" "$tmp/base.ppm" -colors 100 -type Palette -compress RLE BMP3:bmp8_rle.bmp
"$im" "$tmp/base.ppm" -type TrueColor -define bmp:subtype=RGB555 BMP3:"$tmp/bmp16.bmp"
"$im" "$tmp/base.ppm" -type TrueColor -define bmp:subtype=RGB555 BMP:bmp16_fields.bmp
"$im" "$tmp/base.ppm" -type TrueColor BMP3:bmp24.bmp
"$im" "$tmp/alpha.png" -define bmp3:alpha=true BMP3:bmp32.bmp
"$im" "$tmp/alpha.png" -type TrueColorAlpha BMP:bmp32_fields.bmp
"$im" "$tmp/base.ppm" -type TrueColor BMP2:os2_24.bmp
"$im" "$tmp/base.ppm" -colors 16 BMP2:os2_4.bmp

"$py" - "$tmp" <<'PY'
import struct, sys
tmp = sys.argv[1]

def u32(d, at): return struct.unpack_from('<I', d, at)[0]

def bmp_parts(name):
    d = bytearray(open(name, 'rb').read())
    return d, u32(d, 10)

# 16 bits without bit fields: ImageMagick's 5-5-5 pixels (its BMP3 form writes no masks),
# compression 0.
d, _ = bmp_parts(tmp + '/bmp16.bmp')
struct.pack_into('<I', d, 30, 0)
open('bmp16.bmp', 'wb').write(d)

# 24 bits stored top-down: negative height, rows reversed.
d, off = bmp_parts('bmp24.bmp')
w, h = u32(d, 18), u32(d, 22)
stride = (w * 3 + 3) & ~3
rows = [d[off + i * stride: off + (i + 1) * stride] for i in range(h)]
struct.pack_into('<i', d, 22, -h)
d[off:off + h * stride] = b''.join(reversed(rows))
open('bmp24_topdown.bmp', 'wb').write(d)

# 1 bit with a colours-used field of 0: the palette has 2 entries all the same.
d, _ = bmp_parts('bmp1.bmp')
struct.pack_into('<I', d, 46, 0)
open('bmp1_nocount.bmp', 'wb').write(d)

# RLE4 from the 4-bit file: each row opens with an absolute run of 5 pixels (3 bytes, padded),
# then runs of equal pixels, then an end of line; an end of bitmap closes.
d, off = bmp_parts('bmp4.bmp')
w, h = u32(d, 18), u32(d, 22)
stride = ((w * 4 + 31) // 32) * 4
code = bytearray()
for y in range(h):
    row = d[off + y * stride: off + (y + 1) * stride]
    px = [(row[x // 2] >> (4 if x % 2 == 0 else 0)) & 15 for x in range(w)]
    lead = px[:5]
    absolute = bytes((lead[i] << 4) | (lead[i + 1] if i + 1 < 5 else 0) for i in range(0, 5, 2))
    code += bytes([0, 5]) + absolute + b'\0'
    x = 5
    while x < w:
        n = 1
        while x + n < w and px[x + n] == px[x]:
            n += 1
        code += bytes([n, (px[x] << 4) | px[x]])
        x += n
    code += b'\0\0'
code += b'\0\1'
head = bytearray(d[:off])
struct.pack_into('<I', head, 30, 2)
struct.pack_into('<I', head, 34, len(code))
head += code
struct.pack_into('<I', head, 2, len(head))
open('bmp4_rle.bmp', 'wb').write(head)

# RLE8 with a delta (2, 3), an early end of line and an early end of bitmap over an 8 x 6
# image: the pixels it never writes keep index 0. Bytes after the end of bitmap are never read.
palette = b''.join(bytes([b, g, r, 0]) for r, g, b in
                   [(0, 0, 0), (255, 0, 0), (0, 200, 0), (0, 0, 230)])
code = bytes([3, 1, 0, 0,               # row 0: three of index 1, end of line
              0, 3, 2, 3, 1, 0, 5, 2,   # row 1: absolute 2 3 1 (padded), five of index 2
              0, 0,                     # end of line
              0, 2, 2, 3,               # delta: two right, three rows on (row 5, column 2)
              2, 3, 0, 1])              # two of index 3, end of bitmap
code += bytes(32)  # ImageMagick refuses files shorter than the unpacked rows
info = struct.pack('<IiiHHIIiiII', 40, 8, 6, 1, 8, 1, len(code), 2835, 2835, 4, 0)
off = 14 + len(info) + len(palette)
open('bmp8_delta.bmp', 'wb').write(
    b'BM' + struct.pack('<IHHI', off + len(code), 0, 0, off) + info + palette + code)
PY
for f in bmp*.bmp os2_*.bmp; do expect "$f"; done

# PNG: grey at 1, 2, 4, 8 and 16 bits, grey with alpha, palettes at 4 and 8 bits, RGB and RGBA
# at 8 and 16 bits, Adam7 interlacing.
png "$tmp/base.ppm" -colorspace gray -define png:color-type=0 -define png:bit-depth=1 PNG:png_grey1.png
png "$tmp/base.ppm" -colorspace gray -define png:color-type=0 -define png:bit-depth=2 PNG:png_grey2.png
png "$tmp/base.ppm" -colorspace gray -define png:color-type=0 -define png:bit-depth=4 PNG:png_grey4.png
png "$tmp/base.ppm" -colorspace gray -define png:color-type=0 -define png:bit-depth=8 PNG:png_grey8.png
png "$tmp/base.ppm" -colorspace gray -depth 16 -define png:color-type=0 PNG:png_grey16.png
png "$tmp/alpha.png" -colorspace gray -define png:color-type=4 PNG:png_grey_alpha.png
png "$tmp/base.ppm" -colors 16 -define png:bit-depth=4 PNG8:png_palette4.png
png "$tmp/base.ppm" -colors 100 PNG8:png_palette8.png
png "$tmp/base.ppm" PNG24:png_rgb.png
png "$tmp/alpha.png" PNG32:png_rgba.png
png "$tmp/base.ppm" -depth 16 PNG48:png_rgb16.png
png "$tmp/alpha.png" -depth 16 PNG64:png_rgba16.png
png "$tmp/base.ppm" -interlace PNG PNG24:png_interlaced.png

# tRNS variants, written from ImageMagick's own pixels: grey 8 with grey 0 transparent, a
# 16-entry palette with 3 tRNS entries, RGB with one transparent colour.
"$py" - "$tmp" <<'PY'
import struct, subprocess, sys, zlib
tmp = sys.argv[1]

def chunk(name, body):
    return struct.pack('>I', len(body)) + name + body + struct.pack('>I', zlib.crc32(name + body))

def png(name, w, h, depth, kind, rows, extra=b''):
    raw = b''.join(b'\0' + r for r in rows)
    open(name, 'wb').write(b'\x89PNG\r\n\x1a\n' +
        chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, kind, 0, 0, 0)) + extra +
        chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))

def pixels(args):
    return subprocess.run(['/usr/bin/convert', tmp + '/base.ppm'] + args + ['-depth', '8', 'rgb:-'],
                          check=True, capture_output=True).stdout

w, h = 13, 9
grey = pixels(['-colorspace', 'gray'])[0::3]
grey = bytes(0 if g < 60 else g for g in grey)  # some pixels at the transparent value
png('png_grey_trns.png', w, h, 8, 0, [grey[y * w:(y + 1) * w] for y in range(h)],
    chunk(b'tRNS', struct.pack('>H', 0)))

rgb = pixels(['-colors', '16'])
colours = []
for i in range(0, len(rgb), 3):
    if rgb[i:i + 3] not in colours: colours.append(rgb[i:i + 3])
index = bytes(colours.index(rgb[i:i + 3]) for i in range(0, len(rgb), 3))
colours += [b'\0\0\0'] * (16 - len(colours))
packed = [bytes((index[y * w + x] << 4) | (index[y * w + x + 1] if x + 1 < w else 0)
                for x in range(0, w, 2)) for y in range(h)]
png('png_palette_trns.png', w, h, 4, 3, packed,
    chunk(b'PLTE', b''.join(colours)) + chunk(b'tRNS', bytes([0, 100, 200])))

rgb = pixels([])
key = rgb[0:3]
png('png_rgb_trns.png', w, h, 8, 2, [rgb[y * w * 3:(y + 1) * w * 3] for y in range(h)],
    chunk(b'tRNS', struct.pack('>HHH', *key)))
PY
for f in png_*.png; do expect "$f"; done

# JPEG: baseline, progressive, grey and arithmetic-coded (refused by the probe) from cjpeg, and
# a 4:2:0 baseline from ImageMagick. djpeg gives the expected pixels.
cjpeg -quality 85 -outfile jpeg_baseline.jpg "$tmp/base.ppm"
cjpeg -quality 85 -progressive -outfile jpeg_progressive.jpg "$tmp/base.ppm"
cjpeg -quality 85 -grayscale -outfile jpeg_grey.jpg "$tmp/base.ppm"
cjpeg -quality 85 -arithmetic -outfile jpeg_arithmetic.jpg "$tmp/base.ppm"
"$im" "$tmp/base.ppm" -quality 70 -sampling-factor 2x2 jpeg_im.jpg
for f in jpeg_baseline jpeg_progressive jpeg_grey jpeg_im; do
    djpeg -rgb -pnm "$f.jpg" | "$py" -c '
import sys
d = sys.stdin.buffer.read()
fields, at = [], 0
while len(fields) < 4:
    while d[at:at + 1].isspace(): at += 1
    end = at
    while not d[end:end + 1].isspace(): end += 1
    fields.append(d[at:end]); at = end
sys.stdout.buffer.write(d[at + 1:])' >"$f.rgb"
done

# TIFF: RGB (LZW), RGBA with associated and unassociated alpha, palette, grey.
"$im" "$tmp/base.ppm" -compress lzw tiff_rgb.tif
"$im" "$tmp/alpha.png" -define tiff:alpha=associated tiff_rgba_assoc.tif
"$im" "$tmp/alpha.png" -define tiff:alpha=unassociated tiff_rgba_unassoc.tif
"$im" "$tmp/base.ppm" -colors 16 -type Palette tiff_palette.tif
"$im" "$tmp/base.ppm" -colorspace gray -type Grayscale tiff_grey.tif
for f in tiff_*.tif; do expect "$f"; done

# GIF: a still image, an interlaced one, a first frame smaller than its screen, and an animation
# with every disposal method, transparency, a local colour table and a frame reaching past the
# screen.
"$im" "$tmp/base.ppm" -colors 32 gif_still.gif
"$im" "$tmp/base.ppm" -colors 32 -interlace GIF gif_interlaced.gif
"$im" "$tmp/base.ppm" -colors 16 -repage 20x15+3+2 gif_offset.gif
expect gif_still.gif
expect gif_interlaced.gif
"$im" gif_offset.gif +repage -depth 8 rgba:gif_offset.rgba
"$im" -size 12x10 xc:navy "$tmp/f0.gif"
"$im" -size 5x4 xc:yellow "$tmp/f1.gif"
"$im" -size 6x3 xc:red -fill lime -draw 'point 1,1' -transparent lime "$tmp/f2.gif"
"$im" "$tmp/base.ppm" -crop 6x5+2+2 +repage -colors 40 "$tmp/f3.gif"
"$im" -size 4x4 xc:white -fill black -draw 'point 0,0' "$tmp/f4.gif"
gifsicle --loopcount=0 --delay=7 --logical-screen 12x10 \
    --disposal=background "$tmp/f0.gif" \
    --disposal=none --position 2,3 "$tmp/f1.gif" \
    --disposal=previous --position 6,5 "$tmp/f2.gif" \
    --disposal=background --position 1,1 "$tmp/f3.gif" \
    --disposal=none --position 9,7 "$tmp/f4.gif" \
    -o gif_anim.gif
# gifsicle grows the screen to hold every frame and merges the colour tables: shrink the screen
# back to 12 x 10 so that the last frame reaches past it, and give frame 3 a local table (the
# global colours inverted) so that its pixels differ from what the global table would give.
"$py" - <<'PY'
d = bytearray(open('gif_anim.gif', 'rb').read())
d[6:10] = bytes([12, 0, 10, 0])
bits = (d[10] & 7) + 1
table = bytes(255 - b for b in d[13:13 + 3 * (1 << bits)])
at, image = 13 + 3 * (1 << bits), 0

def skip_blocks(at):
    while d[at] != 0:
        at += d[at] + 1
    return at + 1

while d[at] != 0x3B:
    if d[at] == 0x21:
        at = skip_blocks(at + 2)
        continue
    if image == 3:
        d[at + 9] |= 0x80 | (bits - 1)
        d[at + 10:at + 10] = table
    packed = d[at + 9]
    at += 10 + (3 * (2 << (packed & 7)) if packed & 0x80 else 0)
    at = skip_blocks(at + 1)
    image += 1
open('gif_anim.gif', 'wb').write(d)
PY
"$im" gif_anim.gif -coalesce -depth 8 rgba:gif_anim.rgba
ls -l "$out"
