#!/usr/bin/python3
"""Compares an xwd capture of the root window with 24-bit bottom-up BMPs.

compare_root.py CAPTURE.xwd FILE.bmp
    exit 0 when the capture and the file are the same size and every pixel
    is the same
compare_root.py CAPTURE.xwd FILE.bmp@X,Y [FILE.bmp@X,Y ...] [--black]
    each file's pixels at (X, Y) of the capture; with --black every pixel
    outside them is black
compare_root.py CAPTURE.xwd --colour RRGGBB
    exit 0 when every pixel is that colour
"""
import re
import struct
import sys


def read_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, depth, width, height, _xoffset, byte_order, _unit, _bit_order, _pad,
     bits_per_pixel, bytes_per_line, _visual_class, red_mask, green_mask, blue_mask, _bits_per_rgb, _entries,
     ncolors) = fields[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32) or depth < 24:
        sys.exit(f"{path}: unsupported capture (version {version}, format {pixmap_format}, {bits_per_pixel} bpp)")
    start = header_size + 12 * ncolors
    pixels = data[start:start + bytes_per_line * height]
    if len(pixels) != bytes_per_line * height:
        sys.exit(f"{path}: truncated capture")
    step = bits_per_pixel // 8
    order = "big" if byte_order == 1 else "little"
    rows = []
    if step == 4 and order == "little" and (red_mask, green_mask, blue_mask) == (0xFF0000, 0xFF00, 0xFF):
        # Xvfb's usual layout, B G R X in memory: sliced, not walked.
        for y in range(height):
            row = pixels[y * bytes_per_line:y * bytes_per_line + width * 4]
            rgb = bytearray(3 * width)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
            rows.append(bytes(rgb))
        return width, height, rows

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    for y in range(height):
        row = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        out = bytearray()
        for x in range(0, len(row), step):
            value = int.from_bytes(row[x:x + step], order)
            out += bytes((channel(value, red_mask), channel(value, green_mask), channel(value, blue_mask)))
        rows.append(bytes(out))
    return width, height, rows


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


def compare_at(capture, picture, left, top, name):
    width, height, rows = capture
    pwidth, pheight, prows = picture
    if left < 0 or top < 0 or left + pwidth > width or top + pheight > height:
        sys.exit(f"{name} ({pwidth}x{pheight}) at {left},{top} does not fit the {width}x{height} capture")
    for y in range(pheight):
        shown = rows[top + y][3 * left:3 * (left + pwidth)]
        if shown != prows[y]:
            x = first_difference(shown, prows[y])
            sys.exit(f"{name} at {left},{top}: pixel ({left + x}, {top + y}) of the capture is "
                     f"{shown[3 * x:3 * x + 3].hex()}, the file's ({x}, {y}) {prows[y][3 * x:3 * x + 3].hex()}")


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[1] == "--colour":
        width, height, rows = read_xwd(args[0])
        colour = bytes.fromhex(args[2])
        for y, row in enumerate(rows):
            if row != colour * width:
                x = first_difference(row, colour * width)
                sys.exit(f"pixel ({x}, {y}) is {row[3 * x:3 * x + 3].hex()}, not {colour.hex()}")
        return
    if len(args) == 2 and "@" not in args[1]:
        capture = read_xwd(args[0])
        picture = read_bmp(args[1])
        if capture[:2] != picture[:2]:
            sys.exit(f"sizes differ: capture {capture[0]}x{capture[1]}, file {picture[0]}x{picture[1]}")
        compare_at(capture, picture, 0, 0, args[1])
        return
    black = "--black" in args
    placed = [a for a in args[1:] if a != "--black"]
    if not placed or not all("@" in a for a in placed):
        sys.exit(__doc__)
    capture = read_xwd(args[0])
    covered = [bytearray(capture[0]) for _ in range(capture[1])]
    for item in placed:
        name, where = item.rsplit("@", 1)
        left, top = (int(v) for v in where.split(","))
        picture = read_bmp(name)
        compare_at(capture, picture, left, top, name)
        for y in range(top, top + picture[1]):
            covered[y][left:left + picture[0]] = b"\1" * picture[0]
    if black:
        for y, row in enumerate(capture[2]):
            for span in re.finditer(b"\0+", bytes(covered[y])):
                shown = row[3 * span.start():3 * span.end()]
                if shown != bytes(len(shown)):
                    x = span.start() + first_difference(shown, bytes(len(shown)))
                    sys.exit(f"pixel ({x}, {y}) lies on no monitor and is {row[3 * x:3 * x + 3].hex()}, not black")


main()
