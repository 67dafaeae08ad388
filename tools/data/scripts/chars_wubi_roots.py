#!/usr/bin/python3
"""Writes the wubi-86 root chart (data/generated/wubi-roots.tsv): for every
root of our authored root list (key, zone, key-name root, root, note,
exposed region, glyph character) the outline of its glyph character, taken
from a TrueType font, as an SVG path (M, L, C, Z) in a 0-1000 square with y
downwards. CR LF line ends.

usage: chars_wubi_roots.py ROOTS.tsv FONT.ttf OUT.tsv"""

import os
import re
import struct
import sys

import chars_common as common


class Font:
    """The few tables of a TrueType (glyf) font that outlines need."""

    def __init__(self, path):
        try:
            with open(path, "rb") as f:
                self.data = f.read()
        except OSError as e:
            common.die("cannot read %s: %s" % (path, e))
        tag = self.data[:4]
        if tag not in (b"\x00\x01\x00\x00", b"true"):
            common.die("%s: not a TrueType font" % path)
        count = struct.unpack(">H", self.data[4:6])[0]
        self.tables = {}
        for i in range(count):
            t, _, off, length = struct.unpack(">4sIII", self.data[12 + 16 * i:28 + 16 * i])
            self.tables[t.decode("latin-1")] = (off, length)
        for t in ("cmap", "head", "loca", "glyf", "maxp"):
            if t not in self.tables:
                common.die("%s: no %s table" % (path, t))
        head = self.tables["head"][0]
        self.units_per_em = struct.unpack(">H", self.data[head + 18:head + 20])[0]
        self.long_loca = struct.unpack(">h", self.data[head + 50:head + 52])[0] == 1
        self.num_glyphs = struct.unpack(">H", self.data[self.tables["maxp"][0] + 4:][:2])[0]
        self.cmap = self._read_cmap()

    def _read_cmap(self):
        base = self.tables["cmap"][0]
        n = struct.unpack(">H", self.data[base + 2:base + 4])[0]
        best = None
        for i in range(n):
            pid, eid, off = struct.unpack(">HHI", self.data[base + 4 + 8 * i:base + 12 + 8 * i])
            fmt = struct.unpack(">H", self.data[base + off:base + off + 2])[0]
            if (pid, eid, fmt) in ((3, 10, 12), (0, 4, 12)):
                best = (12, base + off)
            elif fmt == 4 and (pid, eid) in ((3, 1), (0, 3)) and best is None:
                best = (4, base + off)
        if best is None:
            common.die("font has no Unicode cmap")
        fmt, at = best
        out = {}
        d = self.data
        if fmt == 12:
            groups = struct.unpack(">I", d[at + 12:at + 16])[0]
            for g in range(groups):
                start, end, gid = struct.unpack(">III", d[at + 16 + 12 * g:at + 28 + 12 * g])
                for cp in range(start, end + 1):
                    out[cp] = gid + cp - start
            return out
        segs = struct.unpack(">H", d[at + 6:at + 8])[0] // 2
        ends = struct.unpack(">%dH" % segs, d[at + 14:at + 14 + 2 * segs])
        starts = struct.unpack(">%dH" % segs, d[at + 16 + 2 * segs:at + 16 + 4 * segs])
        deltas = struct.unpack(">%dh" % segs, d[at + 16 + 4 * segs:at + 16 + 6 * segs])
        ro_at = at + 16 + 6 * segs
        offsets = struct.unpack(">%dH" % segs, d[ro_at:ro_at + 2 * segs])
        for s in range(segs):
            for cp in range(starts[s], ends[s] + 1):
                if cp == 0xFFFF:
                    continue
                if offsets[s] == 0:
                    gid = (cp + deltas[s]) & 0xFFFF
                else:
                    p = ro_at + 2 * s + offsets[s] + 2 * (cp - starts[s])
                    gid = struct.unpack(">H", d[p:p + 2])[0]
                    if gid:
                        gid = (gid + deltas[s]) & 0xFFFF
                if gid:
                    out[cp] = gid
        return out

    def _glyph_range(self, gid):
        loca = self.tables["loca"][0]
        if self.long_loca:
            a, b = struct.unpack(">II", self.data[loca + 4 * gid:loca + 4 * gid + 8])
        else:
            a, b = (2 * x for x in struct.unpack(">HH", self.data[loca + 2 * gid:loca + 2 * gid + 4]))
        glyf = self.tables["glyf"][0]
        return glyf + a, b - a

    def contours(self, gid, depth=0):
        """The glyph's contours, each a list of (x, y, on_curve)."""
        if depth > 8 or gid >= self.num_glyphs:
            common.die("bad glyph %d" % gid)
        at, length = self._glyph_range(gid)
        if length == 0:
            return []
        d = self.data
        n = struct.unpack(">h", d[at:at + 2])[0]
        if n < 0:
            return self._composite(at + 10, depth)
        ends = struct.unpack(">%dH" % n, d[at + 10:at + 10 + 2 * n])
        points = ends[-1] + 1 if n else 0
        p = at + 10 + 2 * n
        ins = struct.unpack(">H", d[p:p + 2])[0]
        p += 2 + ins
        flags = []
        while len(flags) < points:
            f = d[p]
            p += 1
            flags.append(f)
            if f & 8:
                flags.extend([f] * d[p])
                p += 1
        flags = flags[:points]
        coords = []
        for short, same in ((2, 16), (4, 32)):
            v = 0
            vals = []
            for f in flags:
                if f & short:
                    delta = d[p]
                    p += 1
                    v += delta if f & same else -delta
                elif not f & same:
                    v += struct.unpack(">h", d[p:p + 2])[0]
                    p += 2
                vals.append(v)
            coords.append(vals)
        out, start = [], 0
        for e in ends:
            out.append([(coords[0][i], coords[1][i], bool(flags[i] & 1)) for i in range(start, e + 1)])
            start = e + 1
        return out

    def _composite(self, p, depth):
        d = self.data
        out = []
        while True:
            flags, gid = struct.unpack(">HH", d[p:p + 4])
            p += 4
            if flags & 1:
                dx, dy = struct.unpack(">hh", d[p:p + 4])
                p += 4
            else:
                dx, dy = struct.unpack(">bb", d[p:p + 2])
                p += 2
            if not flags & 2:
                common.die("composite glyph with point matching is not supported")
            a, b, c, e = 1.0, 0.0, 0.0, 1.0
            if flags & 8:
                a = e = struct.unpack(">h", d[p:p + 2])[0] / 16384.0
                p += 2
            elif flags & 0x40:
                a, e = (x / 16384.0 for x in struct.unpack(">hh", d[p:p + 4]))
                p += 4
            elif flags & 0x80:
                a, b, c, e = (x / 16384.0 for x in struct.unpack(">hhhh", d[p:p + 8]))
                p += 8
            for contour in self.contours(gid, depth + 1):
                out.append([(a * x + c * y + dx, b * x + e * y + dy, on) for x, y, on in contour])
            if not flags & 0x20:
                return out


