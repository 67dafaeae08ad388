#!/usr/bin/env python3
"""Draws the trigram model's word scores towards what two other corpora
say of the same words: sunpinyin-data's open-gram model and the word
weights of rime's luna pinyin table.

libime-data's model alone says how common a word is, and where its corpus
held a word more often than people type it, the word beats its homophones
wherever the model has no pair to decide by: 毫巴 (millibars) above 好吧
made 好吧伙计们 come out as 毫巴伙计们, where sunpinyin's model holds 好吧
far commoner than ours does and has no 毫巴 at all; luna's weights hold
登录 (log in) well above 登陆 (land), which ours have the other way round.
A word's score becomes

  log10 P(w) = (1 - weight) log10 P_ours(w) + weight * mean_s (log10 P_s(w) + offset_s)

over the sources s that know the word, where offset_s (the median of
log10 P_ours - log10 P_s over the words of two characters or more both
know) puts each source on our scale. Words of one character keep their
scores: each lexicon cuts text into words of its own, so a character
standing alone is counted differently in each (drawn as well, by an offset
of their own, they lost four lines of the development set, five broken and
one fixed: 时 turned into 是, 宽 into 款). Words no other source
knows keep theirs too, and so do the pairs and back-off weights.

  lm_mixed_unigrams.py NGRAMS OPEN_NGRAMS TABLE OUT

NGRAMS: our n-gram lines; OPEN_NGRAMS: sunpinyin_ngrams lines (only their
words are read); TABLE: luna's table in simplified characters (word TAB
syllables TAB weight; a word's weights over its readings and traditional
forms are added up). OUT gets NGRAMS' lines with the words' scores
changed.
"""

import math
import os
import statistics
import sys

from lm_open_pairs import read_open_unigrams

# Set on the whole development set (top-1): 0.25 gained most, 0.2 and 0.3
# less, 0.35 and 0.4 less again (the other corpora's news words, place
# names above all, rose over everyday ones). Either source alone gained
# less than half as much as both; libpinyin-data's counts, in luna's place
# or beside it, less too (its corpus is news above all).
weight = 0.25


def log_frequencies(counts):
    tokens = sum(counts.values())
    return {word: math.log10(n / tokens) for word, n in counts.items() if n > 0}


def read_table_weights(path):
    weights = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            cols = line.rstrip('\n').split('\t')
            if len(cols) != 3:
                sys.exit(f'lm_mixed_unigrams: {path}:{number}: not word, syllables and weight')
            try:
                weight_of_row = float(cols[2])
            except ValueError:
                sys.exit(f'lm_mixed_unigrams: {path}:{number}: not a weight: {cols[2]!r}')
            weights[cols[0]] = weights.get(cols[0], 0.0) + weight_of_row
    return weights


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    ours = read_open_unigrams(argv[1])
    sources = []
    for scores in (read_open_unigrams(argv[2]), log_frequencies(read_table_weights(argv[3]))):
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
