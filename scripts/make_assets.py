#!/usr/bin/env python3
"""Draws and synthesises every picture and sound the client ships.

Usage: make_assets.py OUTDIR [--icons ICONDIR]

Writes OUTDIR/Images/<set>/*.gif (two picture sets), OUTDIR/Images/play.gif,
the logos OUTDIR/Images/logomain.png and logopriv.png, the sound effects
OUTDIR/Effects/*.wav with their (animated) pictures *.gif, and the event
sounds of OUTDIR/Sounds; with --icons, the application icon of the hicolor
theme below ICONDIR (scalable SVG and PNG sizes). Only the Python standard library is used, and the
output is the same on every run, so the files never change without a reason.
"""
import math
import os
import struct
import sys
import wave
import zlib

# ---------------------------------------------------------------------------
# A small raster with the few drawing operations the pictures need.


class Canvas:
    def __init__(self, w, h, bg=0):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def set(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.px[y][x] = c

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(self.h):
            for x in range(self.w):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1:
                    self.px[y][x] = c

    def ring(self, cx, cy, r, width, c):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r - width <= d <= r:
                    self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c, thick=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dx in range(thick):
                for dy in range(thick):
                    self.set(x + dx - thick // 2, y + dy - thick // 2, c)

    def arc(self, cx, cy, rx, ry, a0, a1, c, thick=1):
        """Angles in degrees, 0 to the right, 90 downwards."""
        steps = 60
        pts = []
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
        for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
            self.line(xa, ya, xb, yb, c, thick)

    def heart(self, cx, cy, s, c):
        self.disc(cx - s * 0.5, cy - s * 0.2, s * 0.55, c)
        self.disc(cx + s * 0.5, cy - s * 0.2, s * 0.55, c)
        for i in range(int(s * 2) + 1):
            half = s * 1.05 - i * 0.5
            if half < 0:
                break
            self.line(cx - half, cy + i * 0.5, cx + half, cy + i * 0.5, c)


# ---------------------------------------------------------------------------
# GIF (89a) with LZW, transparency and animation; PNG; WAV.


def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    size, nxt = min_size + 1, end + 1
    out, acc, nbits = bytearray(), 0, 0

    def emit(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    emit(clear)
    w = b""
    for i in indices:
        wc = w + bytes([i])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if nxt < 4096:
            table[wc] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {bytes([k]): k for k in range(clear)}
            size, nxt = min_size + 1, end + 1
        w = bytes([i])
    if w:
        emit(table[w])
    emit(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(frames, palette, delay_cs=20, transparent=0):
    """frames: Canvas list of equal size holding palette indices."""
    w, h = frames[0].w, frames[0].h
    bits = max(2, (len(palette) - 1).bit_length())
    pal = list(palette) + [(0, 0, 0)] * ((1 << bits) - len(palette))
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", w, h, 0x80 | ((bits - 1) << 4) | (bits - 1), 0, 0)
    for r, g, b in pal:
        data += bytes([r, g, b])
    if len(frames) > 1:
        data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for f in frames:
        flags = 0x01 if transparent is not None else 0
        flags |= 2 << 2  # restore to background between frames
        data += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, flags, delay_cs if len(frames) > 1 else 0,
                            transparent or 0, 0)
        data += struct.pack("<BHHHHB", 0x2C, 0, 0, w, h, 0)
        data.append(bits)
        body = lzw([c for row in f.px for c in row], bits)
        for i in range(0, len(body), 255):
            chunk = body[i:i + 255]
            data.append(len(chunk))
            data += chunk
        data.append(0)
    data.append(0x3B)
    return bytes(data)


def png(canvas, palette):
    def chunk(kind, payload):
        c = struct.pack(">I", len(payload)) + kind + payload
        return c + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF)

    raw = bytearray()
    for row in canvas.px:
        raw.append(0)
        for c in row:
            raw += bytes(palette[c])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


RATE = 22050


def write_wav(path, samples):
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 30000)) for s in samples))


