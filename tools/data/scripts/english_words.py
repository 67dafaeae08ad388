#!/usr/bin/python3
"""Makes the text form of the English word list.

Usage: english_words.py SCOWL_DIR SUBTLEX.json MAN_COUNTS.tsv OUT.tsv

Words come from SCOWL (the American and common English lists); how often
each is used comes from two corpora, normalised apart and blended: film
subtitles (SUBTLEX-US, everyday speech) and the installed English manual
pages (technical words). Every line is `word<TAB><TAB>weight`: the word as
written (capitals kept, for example Linux, HTML), an empty key (the code is
the word in ASCII lower case) and the weight, 1000 times the base-10
logarithm of the word's probability plus 9, at least 1 so that every word has
a usable weight. Higher weights rank completions first.
"""

import json
import math
import os
import re
import sys
from collections import Counter, defaultdict

# SCOWL lists read, by category; the size (10 to 95) ranks commonness.
SPELLINGS = ("english", "american")
CATEGORIES = ("words", "upper", "abbreviations", "contractions", "proper-names")
EXTRA_LISTS = ("special-hacker.50",)
# Every word up to this size is kept; rarer ones only when a corpus has
# them at least RARE_MIN_COUNT times.
COMMON_SIZE = 60
RARE_MIN_COUNT = 3
# Proper names beyond this size are mostly rare surnames and places.
NAMES_MAX_SIZE = 50

# Typed codes are ASCII letters; a word is one run of them, or a contraction
# with one apostrophe (don't, o'clock). Possessives (aardvark's) are left out.
WORD = re.compile(r"[A-Za-z]+(?:'[A-Za-z]+)?")
SINGLE_LETTER_WORDS = {"a", "I"}
# The few words ending in 's that are no possessives.
S_CONTRACTIONS = {"it's", "that's", "let's", "he's", "she's", "what's", "there's", "here's", "who's", "where's", "how's"}
# The first pieces of the n't contractions as SUBTLEX splits them (didn't
# into didn and t); can't and won't split into words (can, won).
NT_HEADS = {"ain", "aren", "couldn", "didn", "doesn", "don", "hadn", "hasn", "haven", "isn", "mightn", "mustn",
            "needn", "shan", "shouldn", "wasn", "weren", "wouldn"}
# The second pieces of contractions that SUBTLEX counts as tokens of their own.
CLITICS = ("ll", "re", "ve", "m", "d", "s")

# Fewest uses in the manual pages before a capitalised form can replace the
# lower-case one.
CAPITAL_MIN_COUNT = 20
# Share of each corpus in the blend.
SUBTITLE_SHARE = 0.6
MANUAL_SHARE = 0.4
# Probability assumed for a word no corpus counts, by SCOWL size: a common
# word is still likelier than a rare one.
FLOOR = {10: 1e-6, 20: 5e-7, 35: 2e-7, 40: 1.5e-7, 50: 1e-7, 55: 7e-8, 60: 5e-8, 70: 3e-8, 80: 1e-8, 95: 3e-9}


def read_lines(path):
    data = open(path, "rb").read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        # Older SCOWL releases ship ISO-8859-1.
        text = data.decode("latin-1")
    return [line.strip() for line in text.split("\n") if line.strip()]


def scowl_forms(scowl_dir):
    """Each written form with its smallest size and whether it is a proper
    name or an acronym list entry rather than a common word."""
    sizes = {}
    lists = []
    for name in sorted(os.listdir(scowl_dir)):
        stem, _, size = name.rpartition(".")
        spelling, _, category = stem.partition("-")
        if spelling in SPELLINGS and category in CATEGORIES and size.isdigit():
            if category == "proper-names" and int(size) > NAMES_MAX_SIZE:
                continue
            lists.append((name, int(size)))
        elif name in EXTRA_LISTS:
            lists.append((name, int(size)))
    if not any(name.startswith("english-words.") for name, _ in lists):
        sys.exit(f"english_words.py: no SCOWL word lists in {scowl_dir}")
    for name, size in lists:
        for form in read_lines(os.path.join(scowl_dir, name)):
            if not WORD.fullmatch(form) or form.endswith("'s") and form.lower() not in S_CONTRACTIONS:
                continue
            if len(form) == 1 and form not in SINGLE_LETTER_WORDS:
                continue
            sizes[form] = min(size, sizes.get(form, 100))
    return sizes


def read_subtitles(path):
    entries = json.load(open(path, encoding="utf-8"))
    counts = Counter()
    for e in entries:
        counts[e["word"]] += int(e["count"])
    if len(counts) < 50000:
        sys.exit(f"english_words.py: only {len(counts)} words in {path}")
    return counts


def read_manual_counts(path):
    counts = Counter()
    for line in read_lines(path):
        if line.startswith("#"):
            continue
        word, count = line.split("\t")
        counts[word] += int(count)
    if len(counts) < 10000:
        sys.exit(f"english_words.py: only {len(counts)} words in {path}")
    return counts


