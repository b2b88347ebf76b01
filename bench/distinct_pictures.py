#!/usr/bin/env python3
"""Writes COUNT different photo-like JPEGs of WIDTH x HEIGHT as OUT_DIR/00001.jpg, 00002.jpg, ...

    distinct_pictures.py OUT_DIR COUNT WIDTH HEIGHT SEED

Each picture has a layout of its own, drawn here small: a smooth field of random colours (the areas'
size varies from picture to picture) with a few flat patches over it, as objects make in a
photograph. ffmpeg enlarges the layouts, overlays a mid-sized texture and fine grain (both seeded from
SEED, so two runs with other seeds do not share them) and writes them as JPEGs with chroma halved,
about 0.7 MB for 5 MP. Drawing in Python and enlarging in one ffmpeg process keeps the cost per
picture low: 2,000 pictures of 2560 x 1920 take about 6 minutes on one core.

The same arguments give the same files: Python's Mersenne Twister and ffmpeg's noise are both fixed
by their seeds."""

import os
import random
import subprocess
import sys

# Long side of the drawn layout; ffmpeg enlarges it to the picture's size.
LAYOUT_SIDE = 64


def layout(rng, width, height):
    cols, rows = rng.randint(2, 7), rng.randint(2, 6)
    grid = [[[rng.randint(0, 255) for _ in range(3)] for _ in range(cols + 1)] for _ in range(rows + 1)]
    pixels = bytearray(width * height * 3)
    for y in range(height):
        gy = y * rows / (height - 1)
        r0 = min(int(gy), rows - 1)
        fy = gy - r0
        upper_row, lower_row = grid[r0], grid[r0 + 1]
        for x in range(width):
            gx = x * cols / (width - 1)
            c0 = min(int(gx), cols - 1)
            fx = gx - c0
            at = (y * width + x) * 3
            for c in range(3):
                upper = upper_row[c0][c] + (upper_row[c0 + 1][c] - upper_row[c0][c]) * fx
                lower = lower_row[c0][c] + (lower_row[c0 + 1][c] - lower_row[c0][c]) * fx
                pixels[at + c] = int(upper + (lower - upper) * fy)
    for _ in range(rng.randint(2, 6)):
        w, h = rng.randint(width // 8, width // 2), rng.randint(height // 8, height // 2)
        left, top = rng.randint(0, width - w), rng.randint(0, height - h)
        colour = bytes(rng.randint(0, 255) for _ in range(3))
        for y in range(top, top + h):
            at = (y * width + left) * 3
            pixels[at:at + w * 3] = colour * w
    return pixels


def main():
    out_dir = sys.argv[1]
    count, width, height, seed = (int(a) for a in sys.argv[2:6])
    scale = LAYOUT_SIDE / max(width, height)
    lw, lh = max(8, round(width * scale)), max(8, round(height * scale))
    # The texture is drawn at an eighth of the size, so its grains are about 8 pixels wide.
    tw, th = max(8, width // 8), max(8, height // 8)
    noise_seed = seed % 2147483647
    graph = (f"[0]scale={width}:{height}:flags=bicubic,format=gbrp[layout];"
             f"[1]format=gray,noise=alls=90:allf=t+u:all_seed={noise_seed},"
             f"scale={width}:{height}:flags=bicubic,format=gbrp[texture];"
             f"[layout][texture]blend=all_mode=overlay:all_opacity=0.35,"
             f"noise=alls=12:allf=t+u:all_seed={noise_seed + 1},format=yuvj420p")
    os.makedirs(out_dir, exist_ok=True)
    ffmpeg = subprocess.Popen(
        ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
         "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", f"{lw}x{lh}", "-r", "25", "-i", "-",
         "-f", "lavfi", "-i", f"color=c=gray:s={tw}x{th}:r=25",
         "-filter_complex", graph, "-frames:v", str(count), "-c:v", "mjpeg", "-q:v", "2",
         os.path.join(out_dir, "%05d.jpg")],
        stdin=subprocess.PIPE)
    rng = random.Random(seed)
    for _ in range(count):
        ffmpeg.stdin.write(layout(rng, lw, lh))
    ffmpeg.stdin.close()
    if ffmpeg.wait() != 0:
        sys.exit("distinct_pictures: ffmpeg failed")


if __name__ == "__main__":
    main()