def tone(freq, dur, vol=0.5, shape="sine", attack=0.01, decay=None, slide=0.0):
    n = int(RATE * dur)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq + slide * t
        phase += 2 * math.pi * f / RATE
        if shape == "sine":
            v = math.sin(phase)
        elif shape == "square":
            v = 1.0 if math.sin(phase) >= 0 else -1.0
            v *= 0.5
        elif shape == "noise":
            # A fixed pseudo-random sequence keeps the output reproducible.
            v = ((i * 1103515245 + 12345) >> 8 & 0xFFFF) / 32768.0 - 1.0
        else:
            v = 2 * (phase / (2 * math.pi) % 1) - 1
            v *= 0.6
        env = min(1.0, t / attack) if attack else 1.0
        if decay:
            env *= math.exp(-t / decay)
        else:
            env *= min(1.0, (dur - t) / 0.02)
        out.append(v * vol * env)
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def seq(*parts):
    out = []
    for p in parts:
        out += p
    return out


def silence(dur):
    return [0.0] * int(RATE * dur)


# ---------------------------------------------------------------------------
# Faces. Palette indices shared by both sets.

T, INK, FACE, WHITE, RED, BLUE, PINK, GREEN, BROWN, GREY, SHADE, ORANGE = range(12)

STYLES = {
    "klasyczne": {"face": (255, 214, 40), "shade": (230, 160, 20), "ink": (70, 40, 10), "round": True},
    "kwadraty": {"face": (120, 200, 255), "shade": (60, 130, 220), "ink": (20, 30, 80), "round": False},
}


def palette_for(style):
    s = STYLES[style]
    return [(255, 0, 255), s["ink"], s["face"], (255, 255, 255), (220, 30, 40), (40, 90, 230),
            (255, 130, 170), (40, 170, 60), (140, 80, 30), (150, 150, 150), s["shade"], (255, 140, 0)]


def base(style, size=24):
    c = Canvas(size, size, T)
    m = size / 2
    if STYLES[style]["round"]:
        c.disc(m, m, m - 0.5, INK)
        c.disc(m, m, m - 1.7, FACE)
        c.arc(m, m, m - 3, m - 3, 30, 150, SHADE)
    else:
        c.rect(1, 1, size - 2, size - 2, INK)
        c.rect(2, 2, size - 3, size - 3, FACE)
        c.rect(2, size - 5, size - 3, size - 3, SHADE)
    return c


def eyes(c, kind="dot", s=24):
    lx, rx, y = s * 0.35, s * 0.65, s * 0.4
    if kind == "dot":
        c.ellipse(lx, y, 1.4, 2.2, INK)
        c.ellipse(rx, y, 1.4, 2.2, INK)
    elif kind == "wink":
        c.ellipse(lx, y, 1.4, 2.2, INK)
        c.arc(rx, y + 1, 2.5, 1.5, 200, 340, INK)
    elif kind == "x":
        for x in (lx, rx):
            c.line(x - 2, y - 2, x + 2, y + 2, INK)
            c.line(x - 2, y + 2, x + 2, y - 2, INK)
    elif kind == "closed":
        c.arc(lx, y, 2.5, 1.5, 20, 160, INK)
        c.arc(rx, y, 2.5, 1.5, 20, 160, INK)
    elif kind == "squint":
        c.line(lx - 2, y, lx + 2, y, INK)
        c.line(rx - 2, y, rx + 2, y, INK)
    elif kind == "wide":
        for x in (lx, rx):
            c.disc(x, y, 2.8, WHITE)
            c.disc(x, y, 1.2, INK)
    elif kind == "angry":
        c.ellipse(lx, y + 1, 1.4, 1.8, INK)
        c.ellipse(rx, y + 1, 1.4, 1.8, INK)
        c.line(lx - 3, y - 3, lx + 2, y - 1, INK)
        c.line(rx + 3, y - 3, rx - 2, y - 1, INK)
    elif kind == "sad":
        c.ellipse(lx, y + 1, 1.4, 2.0, INK)
        c.ellipse(rx, y + 1, 1.4, 2.0, INK)
        c.line(lx - 3, y - 2, lx + 2, y - 4, INK)
        c.line(rx + 3, y - 2, rx - 2, y - 4, INK)
    elif kind == "hearts":
        c.heart(lx, y, 2.0, RED)
        c.heart(rx, y, 2.0, RED)
    elif kind == "shades":
        c.rect(int(lx - 4), int(y - 2), int(rx + 4), int(y + 1), INK)


