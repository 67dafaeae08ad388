"""Copies an authored built-in table into the data folder after the checks
that the engine's readers cannot make: CR LF line ends, no blank or
white-space-edged entries, no repeated line, and for the emoji table texts in
the fully-qualified form the emoji data files and the panel catalog use.

Usage: emoji_builtin.py KIND SOURCE OUT [EMOJI_TEST]
KIND is emoji, symbols, kaomoji (name<TAB>text) or pinyin
(name<TAB>pinyin<TAB>frequency); EMOJI_TEST is required for emoji.
"""

import sys

from emoji_common import EmojiTest, fail, read_tsv, write_lines

COLUMNS = {"emoji": 2, "symbols": 2, "kaomoji": 2, "pinyin": 3}


def main(argv):
    if len(argv) not in (4, 5) or argv[1] not in COLUMNS or (argv[1] == "emoji") != (len(argv) == 5):
        fail(__doc__.split("\n\n")[1])
    kind, source, out = argv[1:4]
    emoji = EmojiTest(argv[4]) if kind == "emoji" else None
    lines = read_tsv(source)
    seen = set()
    for number, line in enumerate(lines, 1):
        where = f"{source}:{number}"
        fields = line.split("\t")
        if len(fields) != COLUMNS[kind]:
            fail(f"{where}: {len(fields)} columns, expected {COLUMNS[kind]}")
        if any(not f or f != f.strip() for f in fields):
            fail(f"{where}: empty field or white space at a field's edge")
        if line in seen:
            fail(f"{where}: repeated line")
        seen.add(line)
        if emoji and emoji.qualify(fields[1], drop_skin_tone=False) != fields[1]:
            fail(f"{where}: {fields[1]} is not a fully-qualified emoji")
    if not lines:
        fail(f"{source}: empty")
    write_lines(out, lines)
    print(f"{out}: {len(lines)} lines, {len(set(line.split(chr(9))[0] for line in lines))} names")


if __name__ == "__main__":
    main(sys.argv)
