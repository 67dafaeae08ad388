#!/usr/bin/env python3
"""Writes the main pinyin dictionary's text form (word TAB pinyin with tone
digits TAB frequency) from libime-data's word list, its language model's
unigram scores and Unihan's readings, plus the words of rime's luna pinyin
table (converted to simplified characters) that libime lacks, and the
words of CC-CEDICT that neither has (at CEDICT_COUNT).

Frequencies: a word's count is its unigram probability times 1e9, split
between a polyphonic word's readings by the per-reading weights of the
libime dump. Words the language model does not know get the floor count.
Luna-only words are put on the same scale by a straight line fitted in log
space over the words both sources hold, then lowered by a fixed factor:
they are a scrape of forum text, less sure to be words. A libime word the
model does not know takes that estimate too when luna has it.

Tones: the libime readings carry none. A word of several characters takes
the toned reading of CC-CEDICT that spells the same (common words before
proper names, then the entry with the most senses: the everyday meaning), else that of rime's terra pinyin table
(the heaviest, then the first listed; terra leans to Taiwan's readings,
hence second). Otherwise each syllable takes the tone of
the character's Unihan reading with that spelling; when several tones share
one spelling the most frequent (kHanyuPinlu counts, then kMandarin) wins,
and inside a word of several characters a neutral tone only when the
character has no other.

Traditional forms: libime's list holds some traditional characters (這,
與, 髒 …) with counts of their own, learned from the traditional text of
its corpus; they stood on the first pages of simplified typing. A single
character of libime's that OpenCC's t2s writes as another character, which
the dictionary holds with the same reading, is that character's
traditional form in that reading and is left out: the engine ranks a
single character by the model's own score, which knows these forms, so a
low count alone kept them on the pages. Traditional output is the
conversion's work. Its other readings stay (於 wu, a surname). Words of
several characters go the same way (drop_traditional_words); those left
with no reading are listed in TRADITIONAL_OUT for the language model's
build to leave out too, as the engine would add a model word that no
dictionary holds back at start, from its characters' readings.

usage: dict_main.py LIBIME_DUMP LIBIME_T2S LIBIME_S2T UNIGRAM_SCORES UNIHAN_BZ2 LUNA_T2S TERRA_T2S CEDICT OUT
                    TRADITIONAL_OUT
  LIBIME_DUMP     output of `libime_pinyindict -d sc.dict`: word SP a'b'c SP log10 weight
  LIBIME_T2S      word TAB the word in simplified characters (opencc t2s), for
                  the words of LIBIME_DUMP
  LIBIME_S2T      word TAB the word in traditional characters (opencc s2t), for
                  the words of LIBIME_T2S, both columns
  UNIGRAM_SCORES  word TAB log10 p TAB known (libime_scores unigram)
  LUNA_T2S        word TAB syllables TAB weight, words already in simplified form,
                  or "-" to leave luna's words out
  TERRA_T2S       word TAB toned syllables TAB weight, words in simplified form
  CEDICT          the CC-CEDICT text (lines "trad simp [pin1 yin1] /gloss/")
  TRADITIONAL_OUT the traditional words left out whole, one a line
"""

import bz2
import math
import os
import re
import sys
import unicodedata
from collections import defaultdict

SCALE = 1e9
FLOOR = 1
# Luna-only words count this much less than a libime word of the same weight.
LUNA_DISCOUNT = 0.25
MAX_SYLLABLES = 12
# The count of a word only CC-CEDICT has. It has no frequencies; its words
# missing from both other sources are rare, but they are dictionary words,
# not scraps of text, so they weigh like a luna word of middling weight.
CEDICT_COUNT = 300
# Readings typed as often as the listed one, for words the sources give only
# the other: 粘 stands for 黏 (nian) in simplified text, and 粘贴 is typed
# niantie as much as zhantie. A variant row takes the listed row's count.
TYPED_VARIANTS = {('粘', 'zhan'): 'nian'}

TONE_MARKS = {
    'ā': ('a', 1), 'á': ('a', 2), 'ǎ': ('a', 3), 'à': ('a', 4),
    'ē': ('e', 1), 'é': ('e', 2), 'ě': ('e', 3), 'è': ('e', 4),
    'ī': ('i', 1), 'í': ('i', 2), 'ǐ': ('i', 3), 'ì': ('i', 4),
    'ō': ('o', 1), 'ó': ('o', 2), 'ǒ': ('o', 3), 'ò': ('o', 4),
    'ū': ('u', 1), 'ú': ('u', 2), 'ǔ': ('u', 3), 'ù': ('u', 4),
    'ǖ': ('v', 1), 'ǘ': ('v', 2), 'ǚ': ('v', 3), 'ǜ': ('v', 4), 'ü': ('v', 5),
    'ḿ': ('m', 2), 'ń': ('n', 2), 'ň': ('n', 3), 'ǹ': ('n', 4),
}