def mouth(c, kind="smile", s=24):
    m, y = s / 2, s * 0.64
    if kind == "smile":
        c.arc(m, y - 2, 6, 4, 20, 160, INK, 1)
    elif kind == "grin":  # teeth
        c.ellipse(m, y, 6.5, 3.5, INK)
        c.rect(int(m - 5), int(y - 2), int(m + 5), int(y), WHITE)
        for x in range(int(m - 3), int(m + 5), 3):
            c.line(x, y - 2, x, y, INK)
    elif kind == "laugh":
        c.ellipse(m, y, 6, 4.5, INK)
        c.ellipse(m, y + 1.5, 3.5, 2.2, RED)
    elif kind == "frown":
        c.arc(m, y + 3, 5, 3, 200, 340, INK, 1)
    elif kind == "flat":
        c.line(m - 4, y, m + 4, y, INK)
    elif kind == "wavy":
        c.line(m - 5, y + 1, m - 2, y - 1, INK)
        c.line(m - 2, y - 1, m + 1, y + 1, INK)
        c.line(m + 1, y + 1, m + 5, y - 2, INK)
    elif kind == "sour":
        c.line(m - 5, y + 1, m + 5, y - 1, INK)
        c.ellipse(m + 4, y - 1, 1.5, 1.0, GREEN)
    elif kind == "kiss":
        c.ellipse(m + 1, y, 2.2, 1.8, RED)
        c.ellipse(m + 1, y, 0.8, 0.6, INK)
    elif kind == "o":
        c.ellipse(m, y, 2.5, 3.2, INK)
    elif kind == "tongue":
        c.arc(m, y - 2, 6, 4, 20, 160, INK, 1)
        c.ellipse(m + 1, y + 3, 2.2, 2.2, RED)


def extra(c, kind, s=24):
    if kind == "tear":
        c.ellipse(s * 0.3, s * 0.58, 1.2, 2.0, BLUE)
    elif kind == "sweat":
        c.ellipse(s * 0.82, s * 0.25, 1.3, 2.2, BLUE)
    elif kind == "heart":
        c.heart(s * 0.82, s * 0.2, 2.6, RED)
    elif kind == "blush":
        c.ellipse(s * 0.22, s * 0.56, 2.2, 1.2, PINK)
        c.ellipse(s * 0.78, s * 0.56, 2.2, 1.2, PINK)
    elif kind == "zzz":
        c.line(s * 0.7, s * 0.1, s * 0.9, s * 0.1, BLUE)
        c.line(s * 0.9, s * 0.1, s * 0.7, s * 0.25, BLUE)
        c.line(s * 0.7, s * 0.25, s * 0.9, s * 0.25, BLUE)
    elif kind == "idea":
        c.disc(s * 0.85, s * 0.15, 2.6, ORANGE)


FACES = {
    # The seven tags of the built-in replacements first.
    "zeby2": ("dot", "grin", None),
    "XD": ("x", "laugh", None),
    "oczko": ("wink", "smile", None),
    "kwasny2": ("squint", "sour", None),
    "krzywy": ("dot", "wavy", None),
    "cmokas": ("closed", "kiss", "heart"),
    "sorry": ("sad", "frown", "sweat"),
    # And some more.
    "usmiech": ("dot", "smile", None),
    "smutny": ("sad", "frown", None),
    "zly": ("angry", "flat", None),
    "placz": ("sad", "frown", "tear"),
    "szok": ("wide", "o", None),
    "lol": ("closed", "laugh", None),
    "jezyk": ("dot", "tongue", None),
    "zakochany": ("hearts", "smile", None),
    "wstyd": ("closed", "smile", "blush"),
    "spie": ("closed", "flat", "zzz"),
    "mysle": ("dot", "flat", "idea"),
    "fajny": ("shades", "smile", None),
    "nie": ("squint", "frown", None),
    "hmm": ("dot", "flat", None),
    "hura": ("closed", "laugh", "blush"),
}


