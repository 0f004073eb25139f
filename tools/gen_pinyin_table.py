#!/usr/bin/env python3
"""Builds src/text/PinyinTable.inc: the pinyin initial of every GB2312 hanzi.

Run by hand from the repository root; the output is committed:

    python3 tools/gen_pinyin_table.py > src/text/PinyinTable.inc

Data (Debian packages, nothing is fetched from the network):
  rime-data-pinyin-simp  /usr/share/rime-data/pinyin_simp.dict.yaml
                         readings of simplified Chinese with input frequencies
  unicode-data           /usr/share/unicode/Unihan_Readings.txt.bz2 (kMandarin)
                         /usr/share/unicode/Unihan_OtherMappings.txt.bz2 (kGB0)

Which reading counts: the one a shop owner types, i.e. the reading of the single character with the
highest weight in the rime dictionary (长 chang, 行 xing, 重 zhong, 曾 ceng). Equal weights are
settled by how often each reading occurs inside the dictionary's words, then by Unihan's kMandarin
(the reading mainland dictionaries list first). A character rime lacks (mostly radicals such as
钅 or 辶) takes its kMandarin reading.

The table covers the code points U+4E00 onwards (all GB2312 hanzi lie in the CJK Unified Ideographs
block) with one character per code point, so the program finds an initial by indexing, without a
text codec at run time.
"""

import argparse
import bz2
import collections
import sys
import unicodedata

RIME_DICT = "/usr/share/rime-data/pinyin_simp.dict.yaml"
UNIHAN_READINGS = "/usr/share/unicode/Unihan_Readings.txt.bz2"
UNIHAN_MAPPINGS = "/usr/share/unicode/Unihan_OtherMappings.txt.bz2"

GB2312_HANZI_COUNT = 6763
CONSONANTS = set("bpmfdtnlgkhjqxrzcsyw")
NO_INITIAL = "-"
NOT_GB2312 = "."
PER_LINE = 64


def gb2312_hanzi():
    """Every GB2312 hanzi in code order: rows 16..87 (lead 0xB0..0xF7), cells 1..94."""
    result = []
    for lead in range(0xB0, 0xF8):
        for trail in range(0xA1, 0xFF):
            try:
                result.append(bytes([lead, trail]).decode("gb2312"))
            except UnicodeDecodeError:
                pass  # 0xD7FA..0xD7FE are unassigned
    return result


def read_unihan(path, field):
    values = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 3 and parts[1] == field:
                values[chr(int(parts[0][2:], 16))] = parts[2]
    return values