def parse_marked(reading):
    """'hǎo' -> ('hao', 3); a syllable without a mark is neutral (5)."""
    reading = unicodedata.normalize('NFC', reading.strip().lower())
    out = []
    tone = 5
    for ch in reading:
        if ch in TONE_MARKS:
            base, t = TONE_MARKS[ch]
            out.append(base)
            if t != 5:
                tone = t
        elif ch == '\u0304' or ch == '\u0301' or ch == '\u030c' or ch == '\u0300':
            tone = {'\u0304': 1, '\u0301': 2, '\u030c': 3, '\u0300': 4}[ch]
        elif 'a' <= ch <= 'z':
            out.append(ch)
        else:
            return None
    if not out:
        return None
    return ''.join(out), tone


def read_unihan(path):
    """char -> {toneless syllable: {tone: weight}}"""
    tones = defaultdict(lambda: defaultdict(lambda: defaultdict(float)))
    with bz2.open(path, 'rt', encoding='utf-8') as f:
        for line in f:
            if not line.startswith('U+'):
                continue
            code, field, value = line.rstrip('\n').split('\t', 2)
            ch = chr(int(code[2:], 16))
            if field == 'kHanyuPinlu':
                for m in re.finditer(r'([^\s(]+)\((\d+)\)', value):
                    p = parse_marked(m.group(1))
                    if p:
                        tones[ch][p[0]][p[1]] += 1000.0 + float(m.group(2))
            elif field == 'kMandarin':
                for i, r in enumerate(value.split()):
                    p = parse_marked(r)
                    if p:
                        tones[ch][p[0]][p[1]] += 100.0 if i == 0 else 50.0
            elif field in ('kTGHZ2013', 'kXHC1983', 'kHanyuPinyin'):
                for item in value.split():
                    readings = item.split(':', 1)[-1]
                    for r in readings.split(','):
                        p = parse_marked(r)
                        if p:
                            tones[ch][p[0]][p[1]] += 1.0
    return tones


def tone_of(tones, ch, syllable, in_word):
    options = tones.get(ch, {}).get(syllable)
    if not options:
        return None
    candidates = sorted(options)
    if in_word and len(candidates) > 1:
        candidates = [t for t in candidates if t != 5]
    return max(candidates, key=lambda t: options[t])


def read_terra(path):
    """(word, toneless key) -> toned reading, for words of two or more characters."""
    best = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            parts = line.rstrip('\n').split('\t')
            if len(parts) != 3 or len(parts[0]) < 2:
                continue
            word, pinyin, weight = parts
            syllables = pinyin.split(' ')
            if len(syllables) != len(word):
                continue
            plain = []
            for s in syllables:
                if not s[:-1].isalpha() or s[-1] not in '12345':
                    break
                plain.append(s[:-1])
            else:
                try:
                    w = float(weight)
                except ValueError:
                    continue
                key = (word, ' '.join(plain))
                if key not in best or w > best[key][0]:
                    best[key] = (w, pinyin)
    return {k: v[1] for k, v in best.items()}


def is_han(ch):
    o = ord(ch)
    return (0x4E00 <= o <= 0x9FFF or 0x3400 <= o <= 0x4DBF or 0x20000 <= o <= 0x3134F
            or 0xF900 <= o <= 0xFAFF or o == 0x3007)


SYLLABLE = re.compile(r'^[a-z]+$')


CEDICT_LINE = re.compile(r'^(\S+) (\S+) \[([^\]]*)\] /')


def read_cedict(path):
    """(simplified word, toneless key) -> toned reading, words of 2+ characters."""
    best = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = CEDICT_LINE.match(line)
            if not m:
                continue
            word = m.group(2)
            syllables = m.group(3).replace('u:', 'v').split(' ')
            if len(word) < 2 or len(syllables) != len(word):
                continue
            proper = any(s[:1].isupper() for s in syllables)
            toned, plain = [], []
            for s in syllables:
                s = s.lower()
                if len(s) < 2 or not s[:-1].isalpha() or not s[:-1].isascii() or s[-1] not in '12345':
                    break
                toned.append(s)
                plain.append(s[:-1])
            else:
                key = (word, ' '.join(plain))
                senses = len([g for g in re.split(r'[/;]', line[m.end():]) if g.strip()])
                rank = (1 if proper else 0, -senses)
                if key not in best or rank < best[key][0]:
                    best[key] = (rank, ' '.join(toned))
    return {k: v[1] for k, v in best.items()}