def face(style, name, size=24):
    e, m, x = FACES[name]
    c = base(style, size)
    eyes(c, e, size)
    mouth(c, m, size)
    if x:
        extra(c, x, size)
    return c


# ---------------------------------------------------------------------------
# Sound effects: name -> (frames of the picture, samples).


def effect_bum():
    frames = []
    # The first frame is what a chat view shows: the full burst.
    for r in (11, 3, 6, 9):
        c = Canvas(32, 32, T)
        c.disc(16, 16, r + 2, ORANGE)
        c.disc(16, 16, r, RED)
        c.disc(16, 16, max(1, r - 4), WHITE)
        frames.append(c)
    return frames, mix(tone(60, 0.6, 0.9, "sine", 0.005, 0.15, -40), tone(0, 0.35, 0.4, "noise", 0.002, 0.08))


def effect_dzwonek():
    frames = []
    for swing in (-3, 0, 3, 0):
        c = Canvas(32, 32, T)
        c.ellipse(16 + swing, 15, 9, 10, ORANGE)
        c.rect(6 + swing, 20, 26 + swing, 23, ORANGE)
        c.disc(16 + swing * 1.6, 26, 2.5, BROWN)
        c.rect(15, 2, 17, 5, BROWN)
        frames.append(c)
    ring = mix(tone(1320, 1.0, 0.35, "sine", 0.003, 0.35), tone(1980, 1.0, 0.2, "sine", 0.003, 0.25))
    return frames, seq(ring[: int(RATE * 0.3)], ring)


def effect_fanfara():
    frames = []
    for k in range(3):
        c = Canvas(32, 32, T)
        c.line(4, 20, 18, 14, ORANGE, 3)
        c.ellipse(22, 12, 5, 7, ORANGE)
        for i in range(k + 1):
            c.arc(26, 12, 3 + i * 2, 5 + i * 2, -50, 50, BLUE)
        frames.append(c)
    notes = [(523, 0.14), (659, 0.14), (784, 0.14), (1046, 0.45)]
    return frames, seq(*[tone(f, d, 0.35, "square", 0.01) for f, d in notes])


def effect_brawa():
    frames = []
    for gap in (4, 1, 4):
        c = Canvas(32, 32, T)
        c.ellipse(16 - gap - 4, 18, 4, 8, PINK)
        c.ellipse(16 + gap + 4, 18, 4, 8, PINK)
        if gap == 1:
            c.line(8, 6, 11, 9, ORANGE)
            c.line(24, 6, 21, 9, ORANGE)
        frames.append(c)
    claps = []
    for i in range(8):
        claps += tone(0, 0.05, 0.6, "noise", 0.001, 0.015) + silence(0.07 + (i % 3) * 0.02)
    return frames, claps


def effect_klakson():
    frames = []
    for k in range(2):
        c = Canvas(32, 32, T)
        c.rect(4, 12, 12, 20, GREY)
        c.line(12, 16, 24, 8, INK)
        c.line(12, 16, 24, 24, INK)
        c.line(24, 8, 24, 24, INK)
        if k:
            c.arc(26, 16, 4, 8, -60, 60, RED)
        frames.append(c)
    honk = mix(tone(370, 0.35, 0.3, "saw"), tone(440, 0.35, 0.3, "saw"))
    return frames, seq(honk, silence(0.08), honk)


def effect_pukpuk():
    frames = []
    for k in range(2):
        c = Canvas(32, 32, T)
        c.rect(6, 3, 25, 30, BROWN)
        c.disc(21, 17, 1.5, ORANGE)
        c.ellipse(12 + k * 2, 14, 4, 4, PINK)
        frames.append(c)
    knock = tone(180, 0.06, 0.8, "sine", 0.001, 0.02)
    return frames, seq(knock, silence(0.12), knock, silence(0.3))