def rime_entries(path):
    """Yields (word, syllables, weight) for each entry of a rime dictionary."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    head, sep, body = text.partition("\n...\n")
    if not sep:
        sys.exit(f"{path}: no '...' line ends the YAML header")
    for line in body.splitlines():
        if not line or line.startswith("#"):
            continue
        parts = line.split("\t")
        if len(parts) < 2:
            continue
        weight = int(parts[2]) if len(parts) > 2 and parts[2].isdigit() else 0
        yield parts[0], parts[1].split(" "), weight


def read_rime(path):
    """Returns (single, in_words): weight per reading of each single character, and the summed
    weight of each reading of a character inside multi-character words."""
    single = collections.defaultdict(collections.Counter)
    in_words = collections.defaultdict(collections.Counter)
    for word, code, weight in rime_entries(path):
        if len(word) == 1:
            single[word][code[0]] += weight
        elif len(code) == len(word):
            for ch, syllable in zip(word, code):
                in_words[ch][syllable] += weight
    return single, in_words


def plain_syllable(syllable):
    """kMandarin spells tones with diacritics (ài, lǜ); rime spells ü as v."""
    decomposed = unicodedata.normalize("NFD", syllable.lower())
    letters = "".join(c for c in decomposed if not unicodedata.combining(c))
    return letters.replace("u\u0308", "v").replace("ü", "v")


def initial_letter(syllable):
    """First letter of the initial, or NO_INITIAL for a syllable that starts with a vowel.

    zh, ch and sh give z, c and s; y and w spellings (yi, wu) give y and w; the syllabic nasals
    m, n and ng (呣, 嗯) are typed with their consonant."""
    first = syllable[0]
    return first if first in CONSONANTS else NO_INITIAL


# Characters whose most-typed reading on its own is not the one their product words use: a shop
# owner looks for 咖啡 (coffee) as kf, 纤维 (fibre) as xw, 茄子 as qz, 咳嗽 as ks.
PRODUCT_READINGS = {"咖": "ka", "纤": "xian", "茄": "qie", "咳": "ke"}


def choose_reading(ch, single, in_words, mandarin):
    """Returns (reading, how it was chosen)."""
    if ch in PRODUCT_READINGS:
        return PRODUCT_READINGS[ch], "product word reading"
    readings = single.get(ch)
    if readings:
        best = max(readings.values())
        top = [r for r, w in readings.items() if w == best]
        if len(top) == 1:
            return top[0], "rime"
        word_weight = in_words.get(ch, collections.Counter())
        best_in_words = max(word_weight[r] for r in top)
        top = [r for r in top if word_weight[r] == best_in_words]
        if len(top) == 1:
            return top[0], "rime, tie settled by words"
        first_listed = plain_syllable(mandarin[ch].split()[0]) if ch in mandarin else None
        if first_listed in top:
            return first_listed, "rime, tie settled by kMandarin"
        return top[0], "rime, tie settled by dictionary order"
    if ch in mandarin:
        return plain_syllable(mandarin[ch].split()[0]), "kMandarin"
    sys.exit(f"no reading for {ch} (U+{ord(ch):04X})")


def check(condition, message):
    if not condition:
        sys.exit("check failed: " + message)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rime", default=RIME_DICT)
    parser.add_argument("--unihan-readings", default=UNIHAN_READINGS)
    parser.add_argument("--unihan-mappings", default=UNIHAN_MAPPINGS)
    args = parser.parse_args()

    hanzi = gb2312_hanzi()
    check(len(hanzi) == GB2312_HANZI_COUNT, f"{len(hanzi)} GB2312 hanzi decoded")
    check(len(set(hanzi)) == len(hanzi), "two GB2312 codes decode to the same hanzi")

    # Unihan's own GB2312 positions must agree with the codec, so the set does not hang on one
    # library's mapping.
    gb0 = read_unihan(args.unihan_mappings, "kGB0")
    for ch in hanzi:
        row_cell = gb0.get(ch)
        check(row_cell is not None and 16 <= int(row_cell[:2]) <= 87,
              f"{ch} U+{ord(ch):04X} has no hanzi kGB0 position")
    check(sum(16 <= int(v[:2]) <= 87 for v in gb0.values()) == GB2312_HANZI_COUNT,
          "kGB0 lists a different number of hanzi")

    mandarin = read_unihan(args.unihan_readings, "kMandarin")
    single, in_words = read_rime(args.rime)

    initials = {}
    how = collections.Counter()
    for ch in hanzi:
        reading, source = choose_reading(ch, single, in_words, mandarin)
        check(reading.isascii() and reading.isalpha(), f"{ch}: odd reading {reading!r}")
        initials[ch] = initial_letter(reading)
        how[source] += 1

    # The readings a shop owner expects for the usual polyphonic and vowel-initial characters.
    expected = {"长": "c", "行": "x", "重": "z", "曾": "c", "中": "z", "国": "g", "网": "w",
                "卡": "k", "兆": "z", "咖": "k", "纤": "x", "一": "y", "五": "w", "爱": NO_INITIAL, "安": NO_INITIAL,
                "二": NO_INITIAL, "欧": NO_INITIAL, "啊": NO_INITIAL}
    for ch, letter in expected.items():
        check(initials[ch] == letter, f"{ch} gives {initials[ch]!r}, expected {letter!r}")

    first = min(ord(c) for c in hanzi)
    last = max(ord(c) for c in hanzi)
    check(first >= 0x4E00 and last <= 0x9FFF, "a GB2312 hanzi outside U+4E00..U+9FFF")
    cells = [NOT_GB2312] * (last - first + 1)
    for ch, letter in initials.items():
        cells[ord(ch) - first] = letter

    out = sys.stdout
    out.write("// Generated by tools/gen_pinyin_table.py; do not edit, rerun the generator.\n")
    out.write("// Readings: rime-data-pinyin-simp (pinyin_simp.dict.yaml), Unihan kMandarin for "
              "characters rime\n// lacks; the GB2312 set checked against Unihan kGB0.\n")
    out.write("//\n")
    out.write(f"// One character per code point U+{first:04X}..U+{last:04X}:\n")
    out.write("//   'b'..'z'  a GB2312 hanzi: first letter of the initial of its first reading\n")
    out.write(f"//   '{NO_INITIAL}'       a GB2312 hanzi whose first reading starts with a vowel"
              " (啊 a, 爱 ai, 二 er)\n")
    out.write(f"//   '{NOT_GB2312}'       not one of the {GB2312_HANZI_COUNT} GB2312 hanzi\n")
    out.write("//\n")
    for source, count in sorted(how.items()):
        out.write(f"// {count:5d} readings from {source}\n")
    out.write("\n")
    out.write(f"constexpr char16_t kPinyinTableFirst = 0x{first:04X};\n")
    out.write(f"constexpr char16_t kPinyinTableLast = 0x{last:04X};\n")
    out.write(f"constexpr char kPinyinNoInitial = '{NO_INITIAL}';\n")
    out.write(f"constexpr char kPinyinNotGb2312 = '{NOT_GB2312}';\n")
    out.write(f"constexpr int kPinyinGb2312HanziCount = {GB2312_HANZI_COUNT};\n")
    out.write("constexpr char kPinyinTable[] =\n")
    for start in range(0, len(cells), PER_LINE):
        chunk = "".join(cells[start:start + PER_LINE])
        out.write(f'    /* U+{first + start:04X} */ "{chunk}"\n')
    out.write("    ;\n")
    out.write("static_assert(sizeof(kPinyinTable) == kPinyinTableLast - kPinyinTableFirst + 2);\n")

    for source, count in sorted(how.items()):
        print(f"{count:5d} readings from {source}", file=sys.stderr)


if __name__ == "__main__":
    main()
