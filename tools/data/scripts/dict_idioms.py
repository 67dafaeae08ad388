#!/usr/bin/env python3
"""Writes the idioms domain dictionary's text form (word TAB pinyin TAB
frequency): the entries CC-CEDICT marks as idioms, all Han characters, two
to twelve of them. The frequency is the main dictionary's for the same word
and reading when it has one, else a small count, so that the domain
dictionary adds idioms without pushing them ahead of everyday words.

usage: dict_idioms.py CEDICT MAIN_DICT_TSV OUT
"""

import os
import re
import sys

LINE = re.compile(r'^(\S+) (\S+) \[([^\]]*)\] /(.*)/\s*$')
SMALL = 20


def is_han(ch):
    o = ord(ch)
    return 0x4E00 <= o <= 0x9FFF or 0x3400 <= o <= 0x4DBF or 0x20000 <= o <= 0x3134F


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    cedict, main_dict, out_path = argv[1:]
    counts = {}
    with open(main_dict, encoding='utf-8') as f:
        for line in f:
            if line.startswith('#'):
                continue
            word, pinyin, count = line.rstrip('\n').split('\t')
            plain = ' '.join(s.rstrip('012345') for s in pinyin.split(' '))
            counts[(word, plain)] = int(count)
    rows = {}
    with open(cedict, encoding='utf-8') as f:
        for line in f:
            m = LINE.match(line)
            if not m or '(idiom)' not in m.group(4):
                continue
            word = m.group(2)
            syllables = m.group(3).replace('u:', 'v').lower().split(' ')
            if not 2 <= len(word) <= 12 or len(syllables) != len(word) or not all(is_han(c) for c in word):
                continue
            if not all(re.fullmatch(r'[a-z]+[1-5]', s) for s in syllables):
                continue
            plain = ' '.join(s[:-1] for s in syllables)
            rows.setdefault((word, plain), ' '.join(syllables))
    tmp = out_path + '.tmp'
    with open(tmp, 'w', encoding='utf-8', newline='\n') as out:
        out.write('# Idioms from CC-CEDICT (CC BY-SA 4.0): word\tpinyin\tfrequency\n')
        for (word, plain), toned in sorted(rows.items()):
            out.write(f'{word}\t{toned}\t{counts.get((word, plain), SMALL)}\n')
    os.replace(tmp, out_path)
    print(f'dict_idioms: {len(rows)} idioms', file=sys.stderr)


if __name__ == '__main__':
    main(sys.argv)
