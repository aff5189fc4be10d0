#!/usr/bin/python3
"""Paint whole wallpaper frames from the images in assets/, for checking the art by eye.

    /usr/bin/python3 tools/art/preview.py [--out DIR] [--size 1920x1080 ...] [--moment noon ...]

This is a quick stand-in for the program's renderer, written with numpy: the
layer positions, the sky formulas, the scaling rule and the canvas blend follow
the program, but it is not the product and its pixels need not match it exactly.
"""
import argparse
import math
from pathlib import Path

import numpy as np
from PIL import Image

ASSETS = Path(__file__).resolve().parent.parent.parent / "assets"
RENDER_WIDTH = 2048

MOMENTS = {  # name: day ratio (0 sunrise, 0.25 noon, 0.5 sunset, 0.75 midnight)
    "sunrise": 0.0,
    "morning": 0.12,
    "noon": 0.25,
    "afternoon": 0.38,
    "sunset": 0.5,
    "dusk": 0.53,
    "midnight": 0.75,
    "dawn": 0.97,
}


def load(name):
    img = Image.open(ASSETS / name)
    return np.array(img.convert("RGBA" if name.endswith(".png") else "RGB"))


def resample(img, w2, h2):
    """Bilinear on straight channels from the four nearest pixels, as the program does."""
    h, w = img.shape[:2]

    def axis(n_src, n_dst):
        u = (np.arange(n_dst, dtype=np.float32) + 0.5) * np.float32(n_src / n_dst) - 0.5
        base = np.floor(u)
        frac = u - base
        frac[base < 0] = 0
        base[base < 0] = 0
        last = base >= n_src - 1
        base[last] = n_src - 1
        frac[last] = 0
        base = base.astype(int)
        return base, np.minimum(base + 1, n_src - 1), frac

    x0, x1, fx = axis(w, w2)
    y0, y1, fy = axis(h, h2)
    src = img.astype(np.float32)
    top = src[y0][:, x0] * (1 - fx)[None, :, None] + src[y0][:, x1] * fx[None, :, None]
    bot = src[y1][:, x0] * (1 - fx)[None, :, None] + src[y1][:, x1] * fx[None, :, None]
    out = top * (1 - fy)[:, None, None] + bot * fy[:, None, None]
    return np.clip(np.trunc(out), 0, 255).astype(np.uint8)


def load_scaled(name, width, height, target_height):
    img = load(name)
    h, w = img.shape[:2]
    if target_height:
        h2 = min(target_height, h)
        w2 = w * h2 // h
    else:
        w2 = (w * width - 1) // RENDER_WIDTH + 1
        h2 = (h * width - 1) // RENDER_WIDTH + 1
    return resample(img, w2, h2)


def blend_color(a, b, w):
    """a, b: (..., 4) integer ARGB-free channel arrays; w: weight array (...)."""
    w = np.asarray(w, dtype=np.int64)[..., None]
    return (a.astype(np.int64) * (255 - w) + b.astype(np.int64) * w) >> 8


def rgb(word):
    return np.array([(word >> 16) & 255, (word >> 8) & 255, word & 255, word >> 24], np.int64)


def blend_pixmap(dst, src, x, y):
    h, w = dst.shape[:2]
    sh, sw = src.shape[:2]
    ya, yb = max(0, y), min(y + sh, h)
    xa, xb = max(0, x), min(x + sw, w)
    if ya >= yb or xa >= xb:
        return
    d = dst[ya:yb, xa:xb].astype(np.int64)
    s = src[ya - y:yb - y, xa - x:xb - x].astype(np.int64)
    e = (s[..., 3:4] * 255) >> 8
    f = 255 - e
    d[..., :3] = (d[..., :3] * f + s[..., :3] * e) >> 8
    d[..., 3:4] = (d[..., 3:4] * f + e * e) >> 8
    dst[ya:yb, xa:xb] = d.astype(np.uint8)


