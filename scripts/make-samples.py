#!/usr/bin/python3
"""Makes the sample photos in resources/Samples and the Welcome window's resources/Backdrop.jpg.

Run with Debian's python3:

    apt-get install -y python3-pil python3-numpy python3-skimage
    /usr/bin/python3 scripts/make-samples.py

Two samples are real photographs from scikit-image's data folder, both CC0: the cat "Chelsea"
(Stefan van der Walt) becomes "Pepper", and the coffee cup (Rachel Michetti) becomes "Chai
o'clock". They are small (451 x 300 and 600 x 400) and are kept at their own size: the string draws
a photo at most 420 pixels across, and enlarging them here would add bytes and no detail.

The others are painted here from numbers alone, with a fixed seed so every run gives the same
files: a road at golden hour, northern lights over a lake, a child's crayon drawing, a bicycle in
the hills and a night market. Each is finished like a photograph (a little grain, a soft vignette)
except the drawing, which gets paper instead. README.md beside them records where each comes from.
"""

import math
import sys
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

ROOT = Path(__file__).resolve().parent.parent
SAMPLES = ROOT / "resources" / "Samples"
SKIMAGE_DATA = Path("/usr/lib/python3/dist-packages/skimage/data")
QUALITY = 88


# ---------------------------------------------------------------- helpers

def rgb(hex_colour):
    hex_colour = hex_colour.lstrip("#")
    return np.array([int(hex_colour[i:i + 2], 16) for i in (0, 2, 4)], dtype=np.float64)


def gradient(length, stops):
    """Colours along `length` samples from (position 0..1, colour) stops."""
    t = np.linspace(0.0, 1.0, length)
    positions = [p for p, _ in stops]
    colours = np.array([c for _, c in stops])
    return np.stack([np.interp(t, positions, colours[:, k]) for k in range(3)], axis=-1)


def vertical(w, h, stops):
    return np.repeat(gradient(h, stops)[:, None, :], w, axis=1)


def smooth_noise(rng, w, h, cells_x, cells_y):
    """Value noise in 0..1: a coarse random grid enlarged with bicubic filtering."""
    grid = (rng.random((cells_y, cells_x)) * 255).astype(np.uint8)
    big = Image.fromarray(grid, "L").resize((w, h), Image.BICUBIC)
    return np.asarray(big, dtype=np.float64) / 255.0


def fractal_line(rng, n, octaves, roughness=0.5):
    """A 1-D fractal profile of n samples, roughly in -1..1."""
    out = np.zeros(n)
    amp, cells, total = 1.0, 3, 0.0
    for _ in range(octaves):
        points = rng.uniform(-1, 1, cells + 1)
        out += amp * np.interp(np.linspace(0, cells, n), np.arange(cells + 1), points)
        total += amp
        amp *= roughness
        cells *= 2
    return out / total


def below(h, w, profile):
    """Mask (h x w, 0..1, anti-aliased by a pixel) of what lies under a per-column height."""
    ys = np.arange(h)[:, None]
    return np.clip(ys - profile[None, :] + 0.5, 0.0, 1.0)


def mix(base, colour, mask):
    mask = mask[..., None] if mask.ndim == 2 else mask
    return base * (1 - mask) + np.asarray(colour) * mask


def radial(w, h, cx, cy, radius):
    ys, xs = np.mgrid[0:h, 0:w]
    return np.hypot(xs - cx, ys - cy) / radius


def finish(pixels, rng, grain=3.0, vignette=0.22):
    """A photograph's finish: a soft vignette and a little luminance grain."""
    h, w, _ = pixels.shape
    ys, xs = np.mgrid[0:h, 0:w]
    r2 = ((xs - w / 2) / (w / 2)) ** 2 + ((ys - h / 2) / (h / 2)) ** 2
    pixels = pixels * (1 - vignette * np.clip(r2 / 2, 0, 1) ** 1.2)[..., None]
    pixels = pixels + rng.normal(0, grain, (h, w))[..., None]
    return to_image(pixels)


def to_image(pixels):
    return Image.fromarray(np.clip(pixels, 0, 255).round().astype(np.uint8), "RGB")


def from_image(image):
    return np.asarray(image.convert("RGB"), dtype=np.float64)


def blur(pixels, radius):
    return from_image(to_image(pixels).filter(ImageFilter.GaussianBlur(radius)))


def blur_mask(mask, radius):
    image = Image.fromarray(np.clip(mask * 255, 0, 255).astype(np.uint8), "L")
    return np.asarray(image.filter(ImageFilter.GaussianBlur(radius)), dtype=np.float64) / 255.0


def save(image, name):
    path = SAMPLES / name if name.startswith("sample-") else ROOT / "resources" / name
    image.save(path, "JPEG", quality=QUALITY, optimize=True, progressive=False)
    print(f"{path.relative_to(ROOT)}: {image.width} x {image.height}, {path.stat().st_size // 1024} kB")


# ---------------------------------------------------------------- 2: Road trip

