#!/usr/bin/env python3
"""Draws the trigram model's word scores towards what two other corpora
say of the same words: sunpinyin-data's open-gram model and
libpinyin-data's counts.

libime-data's model alone says how common a word is, and where its corpus
held a word more often than people type it, the word beats its homophones
wherever the model has no pair to decide by: 毫巴 (millibars) above 好吧
made 好吧伙计们 come out as 毫巴伙计们, where sunpinyin's model holds 好吧
far commoner than ours does and has no 毫巴 at all. A word's score becomes

  log10 P(w) = (1 - weight) log10 P_ours(w) + weight * mean_s (log10 P_s(w) + offset_s)

over the sources s that know the word, where offset_s (the median of
log10 P_ours - log10 P_s over the words of two characters or more both
know) puts each source on our scale. Words of one character keep their
scores: each lexicon cuts text into words of its own, so a character
standing alone is counted differently in each. Words no other source
knows keep theirs too, and so do the pairs and back-off weights.

  lm_mixed_unigrams.py NGRAMS OPEN_NGRAMS LIBPINYIN_PAIRS OUT

NGRAMS: our n-gram lines; OPEN_NGRAMS: sunpinyin_ngrams lines (only their
words are read); LIBPINYIN_PAIRS: libpinyin_bigrams lines (only the
words' own counts are read). OUT gets NGRAMS' lines with the words' scores
changed.
"""

import math
import os
import statistics
import sys

from lm_open_pairs import read_open_unigrams
from lm_sentence_marks import read_counts

# Set on the whole development set: 0.15 and 0.2 gained, 0.35 and more
# lost (the other corpora's news words, place names above all, rose over
# everyday ones). libpinyin's counts alone lost; sunpinyin's alone gained
# about as much as both.
weight = 0.2


def log_frequencies(counts):
    tokens = sum(counts.values())
    return {word: math.log10(n / tokens) for word, n in counts.items() if n > 0}


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    ours = read_open_unigrams(argv[1])
    own = read_counts(argv[3])[2]
    own.pop('<s>', None)
    sources = []
    for scores in (read_open_unigrams(argv[2]), log_frequencies(own)):
        shared = [ours[w] - s for w, s in scores.items() if w in ours and len(w) > 1]
        if shared:
            offset = statistics.median(shared)
            sources.append({w: s + offset for w, s in scores.items()})
    mixed = {}
    for word, score in ours.items():
        if len(word) < 2 or word.startswith('<'):
            continue
        shifts = [s[word] - score for s in sources if word in s]
        if shifts:
            mixed[word] = score + weight * sum(shifts) / len(shifts)
    out_path = argv[4]
    with open(argv[1], encoding='utf-8') as f, open(out_path + '.tmp', 'w', encoding='utf-8', newline='\n') as out:
        for line in f:
            cols = line.rstrip('\n').split('\t')
            if len(cols) == 3 and cols[0] in mixed:
                out.write(f'{cols[0]}\t{mixed[cols[0]]:.6f}\t{cols[2]}\n')
            else:
                out.write(line)
    os.replace(out_path + '.tmp', out_path)
    print(f'lm_mixed_unigrams: {len(mixed)} words drawn towards {len(sources)} other sources', file=sys.stderr)


if __name__ == '__main__':
    main(sys.argv)