def add_cedict_words(rows, cedict_words, known_readings):
    """Adds the CC-CEDICT words neither libime nor luna has (technical
    compounds, place and currency names) at CEDICT_COUNT, under the same
    check of readings as luna's words. Returns how many readings it added."""
    present = {w for (w, _) in rows}
    added = 0
    for word, key in sorted(cedict_words):
        if word in present or len(word) > MAX_SYLLABLES or not all(is_han(c) for c in word):
            continue
        if not all(s in known_readings.get(c, ()) for c, s in zip(word, key.split(' '))):
            continue
        rows[(word, key)] = CEDICT_COUNT
        added += 1
    return added


def read_t2s(path):
    """word -> its converted form, for the words that the conversion
    (t2s, or s2t) changes."""
    out = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            parts = line.rstrip('\n').split('\t')
            if len(parts) == 2 and parts[0] != parts[1]:
                out[parts[0]] = parts[1]
    return out


def drop_traditional_forms(rows, simplified):
    """Leaves out each traditional form of a single character (see the
    module's note). Returns how many readings it dropped."""
    dropped = 0
    for (word, key) in list(rows):
        plain = simplified.get(word)
        if len(word) == 1 and plain is not None and len(plain) == 1 and (plain, key) in rows:
            del rows[(word, key)]
            dropped += 1
    return dropped


def drop_traditional_words(rows, simplified, traditional):
    """Leaves out each reading of a word of several characters that t2s
    writes as a word of as many characters the dictionary holds with the
    same reading, when both are one word in traditional characters (s2t
    writes them alike): 什麼 and 什麽 beside 什么 shen me, 爲了 beside 为了.
    libime's traditional text gave them counts of their own, and they stood
    among the alternatives of simplified typing. A name that simplified
    text writes with a character t2s would change stays where s2t keeps the
    two apart (王濛 beside 王蒙); where it does not, only t2s's form stays
    (毕升, not 毕昇: OpenCC reads them as one word).
    Returns the words left out."""
    dropped = set()
    for (word, key) in list(rows):
        plain = simplified.get(word)
        if len(word) < 2 or plain is None or len(plain) != len(word) or (plain, key) not in rows:
            continue
        if traditional.get(word, word) == traditional.get(plain, plain):
            del rows[(word, key)]
            dropped.add(word)
    return dropped


def with_tones(tones, terra, word, syllables):
    toned = terra.get((word, ' '.join(syllables)))
    if toned:
        return toned
    out = []
    for ch, s in zip(word, syllables):
        t = tone_of(tones, ch, s, len(word) > 1)
        out.append(s + (str(t) if t else ''))
    return ' '.join(out)


