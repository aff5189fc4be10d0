#!/usr/bin/python3
"""Rebuild the sixteen wallpaper images in assets/ from the sources in tools/art/.

    /usr/bin/python3 tools/art/build.py [--out DIR]

The shapes are SVG files in tools/art/svg/, rendered by rsvg-convert; the cloud
strips and the canvas are made here with numpy. Every random choice comes from a
fixed seed, so two runs write the same bytes.
"""
import argparse
import io
import re
import subprocess
import sys
from pathlib import Path

import numpy as np
from PIL import Image

HERE = Path(__file__).resolve().parent
SVG_DIR = HERE / "svg"
DEFAULT_OUT = HERE.parent.parent / "assets"


# ---------------------------------------------------------------- SVG shapes

def render_svg(name, palette=None, crop_top=0):
    """Renders svg/<name>; palette replaces the drawing's own style sheet, crop_top
    cuts that many rows off the top of the page."""
    text = (SVG_DIR / name).read_text()
    if palette is not None:
        css = (SVG_DIR / palette).read_text()
        text, n = re.subn(r'(<style id="palette">).*?(</style>)',
                          lambda m: m.group(1) + "\n" + css + m.group(2), text, flags=re.S)
        assert n == 1, name
    if crop_top:
        m = re.search(r'width="(\d+)" height="(\d+)" viewBox="0 0 (\d+) (\d+)"', text)
        w, h = int(m.group(1)), int(m.group(2)) - crop_top
        text = text.replace(m.group(0), f'width="{w}" height="{h}" viewBox="0 {crop_top} {w} {h}"')
    png = subprocess.run(["rsvg-convert", "--format", "png"], input=text.encode(),
                         capture_output=True, check=True).stdout
    return np.array(Image.open(io.BytesIO(png)).convert("RGBA"))


# ------------------------------------------------------------ pixel helpers