class Scene:
    def __init__(self, width, height):
        self.w, self.h = width, height
        ld = lambda n, t=0: load_scaled(n, width, height, t)
        self.zadovaza = ld("Day/Zadovaza.png")
        self.sun = ld("Day/Sun.png")
        self.landscape = ld("Day/Landscape.png")
        self.clouds = [ld(f"Day/DayCloud{i}.png", height) for i in (1, 2, 3)]
        self.doze = ld("Night/Doze.png")
        self.moon = ld("Night/Moon.png")
        self.landscape_night = ld("Night/LandscapeNight.png")
        self.stars = ld("Night/Stars.png")
        self.falling_star = ld("Night/FallingStar.png")
        self.night_clouds = [ld(f"Night/NightCloud{i}.png", height) for i in (1, 2, 3)]
        self.triangle = ld("Night/Triangle.png")
        canvas = load("CanvasTexture.jpg")
        th, tw = canvas.shape[:2]
        if width / tw > height / th:
            canvas = resample(canvas, width, th * width // tw)
        else:
            canvas = resample(canvas, tw * height // th, height)
        self.canvas = canvas[:height, :width]

    def arc(self, ratio):
        W, H = float(self.w), float(self.h)
        R = H / 8 + 0.5 * W * W / H
        cx, cy = 0.5 * W, R + 0.25 * H
        alpha = math.degrees(math.asin(0.5 * W / R))

        def at(t):
            theta = math.radians(-alpha * (1 - t) + alpha * t)
            return int(cx + R * math.sin(theta)), int(cy - R * math.cos(theta))

        return at(2 * ratio), at(2 * ratio - 1)

    def frame(self, ratio):
        W, H = self.w, self.h
        ys, xs = np.mgrid[0:H, 0:W]
        (sx, sy), (mx, my) = self.arc(ratio)
        if ratio <= 0.5:
            d = np.sqrt((sx - xs) ** 2.0 + (sy - ys) ** 2.0)
            r1, r2 = 1000 * W / 1680, 1500 * W / 1680
            inner = blend_color(rgb(0xFFFFFBCD), rgb(0xFFFFDDCD), np.trunc(d * 255 / r1))
            outer = blend_color(rgb(0xFFFFDDCD), rgb(0xFFFFC8B2),
                                np.trunc(np.minimum((d - r1) * 255 / (r1 + r2), 255)))
            sky = np.where((d < r1)[..., None], inner, outer)
            a = np.degrees(np.arctan2(ys - sy, xs - sx))
            p = np.fmod(a + 360, 36)
            q = np.clip(1.8 - np.abs(p - 10) / 5, None, 1)
            q = np.clip(q, 0, None)
            img = blend_color(sky, rgb(0xFFFFFFD2), np.trunc(q * 120)).astype(np.uint8)
            blend_pixmap(img, self.sun, sx - self.sun.shape[1] // 2, sy - self.sun.shape[0] // 2)
            progress = 2 * ratio
            for cloud, base, off, span in ((self.clouds[2], 0.5, 200, 0.5),
                                           (self.clouds[1], 0.5, 100, 0.4),
                                           (self.clouds[0], 0.5, -50, 0.3)):
                blend_pixmap(img, cloud, int(base * W + off + progress * W * span), -20)
            blend_pixmap(img, self.landscape, 0, H - self.landscape.shape[0])
            blend_pixmap(img, self.zadovaza, 10, H - self.zadovaza.shape[0] - 10)
        else:
            g = blend_color(rgb(0xFF504D9D), rgb(0xFF4D919D), (ys * 256) // H)
            hw = (2 * W) // 5
            e = blend_color(rgb(0x00343265), rgb(0xAA7231BB), (np.maximum(xs - W + hw, 0) * 256) // hw)
            f = blend_color(g, e, e[..., 3])
            m = self.moon.shape[1]
            dist = np.trunc(np.sqrt((mx - xs) ** 2.0 + (my - ys) ** 2.0)).astype(np.int64)
            halo = np.clip(255 - ((dist - m // 2) * 256) // m, 0, 255)
            lum = blend_color(rgb(0), rgb(0x40FFFFFF), halo)
            img = blend_color(f, lum, lum[..., 3]).astype(np.uint8)
            blend_pixmap(img, self.stars, 50, 10)
            blend_pixmap(img, self.moon, mx - self.moon.shape[1] // 2, my - self.moon.shape[0] // 2)
            progress = 2 * (ratio - 0.5)
            for layer, base, off, span, y in ((self.night_clouds[2], 0.5, 200, 0.5, -20),
                                              (self.night_clouds[1], 0.5, 100, 0.4, -20),
                                              (self.night_clouds[0], 0.5, 0, 0.3, -20),
                                              (self.falling_star, 0.7, 0, 0.3, 200),
                                              (self.triangle, 0.5, 0, 0.3, 50)):
                blend_pixmap(img, layer, int(base * W + off + progress * W * span), y)
            blend_pixmap(img, self.landscape_night, 0, H - self.landscape_night.shape[0])
            blend_pixmap(img, self.doze, 10, H - self.doze.shape[0] - 10)
        p = img[..., :3].astype(np.int64)
        q = self.canvas.astype(np.int64)
        s = (2 * q * (255 - p)) >> 8
        return ((p * (p + s)) >> 8).astype(np.uint8)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=Path("/tmp/dayarc-preview"))
    parser.add_argument("--size", nargs="*", default=["1920x1080", "1366x768"])
    parser.add_argument("--moment", nargs="*", default=["sunrise", "noon", "sunset", "dusk", "midnight", "dawn"],
                        choices=list(MOMENTS))
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    for size in args.size:
        w, h = map(int, size.split("x"))
        scene = Scene(w, h)
        for name in args.moment:
            path = args.out / f"{w}x{h}-{name}.png"
            Image.fromarray(scene.frame(MOMENTS[name]), "RGB").save(path)
            print(path)


if __name__ == "__main__":
    main()