def fold(counts):
    folded = Counter()
    for word, n in counts.items():
        folded[word.lower()] += n
    return folded


def subtitle_contractions(sub, forms):
    """SUBTLEX splits contractions at the apostrophe (don't is counted as
    don and t). Moves those counts to the contractions of the word list:
    the n't forms (didn't, isn't, don't; the pieces didn, isn, don are
    hardly ever words of their own) take their first piece's count; the
    forms ending in a clitic (ll, re, ve, m, d, s) share the clitic's count
    in proportion to their first piece's count. The pieces themselves keep
    nothing, so don and ll do not rank as words."""
    by_clitic = defaultdict(list)
    moved = Counter()
    for code in sorted(forms):
        if "'" not in code:
            continue
        head, tail = code.split("'")
        if tail == "t" and head in NT_HEADS:
            moved[code] = sub.get(head, 0)
            sub[head] = 0
        elif tail in CLITICS:
            by_clitic[tail].append((code, head))
    for tail, members in sorted(by_clitic.items()):
        total = sum(sub.get(head, 0) for _, head in members)
        for code, head in members:
            if total:
                moved[code] = sub.get(tail, 0) * sub.get(head, 0) // total
        sub[tail] = 0
    # can't and won't hide inside the counts of can and won; they take what
    # is left of t after the other n't forms, shared by their heads' counts.
    word_heads = [(code, code.split("'")[0]) for code in ("can't", "won't") if code in forms]
    left = max(0, sub.get("t", 0) - sum(n for code, n in moved.items() if code.endswith("n't")))
    total = sum(sub.get(head, 0) for _, head in word_heads)
    for code, head in word_heads:
        if total:
            share = left * sub.get(head, 0) // total
            moved[code] = min(share, sub.get(head, 0))
            sub[head] -= moved[code]
    sub["t"] = 0
    sub.update(moved)


def choose_form(forms, man_exact, subtitle_form):
    """The written form of a code. The lower-case form of a common word,
    unless the manual pages write a capitalised form ten times as often, or
    twice as often when the subtitles write it too (English, but us and not
    US); sentence starts alone never reach that;
    without a common lower-case form, the form the manual pages write most
    (Linux, HTML), then the most common one in the lists (I'll, not i'll)."""
    def rank(form_size):
        form, size = form_size
        common_lower = form == form.lower() and size <= COMMON_SIZE
        return (not common_lower, -man_exact.get(form, 0), size, form)

    form = min(forms, key=rank)[0]
    if form != form.lower():
        return form
    lower_count = max(1, man_exact.get(form, 0))
    for other, _ in sorted(forms, key=rank):
        count = man_exact.get(other, 0)
        if other != form and count >= CAPITAL_MIN_COUNT and (
                count >= 10 * lower_count or other == subtitle_form and count >= 2 * lower_count):
            return other
    return form


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: english_words.py SCOWL_DIR SUBTLEX.json MAN_COUNTS.tsv OUT.tsv")
    scowl_dir, subtlex_path, man_path, out = sys.argv[1:]
    sizes = scowl_forms(scowl_dir)
    sub_exact = read_subtitles(subtlex_path)
    man_exact = read_manual_counts(man_path)
    sub, man = fold(sub_exact), fold(man_exact)
    # SUBTLEX keeps one entry per word, in the case written most often.
    subtitle_forms = {word.lower(): word for word in sorted(sub_exact, key=lambda w: (-sub_exact[w], w))[::-1]}
    sub_total, man_total = sum(sub.values()), sum(man.values())
    # Only the common contractions: SCOWL's rarer ones (tell'd, win't) would
    # take shares of the clitics' counts.
    subtitle_contractions(sub, {f.lower() for f, size in sizes.items() if size <= COMMON_SIZE})

    by_code = defaultdict(list)
    for form, size in sizes.items():
        by_code[form.lower()].append((form, size))

    rows = []
    for code, forms in by_code.items():
        form = choose_form(forms, man_exact, subtitle_forms.get(code))
        size = min(s for _, s in forms)
        s, m = sub.get(code, 0), man.get(code, 0)
        if size > COMMON_SIZE and max(s, m) < RARE_MIN_COUNT:
            continue
        p = SUBTITLE_SHARE * s / sub_total + MANUAL_SHARE * m / man_total
        p = max(p, FLOOR.get(size, FLOOR[95]))
        weight = max(1, round(1000 * (9 + math.log10(p))))
        rows.append((code, form, weight))
    rows.sort()
    if len(rows) < 50000:
        sys.exit(f"english_words.py: only {len(rows)} words")

    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("# English words: word, empty key (the word in lower case), weight\n")
        for _, form, weight in rows:
            f.write(f"{form}\t\t{weight}\n")
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