EFFECTS = {
    "bum": effect_bum,
    "dzwonek": effect_dzwonek,
    "fanfara": effect_fanfara,
    "brawa": effect_brawa,
    "klakson": effect_klakson,
    "pukpuk": effect_pukpuk,
}

EFFECT_PALETTE = [(255, 0, 255), (40, 30, 20), (255, 214, 40), (255, 255, 255), (220, 30, 40), (40, 90, 230),
                  (250, 190, 160), (40, 170, 60), (140, 80, 30), (150, 150, 150), (230, 160, 20), (255, 140, 0)]

# ---------------------------------------------------------------------------
# Logos: the name in block letters.

FONT = {
    "Z": ["11111", "00010", "00100", "01000", "11111"],
    "E": ["11111", "10000", "11110", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "11111"],
    "K": ["10010", "10100", "11000", "10100", "10010"],
    "P": ["11110", "10001", "11110", "10000", "10000"],
    "R": ["11110", "10001", "11110", "10100", "10010"],
    "I": ["111", "010", "010", "010", "111"],
    "V": ["10001", "10001", "10001", "01010", "00100"],
    " ": ["00", "00", "00", "00", "00"],
}


def blocks(c, text, x, y, scale, size, colour):
    """Writes text in the block letters of FONT, one square per bit."""
    for ch in text:
        rows = FONT[ch]
        for ry, row in enumerate(rows):
            for rx, bit in enumerate(row):
                if bit == "1":
                    c.rect(x + rx * scale, y + ry * scale, x + rx * scale + size, y + ry * scale + size, colour)
        x += (len(rows[0]) + 1) * scale


def logo(text, small, accent):
    scale, sscale = 10, 3
    w = 320
    h = 130
    c = Canvas(w, h, 0)
    pal = [(255, 255, 255), (30, 60, 120), accent, (200, 210, 230)]
    # A soft band behind the letters.
    c.rect(0, 20, w - 1, 85, 3)
    blocks(c, text, 22, 28, scale, scale - 2, 1)
    c.disc(w - 50, 52, 22, 2)
    c.disc(w - 50, 52, 14, 0)
    c.disc(w - 50, 52, 8, 2)
    blocks(c, small, 24, 98, sscale, sscale - 1, 2)
    return png(c, pal)


def play_symbol():
    c = Canvas(14, 15, T)
    for y in range(15):
        half = 7 - abs(7 - y)
        c.rect(3, y, 3 + half, y, GREEN)
    c.line(3, 0, 3, 14, INK)
    c.line(3, 0, 10, 7, INK)
    c.line(3, 14, 10, 7, INK)
    return gif([c], EFFECT_PALETTE)


# ---------------------------------------------------------------------------


# ---------------------------------------------------------------------------
# The application icon: an orange speech bubble with a white "Z". One shape
# description gives both the scalable SVG and the PNG sizes of the icon theme,
# rasterised here with 4x4 samples a pixel, so both always show the same
# picture.

ICON_ID = "org.zelk.Zelk"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
ICON_BORDER = (170, 85, 0)
ICON_FILL = (245, 150, 25)
ICON_INK = (255, 255, 255)
# Shapes on a 256 unit square: (kind, colour, geometry); later ones paint over
# earlier ones. Rounded rectangles are (x0, y0, x1, y1, radius), polygons are
# convex and listed clockwise.
ICON_SHAPES = [
    ("rrect", ICON_BORDER, (14, 20, 242, 190, 44)),
    ("poly", ICON_BORDER, ((52, 170), (118, 170), (40, 238))),
    ("rrect", ICON_FILL, (24, 30, 232, 180, 36)),
    ("poly", ICON_FILL, ((62, 160), (108, 160), (52, 220))),
    ("poly", ICON_INK, ((78, 52), (178, 52), (178, 76), (78, 76))),
    ("poly", ICON_INK, ((148, 76), (178, 76), (108, 134), (78, 134))),
    ("poly", ICON_INK, ((78, 134), (178, 134), (178, 158), (78, 158))),
]


