"""Writes an emoji data file (emoji-zh.tsv or emoji-en.tsv): one line per
name, "name<TAB>emoji emoji ...", from the CLDR keywords and tts names and,
for Chinese, rime-data-emoji's word list.

Usage: emoji_datafiles.py LANG EMOJI_TEST CLDR_DIR OUT [RIME_WORDS RIME_WORDS_T2S]

The texts are the fully-qualified forms of emoji-test.txt, so that one emoji
never stands under a name in two spellings. Symbols that are no emoji (the
CLDR also names arrows and punctuation) are left out: the engine keeps only
texts holding an emoji from these files. Skin-tone variants are left out of
CLDR (their names are the base emoji's plus a tone word, which would put six
near-equal texts under every name); rime's toned texts fall back to the base
emoji. Within a name the texts come in this order: emoji whose tts name is
the name, then rime's order, then the CLDR keyword matches in emoji-test
order.
"""

import sys

from emoji_common import EmojiTest, fail, is_flag, read_cldr, require, write_lines


def clean_name(name, language):
    name = " ".join(name.split())
    if language == "en":
        name = name.lower()
    # A name the data-file reader would take for a comment or split wrongly.
    if not name or name.startswith("#") or "\t" in name:
        return None
    return name


def main(argv):
    if len(argv) not in (5, 7) or argv[1] not in ("zh", "en"):
        fail(__doc__.split("\n\n")[1])
    language, test_path, cldr_dir, out = argv[1:5]
    emoji = EmojiTest(test_path)

    # name -> {text: rank}; rank is (tier, position) and the lowest wins.
    names = {}

    def add(name, text, tier, position):
        name = clean_name(name, language)
        if name is None:
            return
        ranks = names.setdefault(name, {})
        rank = (tier, position)
        if text not in ranks or rank < ranks[text]:
            ranks[text] = rank

    dropped = 0
    for cp, keywords, tts in read_cldr(cldr_dir, language):
        text = emoji.qualify(cp, drop_skin_tone=False)
        if text is None:
            dropped += 1
            continue
        position = emoji.order[text]
        if tts:
            add(tts, text, 0, position)
            # Flags are named "旗: 中国" / "flag: China": the country is the
            # word a user types.
            if is_flag(text) and ": " in tts:
                add(tts.split(": ", 1)[1], text, 0, position)
        for keyword in keywords:
            add(keyword, text, 2, position)

    rime_lines = 0
    if len(argv) == 7:
        rime_path, simplified_path = argv[5:7]
        with open(require(rime_path), encoding="utf-8") as f:
            original = f.read().splitlines()
        with open(require(simplified_path), encoding="utf-8") as f:
            simplified = f.read().splitlines()
        if len(original) != len(simplified):
            fail(f"{simplified_path}: {len(simplified)} lines, {rime_path} has {len(original)}")
        for number, (line, line_s) in enumerate(zip(original, simplified), 1):
            if not line.strip():
                continue
            fields = line.split("\t")
            fields_s = line_s.split("\t")
            if len(fields) != 2 or len(fields_s) != 2:
                fail(f"{rime_path}:{number}: not word<TAB>texts")
            rime_lines += 1
            # The value repeats the word first; the rest are emoji.
            pieces = fields[1].split(" ")[1:]
            position = 0
            for piece in pieces:
                text = emoji.qualify(piece, drop_skin_tone=True)
                if text is None:
                    dropped += 1
                    continue
                for name in dict.fromkeys((fields_s[0], fields[0])):
                    add(name, text, 1, (number, position))
                position += 1
        if rime_lines < 4000:
            fail(f"{rime_path}: only {rime_lines} lines")

    lines = [f"# emoji names ({language}): CLDR annotations" + (" and rime-data-emoji" if rime_lines else "")]
    for name in sorted(names):
        texts = sorted(names[name], key=lambda t: (names[name][t], t))
        lines.append(name + "\t" + " ".join(texts))
    write_lines(out, lines)
    print(f"{out}: {len(names)} names, {sum(len(v) for v in names.values())} texts, {dropped} source texts left out (no emoji, or skin-toned)")


if __name__ == "__main__":
    main(sys.argv)
