#!/usr/bin/python3
"""Compares a screenshot (binary PPM, as grim -t ppm writes and ImageMagick
converts to) with a 24-bit bottom-up BMP placed in it.

compare_screen.py SHOT.ppm FILE.bmp [X Y [SKIP_TOP]]
    exit 0 when the rectangle of FILE's size at X,Y (default 0,0) of the
    shot holds exactly FILE's pixels, the top SKIP_TOP rows (a panel) left
    out
compare_screen.py SHOT.ppm --colour RRGGBB X Y WIDTH HEIGHT
    exit 0 when every pixel of that rectangle is the colour
"""
import struct
import sys


def read_ppm(path):
    data = open(path, "rb").read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit(f"{path}: not a binary 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at:at + width * height * 3]
    if len(pixels) != width * height * 3:
        sys.exit(f"{path}: truncated")
    return width, height, [pixels[y * width * 3:(y + 1) * width * 3] for y in range(height)]


def read_bmp(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        sys.exit(f"{path}: not a bitmap")
    offset, = struct.unpack("<I", data[10:14])
    width, height, _planes, bpp = struct.unpack("<iiHH", data[18:30])
    if bpp != 24 or height <= 0:
        sys.exit(f"{path}: not a 24-bit bottom-up bitmap")
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        bgr = data[start:start + width * 3]
        rgb = bytearray(len(bgr))
        rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
        rows.append(bytes(rgb))
    return width, height, rows


def first_difference(a, b):
    return next(i for i in range(len(a) // 3) if a[3 * i:3 * i + 3] != b[3 * i:3 * i + 3])


def main():
    args = sys.argv[1:]
    if len(args) == 7 and args[1] == "--colour":
        shot_w, shot_h, shot = read_ppm(args[0])
        colour = bytes.fromhex(args[2])
        x, y, width, height = map(int, args[3:7])
        if x + width > shot_w or y + height > shot_h:
            sys.exit(f"the shot is {shot_w}x{shot_h}, too small for {width}x{height}+{x}+{y}")
        for row in range(y, y + height):
            part = shot[row][3 * x:3 * (x + width)]
            if part != colour * width:
                column = first_difference(part, colour * width)
                sys.exit(f"pixel ({x + column}, {row}) is {part[3 * column:3 * column + 3].hex()}, not {colour.hex()}")
        return
    if len(args) not in (2, 4, 5):
        sys.exit(__doc__)
    shot_w, shot_h, shot = read_ppm(args[0])
    width, height, picture = read_bmp(args[1])
    x, y = (int(args[2]), int(args[3])) if len(args) >= 4 else (0, 0)
    skip_top = int(args[4]) if len(args) == 5 else 0
    if x + width > shot_w or y + height > shot_h:
        sys.exit(f"the shot is {shot_w}x{shot_h}, too small for the {width}x{height} file at {x},{y}")
    for row in range(skip_top, height):
        a = shot[y + row][3 * x:3 * (x + width)]
        b = picture[row]
        if a != b:
            column = first_difference(a, b)
            sys.exit(f"pixel ({column}, {row}) of {args[1]}: shot {a[3 * column:3 * column + 3].hex()}, "
                     f"file {b[3 * column:3 * column + 3].hex()}")


main()