def inside(kind, g, x, y):
    if kind == "rrect":
        x0, y0, x1, y1, r = g
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    for (ax, ay), (bx, by) in zip(g, g[1:] + g[:1]):
        if (bx - ax) * (y - ay) - (by - ay) * (x - ax) < 0:
            return False
    return True


def icon_png(size):
    n = 4
    scale = 256.0 / size
    raw = bytearray()
    for py in range(size):
        raw.append(0)
        for px in range(size):
            r = g = b = a = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) * scale
                    y = (py + (sy + 0.5) / n) * scale
                    colour = None
                    for kind, c, geom in ICON_SHAPES:
                        if inside(kind, geom, x, y):
                            colour = c
                    if colour:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            if a:
                raw += bytes([r // a, g // a, b // a, a * 255 // (n * n)])
            else:
                raw += bytes(4)

    def chunk(kind, payload):
        c = struct.pack(">I", len(payload)) + kind + payload
        return c + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def icon_svg():
    def hexc(c):
        return "#%02x%02x%02x" % c

    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">']
    for kind, c, g in ICON_SHAPES:
        if kind == "rrect":
            x0, y0, x1, y1, r = g
            parts.append('  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>' %
                         (x0, y0, x1 - x0, y1 - y0, r, hexc(c)))
        else:
            pts = " ".join("%g,%g" % p for p in g)
            parts.append('  <polygon points="%s" fill="%s"/>' % (pts, hexc(c)))
    parts.append("</svg>")
    return ("\n".join(parts) + "\n").encode()


def write_icons(icondir):
    base = os.path.join(icondir, "hicolor")
    write(os.path.join(base, "scalable", "apps", ICON_ID + ".svg"), icon_svg())
    for size in ICON_SIZES:
        write(os.path.join(base, "%dx%d" % (size, size), "apps", ICON_ID + ".png"), icon_png(size))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[1] == "--icons":
        write_icons(args[2])
        args = args[:1]
    if len(args) != 1:
        sys.exit(__doc__)
    out = args[0]
    for style in STYLES:
        for name in FACES:
            write(os.path.join(out, "Images", style, name + ".gif"), gif([face(style, name)], palette_for(style)))
    write(os.path.join(out, "Images", "play.gif"), play_symbol())
    write(os.path.join(out, "Images", "logomain.png"), logo("ZELK", "ZELK", (240, 150, 20)))
    write(os.path.join(out, "Images", "logopriv.png"), logo("ZELK", "PRIV", (60, 160, 80)))
    for name, make in EFFECTS.items():
        frames, samples = make()
        write(os.path.join(out, "Effects", name + ".gif"), gif(frames, EFFECT_PALETTE, delay_cs=25))
        os.makedirs(os.path.join(out, "Effects"), exist_ok=True)
        write_wav(os.path.join(out, "Effects", name + ".wav"), samples)
    sounds = {
        "newuser": seq(tone(660, 0.09, 0.4), tone(880, 0.14, 0.4)),
        "leftuser": seq(tone(880, 0.09, 0.4), tone(587, 0.16, 0.4)),
        "newmsg": tone(1046, 0.12, 0.3, "sine", 0.003, 0.05),
        "privmsg": seq(tone(784, 0.08, 0.35), silence(0.04), tone(1175, 0.16, 0.35, "sine", 0.003, 0.08)),
        "hello": seq(tone(523, 0.12, 0.35), tone(659, 0.12, 0.35), tone(784, 0.12, 0.35), tone(1046, 0.3, 0.35,
                                                                                              "sine", 0.005, 0.2)),
    }
    os.makedirs(os.path.join(out, "Sounds"), exist_ok=True)
    for name, samples in sounds.items():
        write_wav(os.path.join(out, "Sounds", name + ".wav"), samples)


if __name__ == "__main__":
    main()