def main(argv):
    if len(argv) != 11:
        sys.exit(__doc__)
    dump, t2s_path, s2t_path, scores_path, unihan, luna, terra_path, cedict_path, out_path, traditional_path = argv[1:]
    tones = read_unihan(unihan)
    terra = read_terra(terra_path)
    cedict = read_cedict(cedict_path)
    for key, toned in cedict.items():
        terra[key] = toned

    scores = {}
    with open(scores_path, encoding='utf-8') as f:
        for line in f:
            word, score, known = line.rstrip('\n').split('\t')
            if known == '1':
                scores[word] = float(score)

    rows = {}  # (word, key) -> count
    known_readings = defaultdict(set)  # char -> syllables libime gives it alone
    with open(dump, encoding='utf-8') as f:
        for line in f:
            parts = line.rstrip('\n').split(' ')
            if len(parts) != 3:
                continue
            word, pinyin, weight = parts
            syllables = pinyin.split("'")
            if len(syllables) != len(word) or not all(SYLLABLE.match(s) for s in syllables):
                continue
            if len(syllables) > MAX_SYLLABLES:
                continue
            if len(word) == 1:
                known_readings[word].add(syllables[0])
            if word in scores:
                count = 10.0 ** (scores[word] + float(weight)) * SCALE
            else:
                count = FLOOR
            key = ' '.join(syllables)
            rows[(word, key)] = max(rows.get((word, key), 0), max(FLOOR, int(round(count))))

    simplified = read_t2s(t2s_path)
    dropped = drop_traditional_forms(rows, simplified)
    print(f'dict_main: {dropped} traditional readings left out', file=sys.stderr)

    libime_words = {w for (w, _) in rows}
    added = 0
    if luna != '-':
        luna_rows = defaultdict(float)
        with open(luna, encoding='utf-8') as f:
            for line in f:
                parts = line.rstrip('\n').split('\t')
                if len(parts) != 3 or line.startswith('#'):
                    continue
                word, pinyin, weight = parts
                syllables = pinyin.split(' ')
                if len(word) < 2 or len(syllables) != len(word) or len(word) > MAX_SYLLABLES:
                    continue
                if not all(is_han(c) for c in word):
                    continue
                # Traditional readings survive the conversion to simplified
                # characters; a syllable libime never gives the character
                # alone is one of them.
                if not all(s in known_readings.get(c, ()) for c, s in zip(word, syllables)):
                    continue
                try:
                    luna_rows[(word, ' '.join(syllables))] += float(weight)
                except ValueError:
                    continue
        # Fit ln(count) = a + b * ln(weight + 1) over the shared words.
        libime_count = defaultdict(int)
        for (w, _), c in rows.items():
            libime_count[w] = max(libime_count[w], c)
        xs, ys = [], []
        luna_word_weight = defaultdict(float)
        for (w, _), wt in luna_rows.items():
            luna_word_weight[w] = max(luna_word_weight[w], wt)
        for w, wt in luna_word_weight.items():
            if w in scores and wt > 0 and libime_count[w] > 0:
                xs.append(math.log(wt + 1.0))
                ys.append(math.log(libime_count[w]))
        n = len(xs)
        if n >= 100:
            mx, my = sum(xs) / n, sum(ys) / n
            sxx = sum((x - mx) ** 2 for x in xs)
            sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
            b = sxy / sxx if sxx > 0 else 0.0
            a = my - b * mx
            raised = 0
            for (w, key), wt in sorted(luna_rows.items()):
                count = max(FLOOR, int(round(math.exp(a + b * math.log(wt + 1.0)) * LUNA_DISCOUNT)))
                if w not in libime_words:
                    rows[(w, key)] = count
                    added += 1
                elif w not in scores and (w, key) in rows and rows[(w, key)] < count:
                    # A libime word its model does not know would keep the
                    # floor count and lose to luna's variants of it (妳好吗
                    # over 你好吗): it is put on luna's scale like them.
                    rows[(w, key)] = count
                    raised += 1
            print(f'dict_main: luna fit over {n} words: ln c = {a:.3f} + {b:.3f} ln(w+1); '
                  f'{added} readings added, {raised} unscored libime readings raised', file=sys.stderr)

    added_cedict = add_cedict_words(rows, cedict.keys(), known_readings)
    print(f'dict_main: {added_cedict} CC-CEDICT readings added', file=sys.stderr)

    variants = 0
    for (word, key), count in list(rows.items()):
        syllables = key.split(' ')
        typed = [TYPED_VARIANTS.get((c, s), s) for c, s in zip(word, syllables)]
        if typed != syllables and (word, ' '.join(typed)) not in rows:
            rows[(word, ' '.join(typed))] = count
            variants += 1
    print(f'dict_main: {variants} typed reading variants added', file=sys.stderr)

    # Last, so that the counts fitted above stay as they were.
    traditional_words = drop_traditional_words(rows, simplified, read_t2s(s2t_path))

    tmp = out_path + '.tmp'
    with open(tmp, 'w', encoding='utf-8', newline='\n') as out:
        out.write('# word\tpinyin\tfrequency; built by tools/data from libime-data, '
                  'rime-data-luna-pinyin, CC-CEDICT and Unihan\n')
        for (word, key) in sorted(rows, key=lambda r: (r[1], r[0])):
            count = min(rows[(word, key)], 4294967295)
            out.write(f'{word}\t{with_tones(tones, terra, word, key.split(" "))}\t{count}\n')
    os.replace(tmp, out_path)
    gone = sorted(traditional_words - {w for (w, _) in rows})
    with open(tmp, 'w', encoding='utf-8', newline='\n') as out:
        out.writelines(f'{w}\n' for w in gone)
    os.replace(tmp, traditional_path)
    print(f'dict_main: {len(traditional_words)} traditional words of several characters left out, '
          f'{len(gone)} with no reading left', file=sys.stderr)
    words = len({w for (w, _) in rows})
    print(f'dict_main: {len(rows)} rows, {words} words', file=sys.stderr)


if __name__ == '__main__':
    main(sys.argv)
