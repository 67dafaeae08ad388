#!/usr/bin/env python3
"""The trigram model's text form from the libime-data model's exported
scores: n-gram lines "w1[<TAB>w2[<TAB>w3]]<TAB>log10 score<TAB>log10 back-off"
for `veltrana-data ngram`.

  lm_trigram.py contexts UNIGRAM_SCORES PAIR_SCORES COUNT OUT
      the COUNT likeliest word pairs (by P(w1) P(w2|w1)), the contexts whose
      stored trigrams are looked for (libime_scores scan3)
  lm_trigram.py ngrams UNIGRAM_SCORES PAIR_SCORES TRIPLE_SCORES OUT
      everything together; the back-off weight of a pair that was not
      scanned is 0, which is exact for a pair without stored trigrams
"""

import os
import sys


def read_unigrams(path):
    uni = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            word, score, known = line.rstrip('\n').split('\t')
            if known == '1':
                uni[word] = float(score)
    return uni


def contexts(uni_path, pair_path, count, out_path):
    uni = read_unigrams(uni_path)
    items = []
    with open(pair_path, encoding='utf-8') as f:
        for line in f:
            a, b, s = line.rstrip('\n').split('\t')
            if b and a in uni:
                items.append((-(uni[a] + float(s)), a, b))
    items.sort()
    with open(out_path + '.tmp', 'w', encoding='utf-8', newline='\n') as out:
        for _, a, b in items[:count]:
            out.write(f'{a}\t{b}\n')
    os.replace(out_path + '.tmp', out_path)


def ngrams(uni_path, pair_path, triple_path, out_path):
    uni = read_unigrams(uni_path)
    pair_backoff = {}
    triples = []
    with open(triple_path, encoding='utf-8') as f:
        for line in f:
            a, b, c, s = line.rstrip('\n').split('\t')
            if c:
                triples.append((a, b, c, s))
            else:
                pair_backoff[(a, b)] = s
    word_backoff = {}
    with open(out_path + '.tmp', 'w', encoding='utf-8', newline='\n') as out:
        with open(pair_path, encoding='utf-8') as f:
            for line in f:
                a, b, s = line.rstrip('\n').split('\t')
                if not b:
                    word_backoff[a] = s
                elif a in uni and b in uni:
                    out.write(f'{a}\t{b}\t{s}\t{pair_backoff.get((a, b), "0")}\n')
        for w in sorted(uni):
            out.write(f'{w}\t{uni[w]:.6f}\t{word_backoff.get(w, "0")}\n')
        for a, b, c, s in sorted(triples):
            out.write(f'{a}\t{b}\t{c}\t{s}\t0\n')
    os.replace(out_path + '.tmp', out_path)


def main(argv):
    if len(argv) == 6 and argv[1] == 'contexts':
        contexts(argv[2], argv[3], int(argv[4]), argv[5])
    elif len(argv) == 6 and argv[1] == 'ngrams':
        ngrams(argv[2], argv[3], argv[4], argv[5])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
