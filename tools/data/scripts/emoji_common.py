"""Readers shared by the emoji, symbol and panel scripts: the Unicode emoji
test file, the CLDR annotations and the atomic CR LF writer.

One emoji has several spellings in the sources (with or without U+FE0F,
with a skin tone, with U+FE0F after a character that needs none). The
engine's tables and the panel catalog must agree on one text per emoji, or
the panel cannot find an emoji of the emoji table in its catalog; that text
is the fully-qualified form of emoji-test.txt.
"""

import os
import sys
import xml.etree.ElementTree as ET

VS16 = "\ufe0f"
SKIN_TONES = {chr(c) for c in range(0x1F3FB, 0x1F400)}


def fail(message):
    sys.stderr.write(f"{os.path.basename(sys.argv[0])}: {message}\n")
    sys.exit(1)


def require(path):
    if not os.path.isfile(path):
        fail(f"missing source {path}")
    return path


def has_skin_tone(text):
    return any(c in SKIN_TONES for c in text)


def bare(text):
    """The spelling-independent key of an emoji: no U+FE0F, no skin tone."""
    return "".join(c for c in text if c != VS16 and c not in SKIN_TONES)


class EmojiTest:
    """The fully-qualified emoji of emoji-test.txt without skin tones, in
    file order, with their group and subgroup."""

    def __init__(self, path):
        self.items = []  # (text, group, subgroup)
        self.by_bare = {}  # bare key -> fully-qualified text
        self.order = {}  # fully-qualified text -> position
        group = subgroup = None
        with open(require(path), encoding="utf-8") as f:
            for line in f:
                if line.startswith("# group:"):
                    group = line.split(":", 1)[1].strip()
                    continue
                if line.startswith("# subgroup:"):
                    subgroup = line.split(":", 1)[1].strip()
                    continue
                if not line.strip() or line.startswith("#"):
                    continue
                points, rest = line.split(";", 1)
                if rest.split("#", 1)[0].strip() != "fully-qualified":
                    continue
                text = "".join(chr(int(p, 16)) for p in points.split())
                if has_skin_tone(text) or group == "Component":
                    continue
                self.order[text] = len(self.items)
                self.items.append((text, group, subgroup))
                self.by_bare.setdefault(bare(text), text)
        if len(self.items) < 1000:
            fail(f"{path}: only {len(self.items)} emoji")

    def qualify(self, text, drop_skin_tone):
        """The fully-qualified form of a source spelling, or None when the
        text is no emoji (or one with a skin tone we do not keep)."""
        if has_skin_tone(text) and not drop_skin_tone:
            return None
        return self.by_bare.get(bare(text))


def read_annotations(path):
    """(cp, keywords, tts) of a CLDR annotation file, in file order."""
    root = ET.parse(require(path)).getroot()
    found = {}
    order = []
    for node in root.iter("annotation"):
        cp = node.get("cp")
        if cp not in found:
            found[cp] = [[], None]
            order.append(cp)
        text = (node.text or "").strip()
        if node.get("type") == "tts":
            found[cp][1] = text
        else:
            found[cp][0] = [k.strip() for k in text.split("|") if k.strip()]
    return [(cp, found[cp][0], found[cp][1]) for cp in order]


def read_cldr(folder, language):
    """The annotations and derived annotations of one language."""
    return read_annotations(os.path.join(folder, "annotations", f"{language}.xml")) + read_annotations(
        os.path.join(folder, "annotationsDerived", f"{language}.xml"))


def is_flag(text):
    return any(0x1F1E6 <= ord(c) <= 0x1F1FF or 0xE0020 <= ord(c) <= 0xE007F for c in text)


def write_lines(path, lines):
    """Writes the lines with CR LF ends through a temporary file beside the
    target, so that an interrupted build leaves no half file."""
    tmp = f"{path}.tmp.{os.getpid()}"
    with open(tmp, "w", encoding="utf-8", newline="") as f:
        for line in lines:
            f.write(line + "\r\n")
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, path)


def read_tsv(path):
    """The lines of an authored table without their line ends; rejects a
    file whose lines do not all end with CR LF."""
    with open(require(path), "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        fail(f"{path}: byte-order mark")
    if data and not data.endswith(b"\r\n"):
        fail(f"{path}: last line does not end with CR LF")
    text = data.decode("utf-8")
    lines = text.split("\r\n")[:-1] if text else []
    for number, line in enumerate(lines, 1):
        if "\n" in line or "\r" in line:
            fail(f"{path}:{number}: line end other than CR LF")
    return lines