def road_trip(rng):
    w, h = 1200, 800
    horizon = 470
    sky = vertical(w, h, [(0, rgb("3d5a8a")), (0.35, rgb("8fa3c4")), (0.52, rgb("f2c59b")),
                          (0.59, rgb("f7a66b")), (1, rgb("f7a66b"))])
    sun_x, sun_y = 640, horizon - 38
    glow = radial(w, h, sun_x, sun_y, 420)
    sky = sky + np.exp(-glow * 3.2)[..., None] * rgb("ffb070") * 0.55
    sky = mix(sky, rgb("fff2d6"), np.clip(1.8 - radial(w, h, sun_x, sun_y, 30), 0, 1))

    # Long thin clouds, lit warm from below by the low sun.
    clouds = smooth_noise(rng, w, h, 5, 22) * (0.6 + 0.4 * smooth_noise(rng, w, h, 18, 70))
    band = np.exp(-((np.arange(h) - 190) / 120.0) ** 2)[:, None]
    cover = np.clip((clouds - 0.38) * 2.4, 0, 0.7) * band
    sky = mix(sky, rgb("f3cdbd"), cover)
    sky = mix(sky, rgb("ffd9b0"), np.clip(cover - np.roll(cover, 4, axis=0), 0, 1) * 1.5)

    pixels = sky
    # Mountain ranges, far to near, each darker and less hazy.
    ranges = [(horizon - 95, 60, "9c8fb3", 0.6), (horizon - 55, 45, "7a6b96", 0.55),
              (horizon - 18, 22, "5b4d72", 0.5)]
    for base, amp, colour, rough in ranges:
        profile = base + amp * fractal_line(rng, w, 7, rough)
        haze = np.clip((np.arange(h)[:, None] - profile[None, :]) / 140.0, 0, 1)
        layer = mix(np.broadcast_to(rgb(colour), (h, w, 3)), rgb("f2b48c"), 0.35 * (1 - haze))
        pixels = pixels * (1 - below(h, w, profile)[..., None]) + layer * below(h, w, profile)[..., None]

    # The plain: warm dry grass with darker streaks going to the horizon.
    ground = vertical(w, h, [(0, rgb("c98a55")), (horizon / h, rgb("c98a55")), (0.75, rgb("9a6a3f")),
                             (1, rgb("6e4a2d"))])
    # Patches of grass seen at a slant: noise squeezed vertically, finer towards the horizon.
    rows = np.arange(h, dtype=np.float64)
    persp = np.clip((rows - horizon) / (h - horizon), 0.02, 1)
    patches = smooth_noise(rng, w, h, 40, 260)
    fine = smooth_noise(rng, w, h, 300, 400)
    ground = ground * (0.86 + 0.2 * patches + 0.08 * fine * persp[:, None])[..., None]
    ground_mask = below(h, w, np.full(w, float(horizon)))
    pixels = mix(pixels, ground, ground_mask)
    # Sagebrush: dark tufts, small and crowded far away, larger close by.
    tufts = to_image(np.zeros((h, w, 3)))
    tdraw = ImageDraw.Draw(tufts)
    for _ in range(700):
        d = rng.random() ** 2.2
        y = horizon + 2 + d * (h - horizon)
        x = rng.uniform(0, w)
        r = 0.8 + d * 14
        tdraw.ellipse([x - r * 1.6, y - r, x + r * 1.6, y + r * 0.3], fill=(255, 255, 255))
    tuft_mask = blur_mask(from_image(tufts)[..., 0] / 255.0, 0.8)
    pixels = mix(pixels, rgb("6b5a3a"), tuft_mask * 0.75)
    # Haze where the land meets the mountains.
    haze_band = np.exp(-((rows - horizon) / 14.0) ** 2)[:, None]
    pixels = mix(pixels, rgb("e8b495"), haze_band * 0.5)

    # The road, in perspective towards a vanishing point a little right of centre.
    vx = 600.0
    ys = np.arange(h, dtype=np.float64)
    depth = np.clip(ys - horizon, 0, None)
    half = 2 + depth * 1.05
    xs = np.arange(w)[None, :]
    centre_offset = (depth * 0.08)[:, None]
    dist = np.abs(xs - (vx - centre_offset))
    road = np.clip(half[:, None] - dist + 0.5, 0, 1) * (ys[:, None] > horizon)
    asphalt = vertical(w, h, [(0, rgb("6f6a78")), (horizon / h, rgb("8a7f86")), (1, rgb("3c3a44"))])
    asphalt = asphalt * (0.94 + 0.1 * smooth_noise(rng, w, h, 300, 200))[..., None]
    pixels = mix(pixels, asphalt, road)

    # Sun glare on the road surface.
    glare = np.exp(-radial(w, h, vx, horizon + 40, 160) ** 2) * road
    pixels = pixels + glare[..., None] * rgb("ffb27a") * 0.35

    # Edge lines and the dashed centre line; dashes repeat evenly in road distance (1 / depth).
    edge = np.abs(dist - half[:, None] * 0.92) < np.maximum(0.6, half[:, None] * 0.018)
    pixels = mix(pixels, rgb("ece4d8"), edge * road * 0.9)
    distance = 400.0 / np.maximum(depth, 1.0)
    dashes = (np.floor(distance * 1.6) % 2 == 0)[:, None]
    centre = dist < np.maximum(0.5, half[:, None] * 0.022)
    pixels = mix(pixels, rgb("f4c542"), centre * dashes * (ys[:, None] > horizon + 2) * 0.95)

    # Telegraph poles along the right verge, and their wire.
    image = to_image(pixels)
    draw = ImageDraw.Draw(image)
    wire = []
    for k in range(1, 14):
        d = 330.0 / k ** 1.35
        foot_y = horizon + d
        foot_x = vx + d * 1.05 + 26 + d * 0.6
        height = d * 1.9 + 4
        width = max(1, int(d * 0.05))
        draw.line([(foot_x, foot_y), (foot_x, foot_y - height)], fill=(52, 38, 44), width=width)
        draw.line([(foot_x - height * 0.12, foot_y - height * 0.93), (foot_x + height * 0.12, foot_y - height * 0.93)],
                  fill=(52, 38, 44), width=max(1, width - 1))
        wire.append((foot_x, foot_y - height * 0.93))
    for a, b in zip(wire, wire[1:]):
        sag = (a[0] - b[0]) * 0.06
        points = [(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t + sag * 4 * t * (1 - t)) for t in np.linspace(0, 1, 20)]
        draw.line(points, fill=(60, 45, 52), width=1)
    return finish(from_image(image), rng, grain=3.5)


# ---------------------------------------------------------------- 5: Up north (portrait)

