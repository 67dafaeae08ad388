#!/usr/bin/env python3
"""Adds to the trigram model the word pairs that sunpinyin-data's open-gram
model (trained on other text than libime's) holds far likelier than ours
can say, where that changes which of two homophones follows a word.

libime-data's model did not keep every pair it counted, and the pairs it
left out are all alike to it: after 变量, 值 and 只 differ only by their
own scores, and the commoner wins. Only pairs our model never stored are
taken (the ones it stored it counted itself).

What the other model lends is how much likelier the second word is after
the first than anywhere, log10 P_open(w2 | w1) - log10 P_open(w2), put on
our own score of w2: its lexicon cuts text into other words (的事, 就会 are
words there), so its plain pair scores carry its own word frequencies and,
taken as they are, turned everyday phrases (子菜单 into 紫菜蛋, 他们 into
它们). A pair is taken where that lifted score beats our back-off guess by
at least `min_gain` (log10) and the mix of both,
log10(share P_lifted + (1 - share) P_ours), lifts the word above every
homophone of it (a word of the dictionary with the same syllables) that
ours put first after the same word. A pair that changes no choice would
only grow the file. The new pairs are snapped to the levels the bigrams
already have, so that the file stays in the compact form; their first
word's back-off weight stays as it is.

To make room, the pairs of ours that say no more than the back-off guess
(within `same_as_guess`, no back-off weight of their own and no trigram
after them) are left out: the engine's guess for them is the same.

  lm_open_pairs.py NGRAMS OPEN_NGRAMS DICT OUT

NGRAMS: our n-gram lines ("w1[<TAB>w2[<TAB>w3]]<TAB>log10 score<TAB>log10
back-off"); OPEN_NGRAMS: the same for the open-gram model
(sunpinyin_ngrams); DICT: the main dictionary's text form (word TAB toned
syllables TAB count). OUT gets NGRAMS' lines but those left out, then the
new pairs.
"""

import collections
import math
import os
import re
import sys

from lm_sentence_marks import snap

# Set on the whole development set: a share of 0.2 fixed fewer lines, 0.4
# and 0.5 broke more; gains from 0.2 to 0.8 changed nearly the same lines,
# from 1.2 up fewer.
min_gain = 0.5
share = 0.3
# log10; left out, these changed no line of the development set.
same_as_guess = 0.05
# The same lift for triples after one of our pairs, one word of context
# further, found 68 that change a choice (most of the other model's triples
# follow a pair ours never stored), and they changed no line.


def read_model(path):
    unigrams, pairs, contexts = {}, {}, set()
    with open(path, encoding='utf-8') as f:
        for line in f:
            cols = line.rstrip('\n').split('\t')
            if len(cols) == 3:
                unigrams[cols[0]] = (float(cols[1]), float(cols[2]))
            elif len(cols) == 4:
                pairs[(cols[0], cols[1])] = float(cols[2])
            elif len(cols) == 5:
                contexts.add((cols[0], cols[1]))
    return unigrams, pairs, contexts


def says_nothing(cols, unigrams, contexts):
    """Whether a pair line of ours scores as its back-off guess would."""
    if float(cols[3]) != 0.0 or (cols[0], cols[1]) in contexts:
        return False
    return abs(float(cols[2]) - (unigrams[cols[0]][1] + unigrams[cols[1]][0])) < same_as_guess


def read_homophones(path, known):
    """Each model word's spellings (toneless syllables run together) and
    the model words of each spelling."""
    spellings, words = collections.defaultdict(set), collections.defaultdict(set)
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.startswith('#'):
                continue
            cols = line.rstrip('\n').split('\t')
            if len(cols) < 2 or cols[0] not in known:
                continue
            spelling = re.sub(r'[0-9 ]', '', cols[1])
            spellings[cols[0]].add(spelling)
            words[spelling].add(cols[0])
    return spellings, words


def read_open_unigrams(path):
    scores = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            cols = line.rstrip('\n').split('\t')
            if len(cols) == 3:
                scores[cols[0]] = float(cols[1])
    return scores


def new_pairs(open_path, unigrams, pairs, spellings, words):
    def guess(first, second):
        stored = pairs.get((first, second))
        return stored if stored is not None else unigrams[first][1] + unigrams[second][0]

    levels = sorted(set(pairs.values()))
    open_unigrams = read_open_unigrams(open_path)
    added = []
    with open(open_path, encoding='utf-8') as f:
        for line in f:
            cols = line.rstrip('\n').split('\t')
            if len(cols) != 4:
                continue
            first, second = cols[0], cols[1]
            if (first, second) in pairs or first not in unigrams or second not in unigrams:
                continue
            if first.startswith('<') or second.startswith('<'):
                continue
            if second not in open_unigrams:
                continue
            ours = unigrams[first][1] + unigrams[second][0]
            theirs = unigrams[second][0] + float(cols[2]) - open_unigrams[second]
            if theirs - ours < min_gain:
                continue
            mixed = math.log10(share * 10.0 ** theirs + (1.0 - share) * 10.0 ** ours)
            rival = max((guess(first, other) for spelling in spellings.get(second, ()) for other in words[spelling]
                         if other != second), default=None)
            if rival is not None and ours < rival < mixed:
                added.append((first, second, snap(levels, mixed)))
    return added


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    unigrams, pairs, contexts = read_model(argv[1])
    spellings, words = read_homophones(argv[3], unigrams)
    added = new_pairs(argv[2], unigrams, pairs, spellings, words)
    del pairs
    dropped = 0
    out_path = argv[4]
    with open(argv[1], encoding='utf-8') as f, open(out_path + '.tmp', 'w', encoding='utf-8', newline='\n') as out:
        for line in f:
            cols = line.rstrip('\n').split('\t')
            if len(cols) == 4 and says_nothing(cols, unigrams, contexts):
                dropped += 1
                continue
            out.write(line)
        for first, second, score in added:
            out.write(f'{first}\t{second}\t{score:.6f}\t0\n')
    os.replace(out_path + '.tmp', out_path)
    print(f'lm_open_pairs: {len(added)} pairs added, {dropped} left out', file=sys.stderr)


if __name__ == '__main__':
    main(sys.argv)
