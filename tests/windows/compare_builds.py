#!/usr/bin/env python3
"""The Windows build paints the same pixels as the Linux build.

Runs the same program of both builds and compares what they write, pixel by
pixel:
- dayarc-pixel-probe: every built-in image decoded and scaled for the screen
  (libpng, libjpeg-turbo, the bilinear resampling), and whole frames for
  fixed day ratios and fixed moments (blending, layers, canvas, the sky arc
  and the solar clock: everything that calls the maths library);
- dayarc-render, where both builds have it, through its command line.
Prints a table of differing pixels per image and fails on any difference.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import Wine, windows_path  # noqa: E402

SIZE = "1366x768"
RATIOS = ["0", "0.1", "0.25", "0.4", "0.499", "0.5", "0.6", "0.75", "0.9", "0.999"]
# Universal time (the zone below); in Zurich: night, sunrise, noon, dusk.
MOMENTS = ["2024-06-21 01:00", "2024-06-21 03:40", "2024-06-21 11:25", "2024-06-21 19:30",
           "2024-12-21 12:00", "2024-03-20 17:30"]
PLACE = ["--lat", "47°22'N", "--lon", "8°33'E"]


def read_pam(path):
    with open(path, "rb") as f:
        data = f.read()
    end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    fields = dict(line.split(" ", 1) for line in data[:end].decode("ascii").splitlines()[1:-1])
    width, height, depth = int(fields["WIDTH"]), int(fields["HEIGHT"]), int(fields["DEPTH"])
    return width, height, depth, data[end:]


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    width, height = struct.unpack_from("<ii", data, 18)
    offset, = struct.unpack_from("<I", data, 10)
    stride = (width * 3 + 3) // 4 * 4
    rows = b"".join(data[offset + y * stride: offset + y * stride + width * 3] for y in range(height))
    return width, height, 3, rows


def differing_pixels(a, b):
    wa, ha, da, pa = a
    wb, hb, db, pb = b
    if (wa, ha, da) != (wb, hb, db) or len(pa) != len(pb):
        return None, max(wa * ha, wb * hb)
    if pa == pb:
        return 0, wa * ha
    count = sum(1 for i in range(0, len(pa), da) if pa[i:i + da] != pb[i:i + da])
    return count, wa * ha


def find_program(build_dir, name):
    for root, _, files in os.walk(build_dir):
        if name in files and "CMakeFiles" not in root:
            return os.path.join(root, name)
    return None


def compare(label, reader, linux_file, windows_file, results):
    if not (os.path.exists(linux_file) and os.path.exists(windows_file)):
        results.append((label, None, 0, "missing output"))
        return
    diff, total = differing_pixels(reader(linux_file), reader(windows_file))
    results.append((label, diff, total, "size differs" if diff is None else ""))


def is_nan(bits):
    return (bits >> 52) & 0x7FF == 0x7FF and bits & ((1 << 52) - 1) != 0


def ulps(a_bits, b_bits):
    """Distance of two finite doubles in units in the last place."""
    def ordered(bits):
        return bits if bits < (1 << 63) else (1 << 63) - bits
    return abs(ordered(a_bits) - ordered(b_bits))


def compare_numbers(linux_file, windows_file):
    """Reports the doubles behind the frames that differ between the builds.

    They are not held to equality: the two maths libraries may round sin,
    cos and the arc functions apart in the last bit. What must agree are the
    integers (day numbers, sun and moon positions) and the pixels."""
    if not (os.path.exists(linux_file) and os.path.exists(windows_file)):
        print("FAIL numbers.txt is missing")
        return False
    with open(linux_file) as f:
        linux_lines = f.read().split("\n")
    with open(windows_file) as f:
        windows_lines = f.read().split("\n")
    doubles = differing = worst = nan_sign = 0
    ok = len(linux_lines) == len(windows_lines)
    for a_line, b_line in zip(linux_lines, windows_lines):
        a_words, b_words = a_line.split(), b_line.split()
        if len(a_words) != len(b_words):
            ok = False
            continue
        for a, b in zip(a_words, b_words):
            if len(a) == 16 and all(c in "0123456789abcdef" for c in a):
                doubles += 1
                a_bits, b_bits = int(a, 16), int(b, 16)
                if is_nan(a_bits) and is_nan(b_bits):
                    nan_sign += a_bits != b_bits
                elif a_bits != b_bits:
                    differing += 1
                    worst = max(worst, ulps(a_bits, b_bits))
            elif a != b:
                print(f"FAIL integer differs: {a_line!r} vs {b_line!r}")
                ok = False
    print(f"doubles behind the frames: {differing} of {doubles} differ, by at most {worst} ulp; "
          f"{nan_sign} not-a-numbers differ only in their bits (sign or payload)")
    return ok


def run(command, what, **kwargs):
    result = subprocess.run(command, capture_output=True, **kwargs)
    if result.returncode != 0:
        print(f"FAIL {what}: exit {result.returncode}\n{result.stderr.decode('utf-8', 'replace')}")
        return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", required=True)
    parser.add_argument("--windows-build", required=True)
    parser.add_argument("--linux-build", required=True)
    args = parser.parse_args()
    wine = Wine(args.wine)
    results = []
    ok = True

    probe_linux = find_program(args.linux_build, "dayarc-pixel-probe")
    probe_windows = find_program(args.windows_build, "dayarc-pixel-probe.exe")
    if not probe_linux or not probe_windows:
        print("FAIL dayarc-pixel-probe is missing from a build (the build script makes both)")
        return 1
    with tempfile.TemporaryDirectory(prefix="dayarc-compare-") as work:
        out_linux = os.path.join(work, "linux")
        out_windows = os.path.join(work, "windows")
        os.makedirs(out_linux)
        os.makedirs(out_windows)
        # The same zone for both. msvcrt reads TZ too, but not the rules
        # after a comma of a POSIX zone, so the zone has no daylight time.
        env = dict(os.environ, TZ="UTC0")
        ok &= run([probe_linux, SIZE, out_linux], "Linux dayarc-pixel-probe", env=env)
        ok &= run([args.wine, probe_windows, SIZE, windows_path(out_windows).replace("\\", "/")],
                  "Windows dayarc-pixel-probe", env=env)
        ok &= compare_numbers(os.path.join(out_linux, "numbers.txt"), os.path.join(out_windows, "numbers.txt"))
        names = sorted((set(os.listdir(out_linux)) | set(os.listdir(out_windows))) - {"numbers.txt"})
        for name in names:
            reader = read_pam if name.endswith(".pam") else read_bmp
            compare(name[:-4], reader, os.path.join(out_linux, name), os.path.join(out_windows, name), results)

        render_linux = find_program(args.linux_build, "dayarc-render")
        render_windows = find_program(args.windows_build, "dayarc-render.exe")
        if render_linux and render_windows:
            cases = [(f"frame ratio {r}", ["--ratio", r]) for r in RATIOS]
            cases += [(f"frame at {m}", ["--at", m] + PLACE) for m in MOMENTS]
            for i, (label, options) in enumerate(cases):
                lin = os.path.join(work, f"render{i}-linux.bmp")
                win = os.path.join(work, f"render{i}-windows.bmp")
                common = ["--size", SIZE] + options
                ok &= run([render_linux] + common + ["-o", lin], f"Linux dayarc-render {label}", env=env)
                ok &= run([args.wine, render_windows] + common + ["-o", windows_path(win).replace("\\", "/")],
                          f"Windows dayarc-render {label}", env=env)
                compare(label, read_bmp, lin, win, results)
        else:
            print("note: dayarc-render is not in both builds; frames are not compared")

    print(f"{'image':40} {'differing pixels':>18} {'of':>10}")
    for label, diff, total, note in results:
        shown = "-" if diff is None else str(diff)
        print(f"{label:40} {shown:>18} {total:>10} {note}")
        ok &= diff == 0
    print("the builds agree" if ok else "the builds differ")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
