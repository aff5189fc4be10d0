#!/usr/bin/python3
"""Compares a screen capture (xwd, PNG as grim and gnome-screenshot write,
or binary PPM as grim -t ppm writes) with a 24-bit bottom-up BMP.

compare_root.py CAPTURE FILE.bmp [--at X,Y] [--crop X,Y,W,H]
    exit 0 when the file's pixels are the capture's; --at puts the file's
    top-left corner at (X, Y) of the capture (a monitor's place), --crop
    compares only that rectangle of the file (to skip panels and icons)
compare_root.py CAPTURE FILE.bmp@X,Y [FILE.bmp@X,Y ...] [--black]
    each file's pixels at (X, Y) of the capture (one file a monitor); with
    --black every pixel that none of them covers is black
compare_root.py CAPTURE --colour RRGGBB   exit 0 when every pixel is it
"""
import re
import struct
import sys
import zlib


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


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, bits, colour, _compression, _filter, interlace = header
    if bits != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"{path}: unsupported PNG (depth {bits}, colour type {colour}, interlace {interlace})")
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        if step == 4:
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[0::4], line[1::4], line[2::4]
            rows.append(bytes(rgb))
        else:
            rows.append(bytes(line))
    return width, height, rows


def read_capture(path):
    with open(path, "rb") as f:
        magic = f.read(8)
    if magic.startswith(b"P6"):
        return read_ppm(path)
    return read_png(path) if magic == b"\x89PNG\r\n\x1a\n" else read_xwd(path)


def read_ppm(path):
    """A binary 8-bit PPM, as grim -t ppm and ImageMagick write it (fast to read)."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit(f"{path}: not a binary 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at:at + width * height * 3]
    if len(pixels) != width * height * 3:
        sys.exit(f"{path}: truncated capture")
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


def numbers(text, count):
    values = [int(v) for v in text.split(",")]
    if len(values) != count:
        sys.exit(f"expected {count} numbers: {text}")
    return values


def first_difference(a, b):
    return next(i for i in range(len(a) // 3) if a[3 * i:3 * i + 3] != b[3 * i:3 * i + 3])


def compare_placed(args):
    black = "--black" in args
    placed = [a for a in args[1:] if a != "--black"]
    if not placed or not all("@" in a for a in placed):
        sys.exit(__doc__)
    width, height, rows = read_capture(args[0])
    covered = [bytearray(width) for _ in range(height)]
    for item in placed:
        name, where = item.rsplit("@", 1)
        left, top = numbers(where, 2)
        pwidth, pheight, prows = read_bmp(name)
        if left < 0 or top < 0 or left + pwidth > width or top + pheight > height:
            sys.exit(f"{name} ({pwidth}x{pheight}) at {left},{top} does not fit the {width}x{height} capture")
        for y in range(pheight):
            shown = rows[top + y][3 * left:3 * (left + pwidth)]
            if shown != prows[y]:
                x = first_difference(shown, prows[y])
                sys.exit(f"{name} at {left},{top}: capture pixel ({left + x}, {top + y}) is "
                         f"{shown[3 * x:3 * x + 3].hex()}, the file's ({x}, {y}) {prows[y][3 * x:3 * x + 3].hex()}")
            covered[top + y][left:left + pwidth] = b"\1" * pwidth
    if black:
        for y, row in enumerate(rows):
            for span in re.finditer(b"\0+", bytes(covered[y])):
                shown = row[3 * span.start():3 * span.end()]
                if shown != bytes(len(shown)):
                    x = span.start() + first_difference(shown, bytes(len(shown)))
                    sys.exit(f"pixel ({x}, {y}) lies on no monitor and is {row[3 * x:3 * x + 3].hex()}, not black")


def main():
    if len(sys.argv) >= 3 and "@" in sys.argv[2]:
        compare_placed(sys.argv[1:])
        return
    if len(sys.argv) == 4 and sys.argv[2] == "--colour":
        width, height, rows = read_capture(sys.argv[1])
        colour = bytes.fromhex(sys.argv[3])
        for y, row in enumerate(rows):
            if row != colour * width:
                x = next(i for i in range(width) if row[3 * i:3 * i + 3] != colour)
                sys.exit(f"pixel ({x}, {y}) is {row[3 * x:3 * x + 3].hex()}, not {colour.hex()}")
        return
    if len(sys.argv) < 3 or len(sys.argv) % 2 == 0:
        sys.exit(__doc__)
    options = dict(zip(sys.argv[3::2], sys.argv[4::2]))
    if set(options) - {"--at", "--crop"}:
        sys.exit(__doc__)
    capture = read_capture(sys.argv[1])
    picture = read_bmp(sys.argv[2])
    if not options and capture[:2] != picture[:2]:
        sys.exit(f"sizes differ: capture {capture[0]}x{capture[1]}, file {picture[0]}x{picture[1]}")
    ax, ay = numbers(options.get("--at", "0,0"), 2)
    cx, cy, cw, ch = numbers(options.get("--crop", f"0,0,{picture[0]},{picture[1]}"), 4)
    if cx < 0 or cy < 0 or cx + cw > picture[0] or cy + ch > picture[1]:
        sys.exit(f"the crop {cx},{cy},{cw},{ch} is not inside the file's {picture[0]}x{picture[1]}")
    if ax + cx < 0 or ay + cy < 0 or ax + cx + cw > capture[0] or ay + cy + ch > capture[1]:
        sys.exit(f"the compared rectangle lies outside the capture's {capture[0]}x{capture[1]}")
    for y in range(cy, cy + ch):
        a = capture[2][ay + y][3 * (ax + cx):3 * (ax + cx + cw)]
        b = picture[2][y][3 * cx:3 * (cx + cw)]
        if a != b:
            x = next(i for i in range(cw) if a[3 * i:3 * i + 3] != b[3 * i:3 * i + 3])
            sys.exit(f"file pixel ({cx + x}, {y}): capture {a[3 * x:3 * x + 3].hex()}, file {b[3 * x:3 * x + 3].hex()}")


main()