def svg_path(contours, units_per_em, ascent):
    """Quadratic TrueType contours as cubic SVG path commands, scaled to a
    0-1000 square with y downwards."""
    scale = 1000.0 / units_per_em

    def pt(x, y):
        return (round(x * scale), round((ascent - y) * scale))

    parts = []
    for contour in contours:
        if len(contour) < 2:
            continue
        # Start on an on-curve point (or the middle of two off-curve ones).
        k = next((i for i, p in enumerate(contour) if p[2]), None)
        if k is None:
            a, b = contour[0], contour[1]
            contour = [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, True)] + contour[1:] + contour[:1]
        else:
            contour = contour[k:] + contour[:k]
        pts = [(x, y, on) for x, y, on in contour] + [contour[0]]
        cur = pts[0]
        cmds = ["M%d %d" % pt(cur[0], cur[1])]
        ctrl = None
        for x, y, on in pts[1:]:
            if on:
                if ctrl is None:
                    cmds.append("L%d %d" % pt(x, y))
                else:
                    cmds.append(_cubic(cur, ctrl, (x, y), pt))
                cur, ctrl = (x, y), None
            else:
                if ctrl is not None:
                    mid = ((ctrl[0] + x) / 2, (ctrl[1] + y) / 2)
                    cmds.append(_cubic(cur, ctrl, mid, pt))
                    cur = mid
                ctrl = (x, y)
        cmds.append("Z")
        parts.append("".join(cmds))
    return "".join(parts)


def _cubic(p0, q, p1, pt):
    c1 = (p0[0] + 2.0 / 3 * (q[0] - p0[0]), p0[1] + 2.0 / 3 * (q[1] - p0[1]))
    c2 = (p1[0] + 2.0 / 3 * (q[0] - p1[0]), p1[1] + 2.0 / 3 * (q[1] - p1[1]))
    return "C%d %d %d %d %d %d" % (pt(*c1) + pt(*c2) + pt(*p1))


def main(argv):
    if len(argv) != 4:
        common.die("usage: chars_wubi_roots.py ROOTS.tsv FONT.ttf OUT.tsv")
    roots_path, font_path, out_path = argv[1:]
    font = Font(font_path)
    # The ideographic em box: its top lies 880/1000 of the em above the
    # baseline, as in the usual CJK fonts.
    ascent = font.units_per_em * 0.88
    try:
        with open(roots_path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except OSError as e:
        common.die("cannot read %s: %s" % (roots_path, e))
    out = ["# 五笔 86 字根表：字根与键位自编（Veltrana），字形轮廓取自 Droid Sans Fallback（fonts-droid-fallback，Apache-2.0）",
           "# 字形授权：Apache License 2.0，Copyright (C) 2008 The Android Open Source Project",
           "# 键\t区位\t键名字\t字\t说明\t露出部分（左 上 右 下，0-1000）\tSVG 路径"]
    rows = 0
    for n, line in enumerate(lines, 1):
        if not line or line.startswith("#"):
            continue
        cols = line.split("\t")
        if len(cols) != 7:
            common.die("%s:%d: not 7 columns" % (roots_path, n))
        key, zone, name, root, note, region, glyph = cols
        if not re.fullmatch(r"[A-Y]", key) or not re.fullmatch(r"[1-5][1-5]", zone) or len(root) != 1:
            common.die("%s:%d: bad key, zone or root" % (roots_path, n))
        if region and not re.fullmatch(r"\d+ \d+ \d+ \d+", region):
            common.die("%s:%d: bad region %r" % (roots_path, n, region))
        glyph = glyph or root
        gid = font.cmap.get(ord(glyph))
        if not gid:
            common.die("%s:%d: the font has no glyph for %s" % (roots_path, n, glyph))
        path = svg_path(font.contours(gid), font.units_per_em, ascent)
        if not path:
            common.die("%s:%d: empty outline for %s" % (roots_path, n, glyph))
        out.append("\t".join((key, zone, name, root, note, region, path)))
        rows += 1
    if rows < 100:
        common.die("%s: only %d roots" % (roots_path, rows))
    common.write_atomically(out_path, "\r\n".join(out) + "\r\n", newline="")


if __name__ == "__main__":
    main(sys.argv)
