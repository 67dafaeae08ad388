"""Shared readers of the character sources: Unihan readings, the GB2312 and
Big5 character sets and the wubi86 character weights. Imported by the
chars_*.py and codes_*.py scripts; every reader fails loudly on a missing or
malformed source, so that make stops instead of writing a thin table."""

import bz2
import os
import re
import sys
import unicodedata

# Combining tone marks of Unihan's pinyin (after NFD), by tone number.
_TONE_MARKS = {"\u0304": 1, "\u0301": 2, "\u030c": 3, "\u0300": 4}

# Reading fields, most authoritative first: the one preferred reading, then
# the modern standard dictionary, the modern dictionary and Hanyu Da Zidian.
READING_FIELDS = ("kMandarin", "kTGHZ2013", "kXHC1983", "kHanyuPinyin")


def die(message):
    sys.stderr.write("%s: %s\n" % (sys.argv[0], message))
    sys.exit(1)


def toned(pinyin):
    """'lǜ' -> ('lv', 4); 'de' -> ('de', 5); None for a reading that is not
    plain letters after the tone and the umlaut are taken off (ê, m̄, ...)."""
    tone = 5
    letters = []
    for ch in unicodedata.normalize("NFD", pinyin.strip().lower()):
        if ch in _TONE_MARKS:
            tone = _TONE_MARKS[ch]
        elif ch == "\u0308":
            if not letters or letters[-1] != "u":
                return None
            letters[-1] = "v"
        elif "a" <= ch <= "z":
            letters.append(ch)
        else:
            return None
    if not letters:
        return None
    return "".join(letters), tone


def _field_readings(field, value):
    if field == "kMandarin":
        return value.split()
    out = []
    for item in value.split():
        # kHanyuPinyin "10602.010:hè,hé"; kXHC1983 "0453.060:hé"; locations
        # may be joined by commas before the colon.
        _, _, readings = item.partition(":")
        out.extend(r for r in readings.split(",") if r)
    return out


def unihan_readings(path):
    """{character: [(syllable, tone), ...]} with the readings of
    READING_FIELDS in that order, each (syllable, tone) once."""
    per_field = {f: {} for f in READING_FIELDS}
    try:
        with bz2.open(path, "rt", encoding="utf-8") as f:
            for line in f:
                if not line.startswith("U+"):
                    continue
                parts = line.rstrip("\n").split("\t")
                if len(parts) != 3 or parts[1] not in per_field:
                    continue
                ch = chr(int(parts[0][2:], 16))
                per_field[parts[1]][ch] = _field_readings(parts[1], parts[2])
    except OSError as e:
        die("cannot read %s: %s" % (path, e))
    if len(per_field["kMandarin"]) < 40000:
        die("%s: only %d kMandarin readings" % (path, len(per_field["kMandarin"])))
    out = {}
    modern = per_field["kTGHZ2013"].keys() | per_field["kXHC1983"].keys()
    for field in READING_FIELDS:
        for ch, readings in per_field[field].items():
            # Hanyu Da Zidian lists classical readings too; it speaks only for
            # characters that no modern dictionary has.
            if field == "kHanyuPinyin" and ch in modern:
                continue
            seen = out.setdefault(ch, [])
            for r in readings:
                t = toned(r)
                if t is not None and t not in seen:
                    seen.append(t)
    return {ch: r for ch, r in out.items() if r}


def general_standard_hanzi(path):
    """The characters of the Table of General Standard Chinese Characters
    (通用规范汉字表, 2013): those with a kTGHZ2013 reading."""
    out = set()
    try:
        with bz2.open(path, "rt", encoding="utf-8") as f:
            for line in f:
                if "\tkTGHZ2013\t" in line:
                    out.add(chr(int(line.split("\t", 1)[0][2:], 16)))
    except OSError as e:
        die("cannot read %s: %s" % (path, e))
    if len(out) < 8000:
        die("%s: only %d kTGHZ2013 characters" % (path, len(out)))
    return out


