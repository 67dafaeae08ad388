#!/usr/bin/env python3
"""Writes the small fallback dictionary (assets/sample/dict.tsv) from the
main dictionary's text form: the most frequent characters and words, so that
the engine still types everyday text when the main dictionary is missing or
broken. The result is committed; run this by hand after a data change:

  dict_sample.py build/data-work/dict.tsv tools/data/checks/spot-words.tsv assets/sample/dict.tsv
"""

import sys

CHARACTERS = 4000
WORDS = 8000


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    src, spot_path, out_path = argv[1:]
    spot = set()
    with open(spot_path, encoding='utf-8') as f:
        for line in f:
            if line.strip() and not line.startswith('#'):
                spot.add(line.split('\t')[0])
    rows = []
    with open(src, encoding='utf-8') as f:
        for line in f:
            if line.startswith('#'):
                continue
            word, pinyin, count = line.rstrip('\n').split('\t')
            rows.append((word, pinyin, int(count)))
    best = {}
    for word, _, count in rows:
        best[word] = max(best.get(word, 0), count)
    singles = sorted((w for w in best if len(w) == 1), key=lambda w: (-best[w], w))[:CHARACTERS]
    multis = sorted((w for w in best if len(w) > 1), key=lambda w: (-best[w], w))[:WORDS]
    keep = set(singles) | set(multis) | spot
    with open(out_path, 'w', encoding='utf-8', newline='\n') as out:
        out.write('# The fallback dictionary: word\tpinyin\tfrequency. Made from the main\n'
                  '# dictionary by tools/data/scripts/dict_sample.py (libime-data, LGPL-2.1+).\n')
        for word, pinyin, count in sorted(rows, key=lambda r: (-r[2], r[0], r[1])):
            if word in keep:
                out.write(f'{word}\t{pinyin}\t{count}\n')


if __name__ == '__main__':
    main(sys.argv)