def up_north(rng):
    w, h = 960, 1200
    shore = 800
    sky = vertical(w, h, [(0, rgb("060b1e")), (0.4, rgb("0b1834")), (0.66, rgb("15314e")), (1, rgb("15314e"))])

    # Stars, a few bright ones with a soft halo.
    stars = np.zeros((h, w))
    n = 900
    sx, sy = rng.integers(0, w, n), rng.integers(0, shore, n)
    stars[sy, sx] = rng.random(n) ** 3 * 255
    stars = np.maximum(stars, blur_mask(stars / 255.0, 1.2) * 255 * 2.5)
    sky = sky + stars[..., None] * np.array([0.9, 0.95, 1.0]) * (1 - np.arange(h) / shore).clip(0, 1)[:, None, None]

    # Aurora: ribbons of curtain whose lower edge sweeps across the sky in long curves. Each is
    # bright at that edge and fades upwards, striated by fine vertical rays, and only shows over
    # part of the sky; green low, violet high, with a diffuse glow around it.
    aurora = np.zeros((h, w, 3))
    ys = np.arange(h)[:, None]
    xs = np.linspace(0, 1, w)
    for base, swing, strength, height in [(560, 100, 1.0, 150), (390, 60, 0.5, 120)]:
        phase = rng.uniform(0, 2 * math.pi)
        edge = base + swing * np.sin(xs * 5.0 + phase) + swing * 0.4 * np.sin(xs * 11.0 + 2 * phase)
        reach = np.clip(smooth_noise(rng, w, 1, 4, 1)[0] * 2.2 - 0.5, 0, 1)
        rays = (0.35 + 0.35 * smooth_noise(rng, w, 1, 240, 1)[0] ** 2 + 0.3 * smooth_noise(rng, w, 1, 90, 1)[0]
                + 0.4 * smooth_noise(rng, w, 1, 25, 1)[0] ** 3)
        above = edge[None, :] - ys
        body = np.where(above > 0, np.exp(-above / height), np.exp(above / 22.0)) * (reach * rays)[None, :]
        top = np.clip(above / (height * 1.8), 0, 1)
        colour = (np.array([70, 255, 170])[None, None, :] * (1 - top[..., None])
                  + np.array([170, 80, 210])[None, None, :] * top[..., None])
        aurora += body[..., None] * colour * strength
    aurora = blur(aurora, 2.0) * 0.85 + blur(aurora, 45) * 0.7
    sky = sky + aurora * (ys < shore)[..., None]

    # Mountains on the far shore, then the near forest of spruce.
    pixels = sky
    mountains = shore - 70 - 110 * np.clip(fractal_line(rng, w, 7, 0.5) + 0.3, 0, None)
    pixels = mix(pixels, rgb("0e1a2e"), below(h, w, mountains))
    forest = np.full(w, float(shore))
    x = 0.0
    while x < w:
        tree_h = rng.uniform(35, 95) * (1.7 if rng.random() < 0.12 else 1.0)
        tree_w = tree_h * rng.uniform(0.2, 0.28)
        xs_t = np.arange(w)
        tip = shore - tree_h
        profile = tip + np.abs(xs_t - x) / tree_w * tree_h * 0.9
        # Tiers of branches.
        profile += np.sin(np.abs(xs_t - x) * 1.7) * 3
        forest = np.minimum(forest, np.where(np.abs(xs_t - x) < tree_w * 1.2, profile, shore))
        x += rng.uniform(6, 22)
    forest_mask = below(h, w, forest) * (ys < shore)
    pixels = mix(pixels, rgb("03070d"), forest_mask)

    # The lake mirrors everything above the shore, darker, with ripples breaking it up.
    upper = pixels[:shore].copy()
    lake_rows = h - shore
    mirror = upper[::-1][:lake_rows]
    ripple = (np.sin(np.arange(lake_rows)[:, None] * 0.9 + smooth_noise(rng, w, lake_rows, 8, 20) * 12) * 4
              * (0.3 + np.arange(lake_rows)[:, None] / lake_rows))
    shift = np.clip(np.arange(w)[None, :] + ripple.astype(int), 0, w - 1)
    mirror = mirror[np.arange(lake_rows)[:, None], shift]
    mirror = blur(mirror, 1.5) * 0.62 + rgb("04101c") * 0.25
    pixels[shore:] = mirror
    pixels[shore - 1:shore + 2] = pixels[shore - 1:shore + 2] * 0.6
    return finish(pixels, rng, grain=4.0, vignette=0.3)


# ---------------------------------------------------------------- 6: By Lumi, age 6 (crayon)

def crayon_stroke(draw, points, colour, width, rng, passes=3):
    """A crayon line: a few slightly wobbling passes of the same stroke."""
    for _ in range(passes):
        jitter = [(x + rng.normal(0, width * 0.25), y + rng.normal(0, width * 0.25)) for x, y in points]
        draw.line(jitter, fill=colour, width=int(width), joint="curve")


def scribble_fill(draw, polygon_mask_box, inside, colour, rng, spacing, width, angle):
    """Fills a region with back-and-forth crayon hatching, the way a child colours in."""
    x0, y0, x1, y1 = polygon_mask_box
    diag = math.hypot(x1 - x0, y1 - y0)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    dx, dy = math.cos(angle), math.sin(angle)
    nx, ny = -dy, dx
    offset = -diag / 2
    while offset < diag / 2:
        points = []
        drift = rng.normal(0, 0.06)
        bow = rng.normal(0, spacing * 0.3)
        for t in np.linspace(-diag / 2, diag / 2, 60):
            u = t / (diag / 2)
            shift = offset + t * drift + bow * (1 - u * u)
            px = cx + dx * t + nx * shift + rng.normal(0, 1.5)
            py = cy + dy * t + ny * shift + rng.normal(0, 1.5)
            if inside(px, py):
                points.append((px, py))
            elif len(points) > 1:
                draw.line(points, fill=colour, width=width)
                points = []
            else:
                points = []
        if len(points) > 1:
            draw.line(points, fill=colour, width=width)
        offset += spacing * rng.uniform(0.45, 0.85)


