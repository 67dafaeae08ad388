#!/usr/bin/python3
"""Writes the per-character tone table (data/generated/tones.tsv) from the
Unihan readings: one line per character, the character, a TAB and its toned
readings (pinyin, ü as v, tone digit 1-5 with 5 the neutral tone) separated
by single spaces, the preferred reading first. CR LF line ends.

usage: chars_tones.py Unihan_Readings.txt.bz2 OUT.tsv"""

import sys

import chars_common as common


def main(argv):
    if len(argv) != 3:
        common.die("usage: chars_tones.py Unihan_Readings.txt.bz2 OUT.tsv")
    readings = common.unihan_readings(argv[1])
    missing = [ch for ch in common.gb2312_hanzi() if ch not in readings]
    if missing:
        common.die("no reading for %d GB2312 characters, e.g. %s" % (len(missing), "".join(missing[:10])))
    lines = ["# 字\t声调读音（Unihan kMandarin、kTGHZ2013、kXHC1983、kHanyuPinyin；5 为轻声）"]
    for ch in sorted(readings):
        lines.append("%s\t%s" % (ch, " ".join("%s%d" % r for r in readings[ch])))
    common.write_atomically(argv[2], "\r\n".join(lines) + "\r\n", newline="")


if __name__ == "__main__":
    main(sys.argv)
