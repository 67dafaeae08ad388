"""Writes the symbol panel's catalog and keyword table.

Usage: emoji_panel.py PANEL_SYMBOLS UNICODE_DATA EMOJI_TEST CLDR_DIR
                      BUILTIN_DIR CATALOG_OUT KEYWORDS_OUT

PANEL_SYMBOLS is the authored list of categories (its header describes the
items); BUILTIN_DIR holds the authored built-in tables, whose kaomoji feed
颜文字 and whose names become keywords of the symbols the catalog holds.

Catalog lines: group<TAB>category<TAB>symbol<TAB>description, the
description being the CLDR Chinese tts name (empty when CLDR has none; for
颜文字 the kaomoji's name). Keyword lines: keyword<TAB>symbol, every CLDR
Chinese keyword and tts name of a catalog symbol, sorted by keyword in code
point order; the symbols of a keyword keep the catalog's order with the emoji
first, because the panel shows a keyword's first hits first.
"""

import os
import sys

from emoji_common import EmojiTest, bare, fail, read_cldr, read_tsv, require, write_lines

GROUPS = ("符号", "表情")
KEPT_CATEGORIES = ("L", "N", "P", "S")


def read_unicode_data(path):
    """Code point -> general category, ranges of <..., First>/<..., Last>
    filled in."""
    categories = {}
    first = None
    with open(require(path), encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            cp, name, category = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                first = cp
                continue
            if name.endswith(", Last>") and first is not None:
                for c in range(first, cp + 1):
                    categories[c] = category
                first = None
                continue
            categories[cp] = category
    return categories


def parse_code_point(text, where):
    if not text.startswith("U+"):
        fail(f"{where}: bad code point {text!r}")
    try:
        return int(text[2:], 16)
    except ValueError:
        fail(f"{where}: bad code point {text!r}")


class Catalog:
    def __init__(self, args):
        layout_path, unicode_data, emoji_test, cldr_dir, builtin_dir = args
        self.categories = read_unicode_data(unicode_data)
        self.emoji = EmojiTest(emoji_test)
        self.annotations = read_cldr(cldr_dir, "zh")
        self.tts_exact = {cp: tts for cp, _, tts in self.annotations if tts}
        self.tts_bare = {}
        for cp, _, tts in self.annotations:
            if tts and self.emoji.qualify(cp, drop_skin_tone=False):
                self.tts_bare.setdefault(bare(cp), tts)
        self.kaomoji = self.read_builtin(os.path.join(builtin_dir, "builtin-kaomoji.tsv"))
        self.builtin_names = []
        for name in ("builtin-emoji.tsv", "builtin-symbols.tsv", "builtin-kaomoji.tsv"):
            self.builtin_names += self.read_builtin(os.path.join(builtin_dir, name))
        self.layout = self.read_layout(layout_path)

    @staticmethod
    def read_builtin(path):
        return [tuple(line.split("\t", 1)) for line in read_tsv(path) if "\t" in line]

    @staticmethod
    def read_layout(path):
        """[(group, category, [(item, where)])] in file order, consecutive
        lines of one category joined."""
        layout = []
        group = None
        with open(require(path), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.strip()
                where = f"{path}:{number}"
                if not line or line.startswith(";"):
                    continue
                if line.startswith("[") and line.endswith("]"):
                    group = line[1:-1]
                    if group not in GROUPS:
                        fail(f"{where}: unknown group {group}")
                    continue
                if group is None:
                    fail(f"{where}: category before any group")
                category, *items = line.split()
                if not items:
                    fail(f"{where}: category without items")
                if not layout or layout[-1][:2] != (group, category):
                    layout.append((group, category, []))
                layout[-1][2].extend((item, where) for item in items)
        return layout

    def expand_range(self, item, where):
        low, _, high = item.partition("-")
        first = parse_code_point(low, where)
        last = parse_code_point(high, where) if high else first
        if last < first or last - first > 0x1000:
            fail(f"{where}: bad range {item}")
        out = [chr(c) for c in range(first, last + 1) if self.categories.get(c, "Cn")[0] in KEPT_CATEGORIES]
        if not out:
            fail(f"{where}: empty range {item}")
        return out

    def expand(self, group, item, where, seen_categories):
        """[(symbol, description or None)] of one item."""
        if item.startswith("U+"):
            return [(s, None) for s in self.expand_range(item, where)]
        if item.startswith("@cat:"):
            name = item[5:]
            if name in seen_categories:
                fail(f"{where}: category {name} includes itself")
            for g, category, items in self.layout:
                if g == "符号" and category == name:
                    return self.expand_items(g, items, seen_categories | {name})
            fail(f"{where}: no category {name}")
        if item.startswith("@group:") or item.startswith("@subgroup:"):
            key, name = item.split(":", 1)
            name = name.replace("_", " ")
            index = 1 if key == "@group" else 2
            out = [(text, None) for text, *groups in self.emoji.items if groups[index - 1] == name]
            if not out:
                fail(f"{where}: no emoji in {item}")
            return out
        if item.startswith("@kaomoji:"):
            count = int(item[9:])
            seen = {}
            for name, text in self.kaomoji:
                seen.setdefault(text, name)
            if len(seen) < count:
                fail(f"{where}: only {len(seen)} kaomoji")
            return list(seen.items())[:count]
        if group == "表情":
            text = self.emoji.qualify(item, drop_skin_tone=False)
            if text is None:
                fail(f"{where}: {item} is no emoji of emoji-test.txt")
            return [(text, None)]
        return [(item, None)]

    def expand_items(self, group, items, seen_categories):
        out = []
        for item, where in items:
            out += self.expand(group, item, where, seen_categories)
        return out

    def description(self, symbol):
        return self.tts_exact.get(symbol) or self.tts_bare.get(bare(symbol)) or ""

    def build(self):
        """[(group, category, symbol, description)] in catalog order."""
        rows = []
        for group, category, items in self.layout:
            kept = set()
            for symbol, description in self.expand_items(group, items, {category} if group == "符号" else set()):
                if symbol in kept:
                    continue
                kept.add(symbol)
                if "\t" in symbol or "\r" in symbol or "\n" in symbol:
                    fail(f"{category}: symbol {symbol!r} holds a line or field break")
                rows.append((group, category, symbol, description or self.description(symbol)))
        return rows

    def keywords(self, rows):
        # Emoji first, then symbols, each in catalog order.
        order = {}
        for wanted in ("表情", "符号"):
            for group, _, symbol, _ in rows:
                if group == wanted:
                    order.setdefault(symbol, len(order))
        by_bare = {}
        for symbol in order:
            by_bare.setdefault(bare(symbol), []).append(symbol)
        pairs = {}

        def add(keyword, symbol):
            keyword = keyword.strip()
            if keyword and "\t" not in keyword:
                pairs.setdefault((keyword, symbol), order[symbol])

        for cp, keywords, tts in self.annotations:
            if self.emoji.qualify(cp, drop_skin_tone=False):
                targets = by_bare.get(bare(cp), [])
            else:
                targets = [cp] if cp in order else []
            for symbol in targets:
                for keyword in keywords + ([tts] if tts else []):
                    add(keyword, symbol)
        for name, text in self.builtin_names:
            if text in order:
                add(name, text)
        return sorted(pairs, key=lambda pair: (pair[0], pairs[pair]))


def main(argv):
    if len(argv) != 8:
        fail(__doc__.split("\n\n")[1])
    catalog = Catalog(argv[1:6])
    rows = catalog.build()
    keywords = catalog.keywords(rows)
    write_lines(argv[6], ["\t".join(row if row[3] else row[:3]) for row in rows])
    write_lines(argv[7], [f"{keyword}\t{symbol}" for keyword, symbol in keywords])
    categories = []
    for group, category, _, _ in rows:
        if not categories or categories[-1] != (group, category):
            categories.append((group, category))
    print(f"{argv[6]}: {len(rows)} lines, {len(categories)} categories, "
          f"{sum(1 for r in rows if r[3])} described, {len(set(r[2] for r in rows))} symbols")
    print(f"{argv[7]}: {len(keywords)} lines, {len(set(k for k, _ in keywords))} keywords")


if __name__ == "__main__":
    main(sys.argv)
