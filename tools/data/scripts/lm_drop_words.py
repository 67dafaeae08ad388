#!/usr/bin/env python3
"""Writes n-gram lines without those naming a word of WORDS: the words the
dictionary's build left out (traditional forms of words it holds), which
the model must not list either, as the engine adds a model word that no
dictionary holds back at start from its characters' readings. Every other
line is copied as it is, so every other score stays.

usage: lm_drop_words.py WORDS NGRAMS... > OUT
  WORDS   one word a line
  NGRAMS  lines "w1[<TAB>w2[<TAB>w3]]<TAB>log10 score<TAB>log10 back-off"
"""

import sys


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    with open(argv[1], encoding='utf-8') as f:
        words = {line.rstrip('\n') for line in f if line.strip()}
    out = sys.stdout
    left_out = 0
    for path in argv[2:]:
        with open(path, encoding='utf-8') as f:
            for line in f:
                cols = line.rstrip('\n').split('\t')
                if any(w in words for w in cols[:-2]):
                    left_out += 1
                    continue
                out.write(line)
    print(f'lm_drop_words: {left_out} n-grams of {len(words)} words left out', file=sys.stderr)


if __name__ == '__main__':
    main(sys.argv)
