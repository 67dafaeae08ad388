#!/usr/bin/python3
"""Counts the words of the installed English manual pages.

Usage: english_man_counts.py MANDIR OUT.tsv

Reads every regular page under MANDIR/man*/ (the English pages; translations
live in MANDIR/<language>/ and are not read), strips the troff markup
crudely and counts word tokens as written. Writes `word<TAB>count` lines,
sorted by word, for tokens seen at least twice. The counts give the English
word list the technical vocabulary (install, configure, directory ...) that
film subtitles hardly use.
"""

import gzip
import os
import re
import sys
from collections import Counter
from multiprocessing import Pool

# Escapes: fonts \fB \f[CR] \f(CW, specials \(em \[u2014], strings \*(Lq,
# sizes \s-1, and any other single-character escape.
ESCAPE = re.compile(r"\\(?:f(?:\[[^\]]*\]|\(..|.)|\(..|\[[^\]]*\]|\*(?:\(..|\[[^\]]*\]|.)|s[-+]?\d+|.)")
# A request line keeps its arguments (.B word, .SH NAME): only the request
# name goes.
REQUEST = re.compile(r"^[.'][ \t]*\S*")
# Not an option letter (-m, --verbose) but a word of the prose; the hyphen of
# a compound (cheat-sheet) does not count as one.
WORD = re.compile(r"(?<![^A-Za-z]-)(?<!^-)[A-Za-z]+(?:'[A-Za-z]+)?")
# A family of pages (gcloud_*, git-*) counts as at most this many pages, so
# that one vast family does not decide the vocabulary.
FAMILY_PAGES = 20


def family(path):
    return re.split(r"[_.-]", os.path.basename(path), maxsplit=1)[0]


# Escapes that stand for a hyphen or an apostrophe (don\(aqt) keep the word
# whole; every other escape splits words.
KEPT_ESCAPES = {"\\-": "-", "\\(aq": "'", "\\[aq]": "'", "\\(cq": "'", "\\[cq]": "'", "\\'": "'"}


def unescape(m):
    return KEPT_ESCAPES.get(m.group(0), " ")


def count_page(path):
    counts = Counter()
    try:
        with (gzip.open(path, "rb") if path.endswith(".gz") else open(path, "rb")) as f:
            data = f.read()
    except (OSError, EOFError):
        return path, counts
    text = data.decode("utf-8", errors="replace")
    for line in text.split("\n"):
        # Comments, includes and the headings (NAME, DESCRIPTION, written in
        # capitals) are no prose.
        if line.startswith(('.\\"', "'\\\"", '\\"', ".so ", ".ig", ".TH", ".SH", ".SS", ".Sh", ".Ss", ".Dt")):
            continue
        if line[:1] in (".", "'"):
            line = REQUEST.sub("", line, count=1)
        line = ESCAPE.sub(unescape, line)
        counts.update(WORD.findall(line))
    return path, counts


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: english_man_counts.py MANDIR OUT.tsv")
    mandir, out = sys.argv[1], sys.argv[2]
    pages = []
    for section in sorted(os.listdir(mandir)):
        folder = os.path.join(mandir, section)
        if not (section.startswith("man") and os.path.isdir(folder)):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            # Links name the same page again; counting them would double it.
            if os.path.isfile(path) and not os.path.islink(path):
                pages.append(path)
    if len(pages) < 1000:
        sys.exit(f"english_man_counts.py: only {len(pages)} manual pages under {mandir}")
    family_size = Counter(family(p) for p in pages)
    total = Counter()
    with Pool() as pool:
        for path, counts in pool.imap(count_page, pages, chunksize=64):
            weight = min(1.0, FAMILY_PAGES / family_size[family(path)])
            for word, n in counts.items():
                total[word] += n * weight
    # The pool hands pages back in page order, so the sums, and the whole
    # counts rounded from them, are the same on every run.
    total = Counter({w: int(round(n)) for w, n in total.items()})
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(f"# {len(pages)} pages, {sum(total.values())} weighted tokens\n")
        for word in sorted(total):
            if total[word] >= 2:
                f.write(f"{word}\t{total[word]}\n")
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