def bleed_colour(rgba):
    """Gives every fully transparent pixel the colour of the nearest drawn ones.

    The program scales the layers with a bilinear filter on straight (not
    premultiplied) alpha, so the colour hidden under alpha 0 leaks into every
    anti-aliased edge; black there would draw a dark fringe round each shape."""
    alpha = rgba[..., 3].astype(np.float64) / 255.0
    weight = alpha
    colour = rgba[..., :3].astype(np.float64) * weight[..., None]
    levels = []
    while True:
        levels.append((colour, weight))
        h, w = weight.shape
        if h == 1 and w == 1:
            break
        ph, pw = h + (h & 1), w + (w & 1)
        colour = np.pad(colour, ((0, ph - h), (0, pw - w), (0, 0)))
        weight = np.pad(weight, ((0, ph - h), (0, pw - w)))
        colour = colour.reshape(ph // 2, 2, pw // 2, 2, 3).sum(axis=(1, 3))
        weight = weight.reshape(ph // 2, 2, pw // 2, 2).sum(axis=(1, 3))
    filled = np.zeros((1, 1, 3)) + 128.0
    for colour, weight in reversed(levels):
        h, w = weight.shape
        coarse = np.repeat(np.repeat(filled, 2, axis=0), 2, axis=1)[:h, :w]
        mean = colour / np.maximum(weight, 1e-9)[..., None]
        filled = np.where((weight > 1e-6)[..., None], mean, coarse)
    out = rgba.copy()
    hidden = rgba[..., 3] == 0
    out[hidden, :3] = np.clip(np.rint(filled[hidden]), 0, 255).astype(np.uint8)
    return out


# Every row unfiltered: on these flat-coloured images that compresses about
# as well as the adaptive filters and decodes three to four times faster
# (the Paeth filter alone was a third of the program's start-up). No colour
# type or bit depth reduction: the program reads 8-bit RGBA.
OPTIPNG = ["optipng", "-quiet", "-force", "-nx", "-f0", "-zc9", "-zm9", "-zs0,1,3", "-zw32k"]


def save_png(rgba, path, size):
    assert rgba.shape == (size[1], size[0], 4), (path, rgba.shape, size)
    assert rgba.dtype == np.uint8
    Image.fromarray(bleed_colour(rgba), "RGBA").save(path, optimize=True)
    subprocess.run(OPTIPNG + [str(path)], check=True)


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def blur(img, radius):
    """Separable box blur, three passes: close enough to a Gaussian."""
    out = img.astype(np.float64)
    for axis in (0, 1):
        for _ in range(3):
            pad = [(0, 0)] * out.ndim
            pad[axis] = (radius + 1, radius)
            c = np.cumsum(np.pad(out, pad, mode="edge"), axis=axis)
            n = out.shape[axis]
            hi = np.take(c, np.arange(2 * radius + 1, 2 * radius + 1 + n), axis=axis)
            lo = np.take(c, np.arange(0, n), axis=axis)
            out = (hi - lo) / (2 * radius + 1)
    return out


def value_noise(rng, shape, cell):
    """Smooth random field in [0, 1] with features about cell pixels wide."""
    h, w = shape
    gh, gw = h // cell + 3, w // cell + 3
    grid = rng.random((gh, gw))
    y = np.arange(h) / cell
    x = np.arange(w) / cell
    y0, x0 = y.astype(int), x.astype(int)
    fy = smoothstep(0, 1, y - y0)[:, None]
    fx = smoothstep(0, 1, x - x0)[None, :]
    a = grid[y0][:, x0]
    b = grid[y0][:, x0 + 1]
    c = grid[y0 + 1][:, x0]
    d = grid[y0 + 1][:, x0 + 1]
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


# -------------------------------------------------------------- cloud strips

CLOUDS = {
    # name: (width, height, seed, mean alpha, night)
    "Day/DayCloud1.png": (390, 1189, 11, 25.0, False),
    "Day/DayCloud2.png": (381, 1193, 12, 26.0, False),
    "Day/DayCloud3.png": (317, 1206, 13, 31.0, False),
    "Night/NightCloud1.png": (377, 1177, 21, 10.0, True),
    "Night/NightCloud2.png": (383, 1181, 22, 10.0, True),
    "Night/NightCloud3.png": (326, 1193, 23, 12.0, True),
}

DAY_SPECKLE = np.array([255, 254, 246])
DAY_RIM = np.array([246, 214, 132])
NIGHT_SPECKLE = np.array([196, 218, 248])


def cloud_strip(width, height, seed, mean_alpha, night):
    """A tall band hanging from the top edge: its right side a row of round lobes
    with a lit rim, its body speckled in patches and thinning out to the left and
    the bottom."""
    rng = np.random.default_rng(seed)
    ys, xs = np.mgrid[0:height, 0:width].astype(np.float64)
    t = ys / height
    phase = rng.uniform(-0.3, 0.3)

    def edge_x(tt):
        # a gentle bow to the right that swings back as the band falls
        return width * (0.60 + 0.17 * np.sin(np.pi * (1.15 * tt + 0.05 + phase)) - 0.05 * tt)

    right = edge_x(t)
    band = width * (0.50 - 0.18 * t)
    left = right - band

    # signed distance (negative inside) to the union of the band and its lobes
    dist = xs - right
    y = -30.0
    while y < height * 0.92:
        r = rng.uniform(16, 42) * (1.0 - 0.3 * y / height)
        yc = y + r
        xc = edge_x(yc / height) - rng.uniform(0.15, 0.45) * r
        dist = np.minimum(dist, np.hypot(xs - xc, ys - yc) - r)
        y += r * rng.uniform(1.3, 1.75)

    inside = smoothstep(0.8, -0.8, dist)
    depth = np.clip(-dist, 0, None)
    across = smoothstep(left - width * 0.15, right, xs)
    fall = 1.0 - smoothstep(0.5, 0.95, t)
    patches = smoothstep(0.25, 0.85, value_noise(rng, (height, width), 34))
    density = inside * across * fall * (0.35 + 0.65 * patches)

    # speckles: soft dots of many sizes, most of them near the lit edge
    n = int(width * height * (0.02 if not night else 0.03))
    px = rng.uniform(0, width, n)
    py = rng.uniform(-10, height, n)
    keep = rng.random(n) < density[np.clip(py.astype(int), 0, height - 1),
                                   np.clip(px.astype(int), 0, width - 1)] ** 1.5
    px, py = px[keep], py[keep]
    radius = rng.uniform(0.7, 2.6, px.size) ** 1.5
    strength = rng.uniform(0.25, 0.9, px.size) * (0.45 if night else 1.0)
    speck = np.zeros((height, width))
    for x0, y0, r, s in zip(px, py, radius, strength):
        ext = int(r + 3)
        xa, xb = max(int(x0) - ext, 0), min(int(x0) + ext + 1, width)
        ya, yb = max(int(y0) - ext, 0), min(int(y0) + ext + 1, height)
        if xa >= xb or ya >= yb:
            continue
        d = np.hypot(xs[ya:yb, xa:xb] - x0, ys[ya:yb, xa:xb] - y0)
        dot = s * smoothstep(r + 1.0, r - 0.8, d)
        np.maximum(speck[ya:yb, xa:xb], dot, out=speck[ya:yb, xa:xb])

    # the rim comes and goes a little along its length
    flicker = 0.55 + 0.45 * smoothstep(0.2, 0.7, value_noise(rng, (height, width), 60))
    rim_line = smoothstep(2.2, 0.9, np.abs(dist + 1.6)) * fall * flicker
    body = inside * smoothstep(46, 0, depth) * fall * (0.6 + 0.4 * patches)
    if night:
        # at night the strip is a faint veil: haze carries most of the alpha and
        # no speckle may outshine the stars
        haze = 0.16 * inside * across * fall * (0.4 + 0.6 * patches) + 0.12 * body
        alpha = np.minimum(np.maximum(np.maximum(0.9 * speck, haze), 0.5 * rim_line), 1.0)
        colour = np.broadcast_to(NIGHT_SPECKLE, (height, width, 3)).astype(np.float64)
    else:
        body = 0.26 * body + 0.05 * inside * across * fall
        rim = 0.75 * rim_line
        alpha = np.maximum(np.maximum(0.85 * speck, body), rim)
        share = np.clip(rim / np.maximum(alpha, 1e-6), 0, 1)[..., None]
        colour = DAY_SPECKLE * (1 - share) + DAY_RIM * share

    # no hard border: fade to nothing over the outermost pixels
    edge = (smoothstep(0, 10, xs) * smoothstep(width - 1, width - 11, xs) * smoothstep(0, 4, ys)
            * smoothstep(height - 1, height - 11, ys))
    alpha = alpha * edge

    # scale to the catalogue's mean alpha
    ceiling = 110.0 if night else 255.0
    lo, hi = 0.1, 10.0
    for _ in range(60):
        k = (lo + hi) / 2
        if np.clip(alpha * k * 255, 0, ceiling).mean() < mean_alpha:
            lo = k
        else:
            hi = k
    a8 = np.rint(np.clip(alpha * lo * 255, 0, ceiling)).astype(np.uint8)
    out = np.zeros((height, width, 4), np.uint8)
    out[..., :3] = np.rint(colour).astype(np.uint8)
    out[..., 3] = a8
    return out


# -------------------------------------------------------------------- canvas

def canvas_texture(width=2048, height=1365, seed=5):
    """A plain weave of coarse, uneven threads, lit from the upper left and
    photographed a little darker at the edges; channels centred near 128."""
    rng = np.random.default_rng(seed)
    ys, xs = np.mgrid[0:height, 0:width].astype(np.float64)
    period = 8.0
    # threads wander a little, as real yarn does
    wx = xs + 4.4 * (value_noise(rng, (height, width), 90) - 0.5) + 1.6 * (value_noise(rng, (height, width), 23) - 0.5)
    wy = ys + 4.4 * (value_noise(rng, (height, width), 90) - 0.5) + 1.6 * (value_noise(rng, (height, width), 23) - 0.5)
    u, v = wx / period, wy / period
    iu, iv = np.floor(u), np.floor(v)
    fu, fv = u - iu, v - iv
    # each thread has its own thickness and tone along its length
    warp_tone = rng.normal(0, 0.09, int(width / period) + 8)
    weft_tone = rng.normal(0, 0.09, int(height / period) + 8)
    iu_i = (iu.astype(int) + 2) % warp_tone.size
    iv_i = (iv.astype(int) + 2) % weft_tone.size
    slub_w = value_noise(rng, (height, width), 40)
    slub_h = value_noise(rng, (height, width), 40)
    warp_on_top = ((iu + iv) % 2) == 0
    # across a thread: a rounded profile; along it: it dips where it goes under
    warp_width = rng.uniform(0.85, 1.05, warp_tone.size)[iu_i]
    weft_width = rng.uniform(0.85, 1.05, weft_tone.size)[iv_i]
    warp_across = np.sin(np.pi * np.clip((fu - 0.5) / warp_width + 0.5, 0, 1)) ** 0.6
    weft_across = np.sin(np.pi * np.clip((fv - 0.5) / weft_width + 0.5, 0, 1)) ** 0.6
    warp_along = 0.5 + 0.5 * np.sin(np.pi * fv) ** 0.8
    weft_along = 0.5 + 0.5 * np.sin(np.pi * fu) ** 0.8
    warp = warp_across * warp_along * (1 + warp_tone[iu_i] + 0.12 * (slub_w - 0.5))
    weft = weft_across * weft_along * (1 + weft_tone[iv_i] + 0.12 * (slub_h - 0.5))
    # light from the upper left: the top-left flank of each thread is brighter
    warp = warp * (1 + 0.18 * np.cos(np.pi * fu))
    weft = weft * (1 + 0.18 * np.cos(np.pi * fv))
    gap = 0.3
    relief = np.where(warp_on_top, np.maximum(warp, gap * weft), np.maximum(weft, gap * warp))

    # fibres: fine streaks along the thread on top
    fibre_h = blur(rng.normal(0, 1, (height, width)), 1)
    fibre_h = np.cumsum(fibre_h, axis=1)
    fibre_h -= blur(fibre_h, 6)
    fibre_v = blur(rng.normal(0, 1, (height, width)), 1)
    fibre_v = np.cumsum(fibre_v, axis=0)
    fibre_v -= blur(fibre_v, 6)
    fibre = np.where(warp_on_top, fibre_v, fibre_h)
    fibre /= fibre.std()

    shade = relief + 0.08 * fibre
    # uneven light across the sheet, and the darker edges of a photograph
    light = (1 + 0.06 * (value_noise(rng, (height, width), 400) - 0.5)
             + 0.05 * (value_noise(rng, (height, width), 120) - 0.5))
    cx, cy = (xs / width - 0.5) * 2, (ys / height - 0.5) * 2
    vignette = 1 - 0.13 * np.clip(cx * cx * 0.8 + cy * cy * 0.8, 0, None) ** 1.5
    lum = shade * light * vignette
    lum = (lum - lum.mean()) / lum.std()

    # a slight camera blur softens the pixel-sharp weave
    lum = blur(lum, 1) * 0.65 + lum * 0.35
    lum = (lum - lum.mean()) / lum.std()
    grain = rng.normal(0, 1, (height, width))
    mean = np.array([148.0, 127.0, 101.0])
    spread = np.array([21.0, 19.0, 16.0])
    rgb = mean + lum[..., None] * spread + grain[..., None] * 2.5
    return np.clip(np.rint(rgb), 0, 255).astype(np.uint8)


# ---------------------------------------------------------------------- main

SVG_IMAGES = [
    # (resource name, size, svg source, palette, rows cut off the top)
    ("Day/Zadovaza.png", (688, 664), "figure.svg", None, 0),
    ("Day/Sun.png", (400, 402), "sun.svg", None, 0),
    ("Day/Landscape.png", (2048, 773), "landscape.svg", None, 0),
    ("Night/Doze.png", (688, 664), "figure.svg", "figure-night.css", 0),
    ("Night/Moon.png", (273, 273), "moon.svg", None, 0),
    ("Night/LandscapeNight.png", (2048, 698), "landscape.svg", "landscape-night.css", 75),
    ("Night/Stars.png", (1312, 987), "stars.svg", None, 0),
    ("Night/FallingStar.png", (323, 144), "falling_star.svg", None, 0),
    ("Night/Triangle.png", (202, 195), "triangle.svg", None, 0),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=DEFAULT_OUT, help="assets folder to write")
    parser.add_argument("only", nargs="*", help="resource names to build (default: all)")
    args = parser.parse_args()
    wanted = set(args.only)
    known = {entry[0] for entry in SVG_IMAGES} | set(CLOUDS) | {"CanvasTexture.jpg"}
    if wanted - known:
        parser.error("no such image: " + ", ".join(sorted(wanted - known)))

    def want(name):
        return not wanted or name in wanted

    for sub in ("Day", "Night"):
        (args.out / sub).mkdir(parents=True, exist_ok=True)
    for name, size, svg, palette, crop in SVG_IMAGES:
        if want(name):
            save_png(render_svg(svg, palette, crop), args.out / name, size)
            print(name, file=sys.stderr)
    for name, (w, h, seed, mean_alpha, night) in CLOUDS.items():
        if want(name):
            save_png(cloud_strip(w, h, seed, mean_alpha, night), args.out / name, (w, h))
            print(name, file=sys.stderr)
    if want("CanvasTexture.jpg"):
        Image.fromarray(canvas_texture(), "RGB").save(
            args.out / "CanvasTexture.jpg", quality=90, optimize=True, progressive=False)
        print("CanvasTexture.jpg", file=sys.stderr)


if __name__ == "__main__":
    main()
