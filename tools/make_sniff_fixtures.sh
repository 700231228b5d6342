#!/bin/sh
# Makes the small media files that the media-type sniffer tests read, with the real tools that
# write those formats (ImageMagick, sox, ffmpeg). Run once; the outputs are committed so that the
# tests need none of these tools.
set -eu
out="$(cd "$(dirname "$0")/.." && pwd)/engine/core/tests/fixtures/media"
mkdir -p "$out"
cd "$out"

for kind in png jpg gif bmp tiff; do
    convert -size 4x4 xc:orange "sample.$kind"
done

sox -n -r 8000 -c 1 -b 16 sample.wav synth 0.05 sine 440

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=0.05" -c:a libmp3lame -b:a 8k \
    sample.mp3
# The same sound without an ID3 tag starts straight with an MPEG audio frame.
ff -i sample.mp3 -c copy -id3v2_version 0 -write_xing 0 sample_frames.mp3
video="testsrc=size=16x16:rate=25:duration=0.08"
ff -f lavfi -i "$video" -c:v mpeg4 sample.avi
ff -f lavfi -i "$video" -c:v mpeg4 sample_ftyp.mov
# Classic QuickTime files open with a movie atom rather than "ftyp": overwrite the 20-byte ftyp
# atom with a "free" atom of the same size, so every offset inside the file stays right.
cp sample_ftyp.mov sample.mov
[ "$(head -c 8 sample.mov | od -An -tx1 | tr -d ' \n')" = "0000001466747970" ]
printf '\000\000\000\024free\000\000\000\000\000\000\000\000\000\000\000\000' |
    dd of=sample.mov bs=1 conv=notrunc 2>/dev/null
ff -f lavfi -i "$video" -c:v flv sample.flv
ff -f lavfi -i "$video" -c:v flv -f swf sample.swf
ff -f lavfi -i "$video" -c:v wmv1 -f asf sample.asf
ff -f lavfi -i "$video" -c:v mpeg1video -f mpeg sample.mpg
ff -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=0.05" -f mmf sample.mmf
ls -l "$out"
