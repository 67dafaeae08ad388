#!/usr/bin/python3
"""Makes the text form of the English pronunciation list.

Usage: english_ipa.py WORDS.tsv COUNT OUT.tsv

Takes the COUNT most frequent words of the English word list (the text form
english_words.py writes) and has espeak-ng (American English voice) say
each in IPA. Writes `word<TAB>pronunciation` lines sorted by word; the
reader files each under the word in ASCII lower case. Acronyms are given as
written (HTML), so that espeak-ng spells them out.
"""

import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ESPEAK = ["espeak-ng", "-q", "--ipa", "-v", "en-us"]
# espeak-ng marks a switch of language with "(fr)"; such words are no
# American English pronunciation to show.
LANGUAGE_SWITCH = re.compile(r"\([a-z-]+\)")


def say(words):
    """Pronunciations of `words`, in order. Each word is its own sentence
    (a full stop after it), so espeak-ng answers with one line per word and
    does not link neighbours (configure install). A batch whose answer has
    another number of lines (a word espeak-ng reads as two sentences) is
    split until the odd word stands alone; that word gets no pronunciation."""
    run = subprocess.run(ESPEAK, input="".join(w + ".\n" for w in words), capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"english_ipa.py: espeak-ng failed with {run.returncode}: {run.stderr.strip()}")
    lines = run.stdout.splitlines()
    if len(lines) == len(words):
        return [line.strip() for line in lines]
    if len(words) == 1:
        return [""]
    half = len(words) // 2
    return say(words[:half]) + say(words[half:])


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: english_ipa.py WORDS.tsv COUNT OUT.tsv")
    words_path, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    rows = []
    with open(words_path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            word, _, weight = line.rstrip("\n").split("\t")
            rows.append((-int(weight), word.lower(), word))
    if len(rows) < count:
        sys.exit(f"english_ipa.py: only {len(rows)} words in {words_path}")
    chosen = sorted(rows)[:count]
    words = sorted(word for _, _, word in chosen)

    # One espeak-ng per processor, each with its share of the words.
    parts = max(1, os.cpu_count() or 1)
    size = (len(words) + parts - 1) // parts
    batches = [words[i:i + size] for i in range(0, len(words), size)]
    with ThreadPoolExecutor(parts) as pool:
        said = [ipa for part in pool.map(say, batches) for ipa in part]

    tmp = out + ".tmp"
    kept = 0
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("# English pronunciations (espeak-ng, en-us): word, IPA\n")
        for word, ipa in zip(words, said):
            if ipa and not LANGUAGE_SWITCH.search(ipa) and "\t" not in ipa:
                f.write(f"{word}\t{ipa}\n")
                kept += 1
    if kept < count * 0.9:
        sys.exit(f"english_ipa.py: espeak-ng gave only {kept} of {count} pronunciations")
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
