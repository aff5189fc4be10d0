#!/usr/bin/python3
"""Compares an xwd capture of the root window with a 24-bit bottom-up BMP.

compare_root.py CAPTURE.xwd FILE.bmp   exit 0 when every pixel is the same
compare_root.py CAPTURE.xwd --colour RRGGBB   exit 0 when every pixel is it
"""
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

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    rows = []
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


def main():
    if len(sys.argv) == 4 and sys.argv[2] == "--colour":
        width, height, rows = read_xwd(sys.argv[1])
        colour = bytes.fromhex(sys.argv[3])
        for y, row in enumerate(rows):
            if row != colour * width:
                x = next(i for i in range(width) if row[3 * i:3 * i + 3] != colour)
                sys.exit(f"pixel ({x}, {y}) is {row[3 * x:3 * x + 3].hex()}, not {colour.hex()}")
        return
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    capture = read_xwd(sys.argv[1])
    picture = read_bmp(sys.argv[2])
    if capture[:2] != picture[:2]:
        sys.exit(f"sizes differ: capture {capture[0]}x{capture[1]}, file {picture[0]}x{picture[1]}")
    for y, (a, b) in enumerate(zip(capture[2], picture[2])):
        if a != b:
            x = next(i for i in range(capture[0]) if a[3 * i:3 * i + 3] != b[3 * i:3 * i + 3])
            sys.exit(f"pixel ({x}, {y}): capture {a[3 * x:3 * x + 3].hex()}, file {b[3 * x:3 * x + 3].hex()}")


main()
