#!/usr/bin/env bash
# Writes ffmpeg_testsrc.swf: three 64x48 test-pattern frames as an uncompressed SWF from ffmpeg's
# own SWF muxer, an outside writer for the shape-record tests.
set -euo pipefail
cd "$(dirname "$0")"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=12 -frames:v 3 \
  -c:v mjpeg -f swf ffmpeg_testsrc.swf
