#!/usr/bin/python3
"""Writes the text form of a shape-code scheme's table (word TAB code TAB
frequency, one row per line) and of the stroke aux-code table (word TAB
code), for the veltrana-data commands that turn them into containers.

usage: codes_schemes.py wubi86 wubi86.dict.yaml OUT.txt
       codes_schemes.py stroke stroke.dict.yaml wubi86.dict.yaml OUT.txt
       codes_schemes.py cangjie cj.main.dict.txt wubi86.dict.yaml OUT.txt
       codes_schemes.py stroke-aux stroke.dict.yaml OUT.txt

The cangjie input is the text that `libime_tabledict -d cj.main.dict` gives.
Frequencies of the stroke and cangjie tables are the wubi86 character
weights (1 for a character wubi86 lacks), so that common characters come
first under a shared code."""

import re
import sys

import chars_common as common

# Aux codes are at most 8 letters; the first 8 strokes single out a
# character well enough for narrowing candidates.
AUX_CODE_LETTERS = 8


def table_text(rows):
    return "".join("%s\t%s\t%d\n" % r for r in rows)


def unique(rows):
    seen = set()
    out = []
    for r in rows:
        if (r[0], r[1]) not in seen:
            seen.add((r[0], r[1]))
            out.append(r)
    return out


def wubi86(argv):
    rows = [(w, c, f) for w, c, f, _ in common.rime_rows(argv[0]) if c]
    if len(rows) < 100000:
        common.die("%s: only %d rows" % (argv[0], len(rows)))
    return table_text(rows)


def stroke(argv):
    weights = common.char_weights(argv[1])
    return table_text([(w, c, max(weights.get(w, 1), 1)) for w, c in unique(common.stroke_rows(argv[0]))])


def stroke_aux(argv):
    rows = unique([(w, c[:AUX_CODE_LETTERS]) for w, c in common.stroke_rows(argv[0])])
    return "".join("%s\t%s\n" % r for r in rows)


def cangjie(argv):
    weights = common.char_weights(argv[1])
    try:
        with open(argv[0], encoding="utf-8") as f:
            lines = f.read().split("\n")
    except OSError as e:
        common.die("cannot read %s: %s" % (argv[0], e))
    if "[Data]" not in lines:
        common.die("%s: no [Data] section" % argv[0])
    rows = []
    for line in lines[lines.index("[Data]") + 1:]:
        if not line:
            continue
        code, _, word = line.partition(" ")
        if not word or not re.fullmatch(r"[a-z]+", code):
            common.die("%s: bad row %r" % (argv[0], line))
        rows.append((word, code, max(weights.get(word, 1), 1) if len(word) == 1 else 1))
    if len(rows) < 6000:
        common.die("%s: only %d rows" % (argv[0], len(rows)))
    return table_text(unique(rows))


COMMANDS = {"wubi86": (wubi86, 1), "stroke": (stroke, 2), "cangjie": (cangjie, 2), "stroke-aux": (stroke_aux, 1)}


def main(argv):
    if len(argv) < 2 or argv[1] not in COMMANDS or len(argv) != COMMANDS[argv[1]][1] + 3:
        common.die(__doc__.split("usage: ", 1)[1].split("\n\n")[0])
    fn, _ = COMMANDS[argv[1]]
    common.write_atomically(argv[-1], fn(argv[2:-1]))


if __name__ == "__main__":
    main(sys.argv)
