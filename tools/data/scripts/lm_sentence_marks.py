#!/usr/bin/env python3
"""Sentence-start and sentence-end n-grams for the trigram model, from
libpinyin-data's pair counts (a corpus other than libime's, cut into
sentences at punctuation, so a sentence there is a clause as typed). The
libime-data model knows neither mark.

  lm_sentence_marks.py UNIGRAM_SCORES NGRAMS LIBPINYIN_PAIRS OUT

UNIGRAM_SCORES: libime_scores unigram lines; NGRAMS: the model's n-gram
lines (their bigram scores are the levels the new ones are put on, so that
the file stays in the compact form); LIBPINYIN_PAIRS: libpinyin_bigrams
lines. OUT gets n-gram lines for `veltrana-data ngram`:

  "<s>" as a context: P(w | <s>) = a P_libpinyin(w | <s>) + (1 - a) P(w),
      stored for the words libpinyin saw starting a sentence, the rest by
      the back-off log10(1 - a);
  "</s>" as a word after every word of the model: the share of the word's
      occurrences that ended a sentence, drawn towards the average share by
      a prior of `end_prior` occurrences.
"""

import bisect
import math
import os
import sys

from lm_trigram import read_unigrams

# Set on the whole development set (top-1): a start weight of 0.4 or 0.3
# lost a line and two, 0.7 eleven (news' sentence starts put 首任 before
# 兽人 and 受到 before 收到); an end prior of 30 or 300 occurrences lost one
# line and three.
start_weight = 0.5
end_prior = 100.0
# "<s>" is never a word of a path; its own score only has to be a number.
start_unigram = -7.0


def bigram_levels(path):
    levels = set()
    with open(path, encoding='utf-8') as f:
        for line in f:
            cols = line.rstrip('\n').split('\t')
            if len(cols) == 4:
                levels.add(float(cols[2]))
    return sorted(levels)


def snap(levels, value):
    i = bisect.bisect_left(levels, value)
    near = [levels[j] for j in (i - 1, i) if 0 <= j < len(levels)]
    return min(near, key=lambda level: abs(level - value))


def read_counts(path):
    starts, followed, own = {}, {}, {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            cols = line.rstrip('\n').split('\t')
            if len(cols) == 4 and cols[1] == '':
                followed[cols[0]] = followed.get(cols[0], 0) + int(cols[2])
                own[cols[0]] = own.get(cols[0], 0) + int(cols[3])
            elif len(cols) == 3 and cols[0] == '<s>':
                starts[cols[1]] = starts.get(cols[1], 0) + int(cols[2])
    return starts, followed, own


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    uni = read_unigrams(argv[1])
    levels = bigram_levels(argv[2])
    starts, followed, own = read_counts(argv[3])
    sentences = followed.pop('<s>', 0)
    own.pop('<s>', None)
    tokens = sum(own.values())
    if sentences <= 0 or tokens <= 0:
        sys.exit('lm_sentence_marks: no sentence starts in ' + argv[3])
    average_end = sentences / (tokens + sentences)
    out_path = argv[4]
    with open(out_path + '.tmp', 'w', encoding='utf-8', newline='\n') as out:
        out.write(f'<s>\t{start_unigram:.6f}\t{math.log10(1.0 - start_weight):.6f}\n')
        out.write(f'</s>\t{math.log10(average_end):.6f}\t0\n')
        for word in sorted(uni):
            count = starts.get(word, 0)
            if count > 0:
                p = start_weight * count / sentences + (1.0 - start_weight) * 10.0 ** uni[word]
                out.write(f'<s>\t{word}\t{snap(levels, math.log10(p)):.6f}\t0\n')
            n = own.get(word, 0)
            ended = max(n - followed.get(word, 0), 0) if n > 0 else 0
            p_end = (ended + end_prior * average_end) / (n + end_prior)
            out.write(f'{word}\t</s>\t{snap(levels, math.log10(p_end)):.6f}\t0\n')
    os.replace(out_path + '.tmp', out_path)


if __name__ == '__main__':
    main(sys.argv)
