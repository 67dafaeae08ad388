#!/usr/bin/env python3
"""Turns the libime-data language model's exported scores into the text form
of the bigram model (lm-unigram.tsv: word TAB count; lm-bigram.tsv: word TAB
word TAB count).

The bigram model keeps counts and scores a pair as
    P(w | p) = 0.2 * c(w) / N + 0.8 * c(p, w) / c(p),
so the counts are chosen to give back the exported probabilities:
c(w) = P(w) * S, with S as large as 32-bit counts allow (more resolution for
rare words), and for every stored pair with probability Q
    c(p, w) = c(p) * (Q - 0.2 * P(w)) / 0.8,
left out when that is not positive: such a pair is less likely than the
model's floor for unseen pairs, which is the best the count form can say.

usage: lm_from_libime.py UNIGRAM_SCORES PAIR_SCORES OUT_UNIGRAM OUT_BIGRAM
  UNIGRAM_SCORES  word TAB log10 p TAB known (libime_scores unigram)
  PAIR_SCORES     w1 TAB w2 TAB log10 p(w2|w1), and w1 TAB TAB back-off lines
                  (libime_scores scan)
"""

import math
import sys

MAX_COUNT = 4_000_000_000
UNIGRAM_SHARE = 0.19999999999999996
PAIR_SHARE = 0.8


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    uni_path, pair_path, out_uni, out_bi = argv[1:]
    prob = {}
    with open(uni_path, encoding='utf-8') as f:
        for line in f:
            word, score, known = line.rstrip('\n').split('\t')
            if known == '1' and word not in ('<s>', '</s>', '<unk>'):
                prob[word] = 10.0 ** float(score)
    scale = MAX_COUNT / max(prob.values())
    count = {w: max(1, int(round(p * scale))) for w, p in prob.items()}
    total = float(sum(count.values()))

    kept = dropped = 0
    pairs = []
    with open(pair_path, encoding='utf-8') as f:
        for line in f:
            w1, w2, score = line.rstrip('\n').split('\t')
            if not w2 or w1 not in count or w2 not in count:
                continue
            q = 10.0 ** float(score)
            c = count[w1] * (q - UNIGRAM_SHARE * count[w2] / total) / PAIR_SHARE
            c = int(round(c))
            if c <= 0:
                dropped += 1
                continue
            pairs.append((w1, w2, min(c, 4294967295)))
            kept += 1
    pairs.sort()
    tmp = out_uni + '.tmp'
    with open(tmp, 'w', encoding='utf-8', newline='\n') as out:
        for w in sorted(count):
            out.write(f'{w}\t{count[w]}\n')
    import os
    os.replace(tmp, out_uni)
    tmp = out_bi + '.tmp'
    with open(tmp, 'w', encoding='utf-8', newline='\n') as out:
        for w1, w2, c in pairs:
            out.write(f'{w1}\t{w2}\t{c}\n')
    os.replace(tmp, out_bi)
    print(f'lm_from_libime: {len(count)} words, {kept} pairs kept, {dropped} below the floor '
          f'(scale {scale:.4g}, total {total:.4g}, ln total {math.log(total):.3f})', file=sys.stderr)


if __name__ == '__main__':
    main(sys.argv)