def syllables(readings):
    """The distinct toneless syllables of [(syllable, tone)], in order."""
    out = []
    for s, _ in readings:
        if s not in out:
            out.append(s)
    return out


def _charset(codec, lead, trail):
    out = []
    for a in lead:
        for b in trail:
            try:
                ch = bytes((a, b)).decode(codec)
            except UnicodeDecodeError:
                continue
            if len(ch) == 1 and unicodedata.category(ch) == "Lo":
                out.append(ch)
    return out


def gb2312_hanzi():
    """The 6,763 hanzi of GB2312 (rows 16-87), in code order."""
    chars = _charset("gb2312", range(0xB0, 0xF8), range(0xA1, 0xFF))
    if len(chars) != 6763:
        die("GB2312 codec gives %d hanzi, not 6763" % len(chars))
    return chars


def big5_hanzi():
    """The hanzi of Big5 (common and less common sets), in code order."""
    return _charset("big5", range(0xA4, 0xFA), list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)))


def rime_rows(path):
    """[(word, code, weight, line_index)] of a Rime dictionary (wubi86,
    stroke), in file order; the YAML header up to '...' is passed over and
    a missing weight is 0."""
    rows = []
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except OSError as e:
        die("cannot read %s: %s" % (path, e))
    try:
        start = lines.index("...") + 1
    except ValueError:
        die("%s: no end of the YAML header" % path)
    for i in range(start, len(lines)):
        line = lines[i].rstrip("\r")
        if not line or line.startswith("#"):
            continue
        cols = line.split("\t")
        if len(cols) < 2:
            die("%s:%d: fewer than 2 columns" % (path, i + 1))
        weight = 0
        if len(cols) > 2 and cols[2]:
            # A few weights have decimals; the tables count whole numbers.
            try:
                weight = min(int(round(float(cols[2]))), 0xFFFFFFFF)
            except ValueError:
                die("%s:%d: weight %r is not a number" % (path, i + 1, cols[2]))
            if weight < 0:
                die("%s:%d: negative weight" % (path, i + 1))
        rows.append((cols[0], cols[1], weight, i))
    return rows


def char_weights(wubi_path):
    """{character: weight}: the wubi86 weight of each single character under
    its longest code, a usage frequency that covers simplified and
    traditional characters (short codes carry weights raised for ranking)."""
    best = {}
    for word, code, weight, _ in rime_rows(wubi_path):
        if len(word) != 1:
            continue
        key = (len(code), weight)
        if key > best.get(word, (-1, -1)):
            best[word] = key
    return {ch: w for ch, (_, w) in best.items()}


def reading_weights(path):
    """{character: weight}: the summed weights of a character's readings in
    a Rime pinyin dictionary (pinyin_simp: counts over simplified text)."""
    out = {}
    for word, _, weight, _ in rime_rows(path):
        if len(word) == 1:
            out[word] = out.get(word, 0) + weight
    if len(out) < 6000:
        die("%s: only %d characters" % (path, len(out)))
    return out


def stroke_rows(path):
    """[(character, letters)] of Rime's stroke dictionary in file order; a
    character's first row is its standard order, later ones are variants."""
    rows = []
    bad = 0
    for word, code, _, _ in rime_rows(path):
        if len(word) != 1:
            continue
        # A few rows carry stray digits; such a sequence is no use.
        if not re.fullmatch(r"[hspnz]+", code):
            bad += 1
            continue
        rows.append((word, code))
    if len(rows) < 50000 or bad > 100:
        die("%s: only %d stroke rows, %d bad ones" % (path, len(rows), bad))
    return rows


def write_atomically(path, text, newline="\n"):
    """Writes UTF-8 text to path through a temporary file beside it."""
    tmp = "%s.tmp.%d" % (path, os.getpid())
    with open(tmp, "w", encoding="utf-8", newline=newline) as f:
        f.write(text)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, path)