def by_lumi(rng):
    scale = 2  # drawn large, then reduced: smooth edges on the crayon
    w, h = 1200 * scale, 900 * scale
    paper = np.full((h, w, 3), rgb("fbf7ee"))
    paper = paper * (0.97 + 0.03 * smooth_noise(rng, w, h, 300, 220))[..., None]
    layer = Image.new("RGB", (w, h), (255, 255, 255))
    draw = ImageDraw.Draw(layer)
    S = scale

    # The blue strip of sky along the top.
    scribble_fill(draw, (0, 0, w, 150 * S), lambda x, y: y < (120 + 18 * math.sin(x / 90)) * S,
                  (86, 140, 230), rng, 9 * S, 6 * S, 0.25)
    # Green grass along the bottom.
    scribble_fill(draw, (0, 700 * S, w, h), lambda x, y: y > (720 + 14 * math.sin(x / 70)) * S,
                  (88, 178, 72), rng, 9 * S, 6 * S, -0.35)
    for gx in range(20, 1200, 26):
        base = 722 + 14 * math.sin(gx / 70)
        crayon_stroke(draw, [(gx * S, base * S), ((gx + rng.uniform(-8, 8)) * S, (base - rng.uniform(18, 34)) * S)],
                      (62, 150, 55), 4 * S, rng, passes=1)

    # The sun in the corner, coloured in, with rays.
    sx, sy, sr = 170 * S, 200 * S, 78 * S
    scribble_fill(draw, (sx - sr, sy - sr, sx + sr, sy + sr), lambda x, y: (x - sx) ** 2 + (y - sy) ** 2 < sr ** 2,
                  (255, 204, 40), rng, 8 * S, 7 * S, 0.9)
    circle = [(sx + sr * math.cos(a), sy + sr * math.sin(a)) for a in np.linspace(0, 2 * math.pi * 1.05, 50)]
    crayon_stroke(draw, circle, (245, 150, 20), 5 * S, rng)
    for k in range(11):
        a = k / 11 * 2 * math.pi + 0.2
        r0, r1 = sr * 1.25, sr * rng.uniform(1.75, 2.1)
        crayon_stroke(draw, [(sx + r0 * math.cos(a), sy + r0 * math.sin(a)), (sx + r1 * math.cos(a), sy + r1 * math.sin(a))],
                      (245, 170, 20), 6 * S, rng)
    # A smile on the sun.
    crayon_stroke(draw, [(sx - 28 * S, sy + 12 * S), (sx, sy + 34 * S), (sx + 28 * S, sy + 12 * S)], (200, 90, 20), 4 * S, rng)
    for ex in (-24, 24):
        draw.ellipse([sx + (ex - 6) * S, sy - 26 * S, sx + (ex + 6) * S, sy - 12 * S], fill=(120, 60, 20))

    # The house: red walls, a brown roof, a door and a window with a cross.
    hx0, hx1, hy0, hy1 = 640 * S, 960 * S, 440 * S, 735 * S
    scribble_fill(draw, (hx0, hy0, hx1, hy1), lambda x, y: hx0 < x < hx1 and hy0 < y < hy1, (232, 82, 70), rng, 10 * S, 7 * S, 0.6)
    crayon_stroke(draw, [(hx0, hy1), (hx0, hy0), (hx1, hy0), (hx1, hy1), (hx0, hy1)], (170, 40, 40), 5 * S, rng)
    apex = (800 * S, 290 * S)

    def in_roof(x, y):
        if y > hy0 or y < apex[1]:
            return False
        half = (y - apex[1]) / (hy0 - apex[1]) * (hx1 - hx0 + 60 * S) / 2
        return abs(x - apex[0]) < half

    scribble_fill(draw, (hx0 - 30 * S, apex[1], hx1 + 30 * S, hy0), in_roof, (140, 84, 50), rng, 9 * S, 7 * S, -0.4)
    crayon_stroke(draw, [(hx0 - 30 * S, hy0), apex, (hx1 + 30 * S, hy0), (hx0 - 30 * S, hy0)], (96, 56, 30), 5 * S, rng)
    dx0, dx1, dy0 = 760 * S, 840 * S, 600 * S
    scribble_fill(draw, (dx0, dy0, dx1, hy1), lambda x, y: dx0 < x < dx1 and dy0 < y < hy1, (110, 70, 160), rng, 7 * S, 6 * S, 1.2)
    crayon_stroke(draw, [(dx0, hy1), (dx0, dy0), (dx1, dy0), (dx1, hy1)], (80, 50, 120), 4 * S, rng, 2)
    draw.ellipse([822 * S, 662 * S, 832 * S, 672 * S], fill=(250, 220, 60))
    wx0, wx1, wy0, wy1 = 670 * S, 740 * S, 480 * S, 550 * S
    scribble_fill(draw, (wx0, wy0, wx1, wy1), lambda x, y: wx0 < x < wx1 and wy0 < y < wy1, (140, 200, 245), rng, 6 * S, 5 * S, 0.3)
    crayon_stroke(draw, [(wx0, wy0), (wx1, wy0), (wx1, wy1), (wx0, wy1), (wx0, wy0)], (40, 40, 60), 4 * S, rng, 2)
    crayon_stroke(draw, [((wx0 + wx1) / 2, wy0), ((wx0 + wx1) / 2, wy1)], (40, 40, 60), 4 * S, rng, 2)
    crayon_stroke(draw, [(wx0, (wy0 + wy1) / 2), (wx1, (wy0 + wy1) / 2)], (40, 40, 60), 4 * S, rng, 2)

    # The family: three stick figures, big to small, holding hands.
    def figure(cx, feet, height, colour, hair, dress=None):
        head_r = height * 0.14
        neck = feet - height + 2 * head_r
        hip = feet - height * 0.38
        draw.ellipse([cx - head_r, neck - 2 * head_r, cx + head_r, neck], outline=colour, width=5 * S)
        for ex in (-0.35, 0.35):
            draw.ellipse([cx + ex * head_r - 3 * S, neck - 1.25 * head_r - 3 * S, cx + ex * head_r + 3 * S, neck - 1.25 * head_r + 3 * S],
                         fill=(30, 30, 40))
        crayon_stroke(draw, [(cx - head_r * 0.45, neck - head_r * 0.7), (cx, neck - head_r * 0.45), (cx + head_r * 0.45, neck - head_r * 0.7)],
                      (200, 40, 60), 3 * S, rng, 1)
        for hx in np.linspace(-head_r * 0.8, head_r * 0.8, 7):
            crayon_stroke(draw, [(cx + hx, neck - 2 * head_r + abs(hx) * 0.3), (cx + hx * 1.3, neck - 2.35 * head_r)], hair, 4 * S, rng, 1)
        if dress:
            tri = lambda x, y: neck + 4 * S < y < hip + height * 0.08 and abs(x - cx) < (y - neck) * 0.55
            scribble_fill(draw, (cx - height * 0.4, neck, cx + height * 0.4, hip + height * 0.1), tri, dress, rng, 6 * S, 5 * S, 0.8)
        crayon_stroke(draw, [(cx, neck), (cx, hip)], colour, 5 * S, rng, 2)
        crayon_stroke(draw, [(cx, hip), (cx - height * 0.16, feet)], colour, 5 * S, rng, 2)
        crayon_stroke(draw, [(cx, hip), (cx + height * 0.16, feet)], colour, 5 * S, rng, 2)
        shoulder = neck + height * 0.1
        return (cx, shoulder)

    people = [(330, 300, (40, 60, 140), (90, 50, 20), None),
              (460, 270, (40, 60, 140), (230, 170, 40), (240, 120, 190)),
              (560, 170, (40, 60, 140), (230, 170, 40), (250, 200, 60))]
    shoulders = []
    for cx, height, colour, hair, dress in people:
        shoulders.append((figure(cx * S, 738 * S, height * S, colour, hair, dress), height * S))
    for ((ax, ay), ah), ((bx, by), bh) in zip(shoulders, shoulders[1:]):
        mid = ((ax + bx) / 2, max(ay + ah * 0.3, by + bh * 0.3))
        crayon_stroke(draw, [(ax, ay), mid, (bx, by)], (40, 60, 140), 5 * S, rng, 2)
    first, last = shoulders[0], shoulders[-1]
    crayon_stroke(draw, [first[0], (first[0][0] - 70 * S, first[0][1] + 60 * S)], (40, 60, 140), 5 * S, rng, 2)
    crayon_stroke(draw, [last[0], (last[0][0] + 50 * S, last[0][1] + 40 * S)], (40, 60, 140), 5 * S, rng, 2)

    # A few birds and a signature.
    for bx, by in [(420, 210), (500, 250), (560, 190)]:
        crayon_stroke(draw, [((bx - 22) * S, by * S), ((bx - 8) * S, (by - 12) * S), (bx * S, by * S),
                             ((bx + 8) * S, (by - 12) * S), ((bx + 22) * S, by * S)], (50, 50, 60), 4 * S, rng, 2)
    letters = {
        "L": [[(0, 0), (0, 1), (0.6, 1)]],
        "U": [[(0, 0), (0, 0.8), (0.3, 1), (0.6, 0.8), (0.6, 0)]],
        "M": [[(0, 1), (0, 0), (0.35, 0.6), (0.7, 0), (0.7, 1)]],
        "I": [[(0.1, 0), (0.1, 1)]],
    }
    x = 990.0
    for ch in "LUMI":
        size = rng.uniform(48, 60)
        tilt = rng.uniform(-4, 4)
        for stroke in letters[ch]:
            crayon_stroke(draw, [((x + px * size) * S, (800 + tilt + py * size) * S) for px, py in stroke], (200, 50, 120), 6 * S, rng, 2)
        x += size * (0.85 if ch != "I" else 0.45)

    # Wax sits on the paper's raised grain only: break the colour up with fine noise, then lay it
    # on the paper by multiplying.
    colour = np.asarray(layer, dtype=np.float64)
    grain = smooth_noise(rng, w, h, w // 4, h // 4)
    coverage = np.clip((grain - 0.18) * 2.2, 0, 1)[..., None]
    colour = 255 - (255 - colour) * (0.62 + 0.38 * coverage)
    pixels = paper * colour / 255.0
    return to_image(pixels).resize((w // scale, h // scale), Image.LANCZOS)


# ---------------------------------------------------------------- 7: Sunday ride

def wheel(draw, cx, cy, r, colour, width):
    draw.ellipse([cx - r, cy - r, cx + r, cy + r], outline=colour, width=width)
    draw.ellipse([cx - r * 0.9, cy - r * 0.9, cx + r * 0.9, cy + r * 0.9], outline=(70, 70, 74), width=max(1, width // 3))
    for k in range(18):
        a = k / 18 * 2 * math.pi
        draw.line([(cx, cy), (cx + r * 0.9 * math.cos(a), cy + r * 0.9 * math.sin(a))], fill=(190, 190, 196), width=max(1, width // 5))
    draw.ellipse([cx - r * 0.1, cy - r * 0.1, cx + r * 0.1, cy + r * 0.1], fill=(150, 150, 156))


def sunday_ride(rng):
    w, h = 1200, 960
    horizon = 420
    pixels = vertical(w, h, [(0, rgb("6fa4d8")), (0.3, rgb("a9cbe8")), (horizon / h, rgb("e3eef2")), (1, rgb("e3eef2"))])
    # Fair-weather cumulus: clusters of soft puffs with flat bases, bright on top, grey beneath.
    cloud = np.zeros((h, w))
    lit = np.zeros((h, w))
    for cx, cy, cw in [(230, 150, 300), (760, 90, 220), (1060, 260, 260), (520, 300, 160), (40, 330, 140)]:
        puffs = Image.new("L", (w, h), 0)
        top_light = Image.new("L", (w, h), 0)
        pd, td = ImageDraw.Draw(puffs), ImageDraw.Draw(top_light)
        for _ in range(int(cw / 9)):
            px = cx + rng.uniform(-0.5, 0.5) * cw
            edge = 1 - abs(px - cx) / (cw * 0.5)
            pr = rng.uniform(0.12, 0.22) * cw * (0.5 + 0.6 * edge)
            py = cy - rng.uniform(0, 0.5) * pr - edge * cw * 0.12
            pd.ellipse([px - pr, py - pr, px + pr, min(py + pr, cy + cw * 0.06)], fill=255)
            td.ellipse([px - pr * 0.8, py - pr * 1.05, px + pr * 0.8, py + pr * 0.3], fill=255)
        cloud = np.maximum(cloud, np.asarray(puffs.filter(ImageFilter.GaussianBlur(5)), dtype=np.float64) / 255)
        lit = np.maximum(lit, np.asarray(top_light.filter(ImageFilter.GaussianBlur(10)), dtype=np.float64) / 255)
    pixels = mix(pixels, rgb("c9d3e0"), cloud * 0.95)
    pixels = mix(pixels, rgb("fdfdfb"), cloud * lit * 0.95)

    # Rolling hills, blue-green far away and bright green near, lit from the upper left, with
    # copses of trees along their crests.
    ys = np.arange(h)[:, None]
    layers = [(horizon - 10, 45, "93b8ad", 0.45, 0.35), (horizon + 50, 55, "86b86c", 0.5, 0.6),
              (horizon + 140, 60, "66a84a", 0.45, 1.0)]
    for base, amp, colour, rough, near in layers:
        profile = base + amp * fractal_line(rng, w, 5, rough)
        depth = np.clip((ys - profile[None, :]) / 260.0, 0, 1)
        tone = np.broadcast_to(rgb(colour), (h, w, 3)) * (1.08 - 0.25 * depth[..., None])
        pixels = mix(pixels, tone, below(h, w, profile))
        trees = Image.new("L", (w, h), 0)
        tdraw = ImageDraw.Draw(trees)
        x = rng.uniform(0, 80)
        while x < w:
            for _ in range(int(rng.integers(2, 7))):
                tx = x + rng.uniform(-14, 14) * near
                tr = rng.uniform(6, 12) * near
                ty = profile[int(min(max(tx, 0), w - 1))] - tr * 0.6
                tdraw.ellipse([tx - tr, ty - tr, tx + tr, ty + tr], fill=255)
            x += rng.uniform(90, 260)
        tree_mask = np.asarray(trees, dtype=np.float64) / 255
        pixels = mix(pixels, rgb(colour) * 0.55, tree_mask)
    background = blur(pixels, 2.5)

    # The meadow in front: grass with wildflowers, in focus.
    meadow_top = 640 + 30 * fractal_line(rng, w, 4, 0.5)
    meadow = vertical(w, h, [(0, rgb("7ab24f")), (0.66, rgb("7ab24f")), (1, rgb("3f7a2c"))])
    meadow = meadow * (0.85 + 0.3 * smooth_noise(rng, w, h, 400, 60))[..., None]
    pixels = mix(background, meadow, below(h, w, meadow_top))
    image = to_image(pixels)
    draw = ImageDraw.Draw(image)
    for _ in range(2600):
        x = rng.uniform(0, w)
        y = rng.uniform(meadow_top[int(x)], h)
        depth = (y - 640) / (h - 640)
        length = 6 + depth * 26
        draw.line([(x, y), (x + rng.normal(0, 3), y - length)], fill=(60 + int(rng.integers(0, 50)), 120 + int(rng.integers(0, 60)), 45), width=1)
    for _ in range(420):
        x = rng.uniform(0, w)
        y = rng.uniform(meadow_top[int(x)] + 10, h)
        depth = (y - 640) / (h - 640)
        r = 1.5 + depth * 5
        colour = [(255, 255, 250), (250, 214, 70), (236, 120, 160), (170, 140, 230)][int(rng.integers(0, 4))]
        draw.ellipse([x - r, y - r, x + r, y + r], fill=colour)

    # The bicycle, parked on the grass: a red step-through frame with a basket of flowers. Drawn at
    # twice the size and reduced so its lines are smooth.
    S = 2
    bike = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))
    bd = ImageDraw.Draw(bike)
    rear, front, r = (470 * S, 800 * S), (850 * S, 800 * S), 120 * S
    shadow = Image.new("L", (w * S, h * S), 0)
    ImageDraw.Draw(shadow).ellipse([rear[0] - r * 1.2, rear[1] + r * 0.78, front[0] + r * 1.2, rear[1] + r * 1.12], fill=110)
    shadow = shadow.filter(ImageFilter.GaussianBlur(14 * S))
    frame_colour = (200, 44, 52)
    wheel(bd, *rear, r, (40, 40, 44), 11 * S)
    wheel(bd, *front, r, (40, 40, 44), 11 * S)
    crank = (620 * S, 805 * S)
    seat_top = (570 * S, 600 * S)
    head = (790 * S, 610 * S)
    lines = [(rear, crank), (rear, (seat_top[0] + 8 * S, seat_top[1] + 40 * S)), (crank, seat_top),
             (crank, (head[0] - 6 * S, head[1] + 70 * S)), ((600 * S, 720 * S), (head[0] - 4 * S, head[1] + 40 * S)),
             (head, front)]
    for a, b in lines:
        bd.line([a, b], fill=frame_colour, width=12 * S)
    bd.line([head, (head[0] - 20 * S, head[1] - 50 * S)], fill=(60, 60, 64), width=10 * S)
    bd.line([(head[0] - 60 * S, head[1] - 55 * S), (head[0] + 20 * S, head[1] - 45 * S)], fill=(60, 60, 64), width=9 * S)
    bd.ellipse([head[0] - 80 * S, head[1] - 66 * S, head[0] - 50 * S, head[1] - 44 * S], fill=(120, 70, 40))
    bd.polygon([(seat_top[0] - 45 * S, seat_top[1] - 18 * S), (seat_top[0] + 30 * S, seat_top[1] - 22 * S),
                (seat_top[0] + 34 * S, seat_top[1] - 6 * S), (seat_top[0] - 40 * S, seat_top[1] + 2 * S)], fill=(90, 56, 36))
    bd.line([seat_top, (seat_top[0], seat_top[1] - 14 * S)], fill=(60, 60, 64), width=9 * S)
    bd.ellipse([crank[0] - 22 * S, crank[1] - 22 * S, crank[0] + 22 * S, crank[1] + 22 * S], outline=(60, 60, 64), width=6 * S)
    bd.line([(crank[0] - 30 * S, crank[1] + 40 * S), (crank[0] + 30 * S, crank[1] - 40 * S)], fill=(60, 60, 64), width=7 * S)
    bd.line([rear, crank], fill=(80, 80, 84), width=4 * S)
    for hub, start_angle, end_angle in [(rear, 185, 300), (front, 235, 350)]:
        fr = r * 1.1
        bd.arc([hub[0] - fr, hub[1] - fr, hub[0] + fr, hub[1] + fr], start_angle, end_angle, fill=frame_colour, width=7 * S)
    # Basket with flowers over the front wheel.
    bx0, by0, bx1, by1 = head[0] + 4 * S, head[1] - 40 * S, head[0] + 150 * S, head[1] + 40 * S
    for fx in np.linspace(bx0 + 14 * S, bx1 - 14 * S, 9):
        fy = by0 - rng.uniform(10, 55) * S
        bd.line([(fx, by0 + 10 * S), (fx + rng.normal(0, 6) * S, fy)], fill=(60, 130, 50), width=4 * S)
        colour = [(250, 240, 240), (250, 200, 50), (240, 110, 150), (250, 150, 60)][int(rng.integers(0, 4))]
        fr = rng.uniform(11, 17) * S
        for k in range(6):
            a = k / 6 * 2 * math.pi
            px, py = fx + fr * 0.7 * math.cos(a), fy + fr * 0.7 * math.sin(a)
            bd.ellipse([px - fr * 0.5, py - fr * 0.5, px + fr * 0.5, py + fr * 0.5], fill=colour)
        bd.ellipse([fx - fr * 0.35, fy - fr * 0.35, fx + fr * 0.35, fy + fr * 0.35], fill=(240, 190, 40))
    bd.rounded_rectangle([bx0, by0, bx1, by1], radius=10 * S, fill=(190, 140, 80), outline=(130, 90, 50), width=5 * S)
    for yy in np.linspace(by0 + 14 * S, by1 - 10 * S, 4):
        bd.line([(bx0 + 4 * S, yy), (bx1 - 4 * S, yy)], fill=(150, 105, 60), width=3 * S)
    for xx in np.linspace(bx0 + 14 * S, bx1 - 14 * S, 7):
        bd.line([(xx, by0 + 4 * S), (xx, by1 - 4 * S)], fill=(150, 105, 60), width=3 * S)
    bd.line([(bx1 - 20 * S, by1), (front[0], front[1] - 20 * S)], fill=(60, 60, 64), width=5 * S)

    shadow = shadow.resize((w, h), Image.LANCZOS)
    bike = bike.resize((w, h), Image.LANCZOS)
    pixels = from_image(image)
    pixels = pixels * (1 - np.asarray(shadow, dtype=np.float64)[..., None] / 255.0 * 0.5)
    image = to_image(pixels)
    image.paste(bike, (0, 0), bike)
    # Grass growing up in front of the tyres, so the bicycle stands in the meadow, not on it.
    draw = ImageDraw.Draw(image)
    for hub_x in (rear[0] / S, front[0] / S):
        for _ in range(70):
            x = hub_x + rng.normal(0, 55)
            y = rear[1] / S + r / S + rng.uniform(-4, 14)
            draw.line([(x, y), (x + rng.normal(0, 4), y - rng.uniform(10, 26))],
                      fill=(70 + int(rng.integers(0, 40)), 135 + int(rng.integers(0, 50)), 50), width=2)
    # Warm late-morning light over everything.
    pixels = from_image(image) * np.array([1.04, 1.0, 0.94])
    return finish(pixels, rng, grain=3.0, vignette=0.2)


# ---------------------------------------------------------------- 8: Night market

def night_market(rng):
    w, h = 1200, 800
    pixels = vertical(w, h, [(0, rgb("101632")), (0.45, rgb("2a2450")), (0.7, rgb("4a2d4e")), (1, rgb("1c1020"))])

    # Stalls: awning silhouettes in warm-lit colours, glowing from inside.
    glow = np.zeros((h, w))
    image = to_image(pixels)
    draw = ImageDraw.Draw(image)
    x = -40
    while x < w:
        sw = rng.uniform(150, 240)
        top = rng.uniform(430, 480)
        awning = [(230, 90, 70), (240, 170, 60), (90, 160, 170), (200, 80, 130)][int(rng.integers(0, 4))]
        draw.rectangle([x + 6, top + 40, x + sw - 6, h], fill=(38, 24, 36))
        # The lit inside: warm at the lamp, shelves of jars and fruit, a counter in front.
        ix0, ix1, iy0, iy1 = x + 14, x + sw - 14, top + 56, top + 160
        for k in range(int(iy1 - iy0)):
            t = k / (iy1 - iy0)
            draw.line([(ix0, iy0 + k), (ix1, iy0 + k)], fill=(int(255 - 40 * t), int(205 - 70 * t), int(120 - 50 * t)))
        for shelf in (iy0 + 40, iy0 + 78):
            draw.line([(ix0, shelf), (ix1, shelf)], fill=(120, 70, 40), width=3)
            gx = ix0 + 6
            while gx < ix1 - 14:
                gw = rng.uniform(8, 16)
                gh = rng.uniform(10, 24)
                tone = [(190, 60, 50), (230, 140, 40), (120, 150, 60), (160, 90, 130), (240, 200, 90)][int(rng.integers(0, 5))]
                if rng.random() < 0.5:
                    draw.rectangle([gx, shelf - gh, gx + gw, shelf - 1], fill=tone)
                else:
                    draw.ellipse([gx, shelf - gw - 1, gx + gw, shelf - 1], fill=tone)
                gx += gw + rng.uniform(2, 6)
        draw.rectangle([x + 10, iy1, x + sw - 10, iy1 + 16], fill=(96, 56, 40))
        stripes = 6
        for k in range(stripes):
            sx0 = x + k * sw / stripes
            colour = awning if k % 2 == 0 else (245, 235, 220)
            draw.polygon([(sx0, top), (sx0 + sw / stripes, top), (sx0 + sw / stripes + 4, top + 42), (sx0 + 4, top + 42)], fill=colour)
        for k in range(stripes):
            cx = x + (k + 0.5) * sw / stripes + 2
            draw.pieslice([cx - sw / stripes / 2, top + 30, cx + sw / stripes / 2, top + 56], 0, 180,
                          fill=awning if k % 2 == 0 else (245, 235, 220))
        ys, xs = int(top + 100), int(x + sw / 2)
        if 0 <= xs < w:
            glow[ys, xs] = 1.0
        x += sw + rng.uniform(4, 20)
    pixels = from_image(image)
    halo = blur_mask(glow * 255, 60)
    pixels = pixels + (halo / max(halo.max(), 1e-6))[..., None] * rgb("ff9a50") * 0.55

    # People walking past, dark against the light.
    image = to_image(pixels)
    draw = ImageDraw.Draw(image)
    for _ in range(16):
        px = rng.uniform(0, w)
        ph = rng.uniform(200, 300)
        feet = h - rng.uniform(0, 30)
        shade = (18, 12, 22)
        draw.ellipse([px - ph * 0.07, feet - ph, px + ph * 0.07, feet - ph * 0.83], fill=shade)
        draw.rounded_rectangle([px - ph * 0.12, feet - ph * 0.84, px + ph * 0.12, feet - ph * 0.38], radius=ph * 0.06, fill=shade)
        draw.rectangle([px - ph * 0.09, feet - ph * 0.42, px + ph * 0.09, feet], fill=shade)
    pixels = from_image(image)

    # Strings of bulbs swinging between poles over the lane.
    bulbs = np.zeros((h, w))
    lights = np.zeros((h, w, 3))
    for y0, y1, sag, n in [(80, 140, 120, 30), (200, 170, 90, 26), (300, 330, 60, 22)]:
        xs = np.linspace(-20, w + 20, 200)
        t = (xs + 20) / (w + 40)
        ys = y0 + (y1 - y0) * t + sag * 4 * t * (1 - t)
        wire = to_image(np.zeros((h, w, 3)))
        ImageDraw.Draw(wire).line(list(zip(xs, ys)), fill=(255, 255, 255), width=2)
        pixels = mix(pixels, rgb("0c0810"), from_image(wire)[..., 0] / 255.0 * 0.8)
        for k in range(n):
            tk = (k + 0.5) / n
            bx = -20 + tk * (w + 40)
            by = y0 + (y1 - y0) * tk + sag * 4 * tk * (1 - tk) + 10
            if 0 <= int(bx) < w and 0 <= int(by) < h:
                bulbs[int(by), int(bx)] = 1.0
                colour = [rgb("ffd27a"), rgb("ff9e5e"), rgb("fff0c8")][k % 3]
                yy, xx = np.ogrid[max(0, int(by) - 40):min(h, int(by) + 40), max(0, int(bx) - 40):min(w, int(bx) + 40)]
                d = np.hypot(xx - bx, yy - by)
                lights[yy, xx] += np.exp(-(d / 4.0) ** 2)[..., None] * colour + np.exp(-d / 14.0)[..., None] * colour * 0.35
    pixels = pixels + lights

    # Out-of-focus lights close to the lens: soft discs with a brighter rim.
    bokeh = np.zeros((h, w, 3))
    yy, xx = np.mgrid[0:h, 0:w]
    for _ in range(24):
        cx = rng.uniform(0, w)
        cy = rng.uniform(0.3, 1.0) ** 0.7 * h if rng.random() < 0.7 else rng.uniform(0, h * 0.3)
        r = rng.uniform(20, 60)
        colour = [rgb("ffb35c"), rgb("ff7a59"), rgb("ffd98a"), rgb("e86a9a"), rgb("7ac0e0")][int(rng.integers(0, 5))]
        x0, x1 = int(max(0, cx - r - 3)), int(min(w, cx + r + 3))
        y0, y1 = int(max(0, cy - r - 3)), int(min(h, cy + r + 3))
        if x0 >= x1 or y0 >= y1:
            continue
        d = np.hypot(xx[y0:y1, x0:x1] - cx, yy[y0:y1, x0:x1] - cy) / r
        disc = np.clip((1 - d) * r / 2, 0, 1) * (0.5 + 0.5 * np.clip(d, 0, 1) ** 4)
        bokeh[y0:y1, x0:x1] += disc[..., None] * colour * rng.uniform(0.12, 0.3)
    pixels = pixels + blur(bokeh, 1.5)

    # Paper lanterns hanging from the nearest string, glowing red.
    image = to_image(pixels)
    lantern_glow = np.zeros((h, w))
    draw = ImageDraw.Draw(image)
    for k in range(6):
        t = (k + 0.5) / 6
        lx = -20 + t * (w + 40)
        ly = 80 + 60 * t + 120 * 4 * t * (1 - t)
        lw, lh = 34, 44
        cy = ly + 34
        draw.line([(lx, ly), (lx, cy - lh / 2)], fill=(20, 14, 18), width=2)
        draw.ellipse([lx - lw / 2, cy - lh / 2, lx + lw / 2, cy + lh / 2], fill=(226, 58, 42))
        draw.ellipse([lx - lw / 4, cy - lh / 2 + 3, lx + lw / 4, cy + lh / 2 - 3], fill=(255, 120, 70))
        for band in (-0.3, 0, 0.3):
            draw.arc([lx - lw / 2, cy + band * lh - 4, lx + lw / 2, cy + band * lh + 4], 0, 180, fill=(150, 30, 30), width=1)
        draw.rectangle([lx - 8, cy - lh / 2 - 3, lx + 8, cy - lh / 2 + 2], fill=(60, 40, 30))
        draw.rectangle([lx - 8, cy + lh / 2 - 2, lx + 8, cy + lh / 2 + 3], fill=(60, 40, 30))
        if 0 <= int(lx) < w:
            lantern_glow[int(cy), int(lx)] = 1
    pixels = from_image(image)
    halo = blur_mask(lantern_glow * 255, 30)
    pixels = pixels + (halo / max(halo.max(), 1e-6))[..., None] * rgb("ff5a3a") * 0.35
    return finish(pixels, rng, grain=5.0, vignette=0.35)


# ---------------------------------------------------------------- Backdrop

def backdrop(rng):
    """A calm desktop picture: a dusky sky, warm at the top where the string hangs, over soft hills."""
    w, h = 1600, 1000
    pixels = vertical(w, h, [(0, rgb("f2bd9e")), (0.35, rgb("eab3a6")), (0.62, rgb("c7a8c2")), (1, rgb("a08fb8"))])
    sun = radial(w, h, 1130, 560, 520)
    pixels = pixels + np.exp(-sun * 2.6)[..., None] * rgb("ffd4a8") * 0.45
    wisps = smooth_noise(rng, w, h, 6, 22) * smooth_noise(rng, w, h, 14, 50)
    band = np.exp(-((np.arange(h) - 380) / 160.0) ** 2)[:, None]
    pixels = mix(pixels, rgb("fbe0d0"), np.clip((wisps - 0.3) * 1.6, 0, 0.45) * band)
    for base, amp, colour in [(600, 70, "b596b5"), (680, 80, "9a7fa9"), (770, 90, "7d6898"), (880, 70, "5f5080")]:
        profile = base + amp * fractal_line(rng, w, 5, 0.42)
        haze = np.clip((np.arange(h)[:, None] - profile[None, :]) / 400.0, 0, 0.25)
        tone = np.broadcast_to(rgb(colour), (h, w, 3)) * (1 - haze[..., None])
        pixels = mix(pixels, tone, below(h, w, profile))
    return finish(blur(pixels, 1.2), rng, grain=2.0, vignette=0.12)


# ---------------------------------------------------------------- the photographs

def photograph(name):
    path = SKIMAGE_DATA / name
    if not path.exists():
        raise SystemExit(f"{path} is missing: install python3-skimage (apt-get install -y python3-skimage)")
    return Image.open(path).convert("RGB")


PICTURES = [
    ("sample-2.jpg", lambda: road_trip(np.random.default_rng(2))),
    ("sample-3.jpg", lambda: photograph("chelsea.png")),
    ("sample-4.jpg", lambda: photograph("coffee.png")),
    ("sample-5.jpg", lambda: up_north(np.random.default_rng(5))),
    ("sample-6.jpg", lambda: by_lumi(np.random.default_rng(6))),
    ("sample-7.jpg", lambda: sunday_ride(np.random.default_rng(7))),
    ("sample-8.jpg", lambda: night_market(np.random.default_rng(8))),
    ("Backdrop.jpg", lambda: backdrop(np.random.default_rng(1))),
]


README = """# Sample photos

The photos a new string can start with, and the picture behind the Welcome window's little string
(../Backdrop.jpg). All are made by `scripts/make-samples.py`.

| File | Caption | Source | Licence |
|---|---|---|---|
| sample-2.jpg | Road trip | generated by scripts/make-samples.py | CC0 |
| sample-3.jpg | Pepper | scikit-image sample data `chelsea.png` (Debian python3-skimage), photograph by Stefan van der Walt | CC0 |
| sample-4.jpg | Chai o'clock | scikit-image sample data `coffee.png` (Debian python3-skimage), photograph by Rachel Michetti | CC0 |
| sample-5.jpg | Up north | generated by scripts/make-samples.py | CC0 |
| sample-6.jpg | By Lumi, age 6 | generated by scripts/make-samples.py | CC0 |
| sample-7.jpg | Sunday ride | generated by scripts/make-samples.py | CC0 |
| sample-8.jpg | Night market | generated by scripts/make-samples.py | CC0 |
| ../Backdrop.jpg | (Welcome window) | generated by scripts/make-samples.py | CC0 |

The two photographs are kept at the size they are published at (451 x 300 and 600 x 400).
"""


def main(names):
    """Makes every picture, or only those named on the command line (e.g. sample-5.jpg)."""
    SAMPLES.mkdir(parents=True, exist_ok=True)
    # Each picture has its own seed, so that changing one leaves the others as they are.
    for name, make in PICTURES:
        if not names or name in names:
            save(make(), name)
    (SAMPLES / "README.md").write_text(README)


if __name__ == "__main__":
    main(sys.argv[1:])
