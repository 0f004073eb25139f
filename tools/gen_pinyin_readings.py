#!/usr/bin/env python3
"""Builds src/text/PinyinReadings.inc: every common reading of each hanzi, for the search that
finds a product the way its owner spells it (全拼, 多音字).

Run by hand from the repository root; the output is committed:

    python3 tools/gen_pinyin_readings.py > src/text/PinyinReadings.inc

Data (the Debian packages of the key table, nothing is fetched from the network):
  rime-data-pinyin-simp  /usr/share/rime-data/pinyin_simp.dict.yaml
                         readings of simplified Chinese with how often each is typed
  unicode-data           /usr/share/unicode/Unihan_Readings.txt.bz2 (kMandarin)
                         /usr/share/unicode/Unihan_OtherMappings.txt.bz2 (kGB0)

Readings are toneless full pinyin with ü written v (绿 lv, 女 nv, 略 lve). Where rime spells ü
after l and n as u (略 lue, 虐 nue), both spellings are kept: input methods accept either.

Which readings count (see the README, "Pinyin readings table"): the weight of a reading is rime's
weight of the character typed on its own plus the weights of the dictionary's words that use it.
A reading is kept when it is the key table's reading, or when its weight is at least
MIN_SHARE of the character's whole weight, or at least MIN_WEIGHT in absolute terms. A character
rime lacks takes its kMandarin readings.

The table covers U+4E00..U+9FFF, one entry per code point: the character's readings separated by
spaces, the key table's reading first, then by weight; "" for a code point without a reading.
"""

import argparse
import collections
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ left in the repository
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_pinyin_table as keytable  # noqa: E402  (the key table's sources and choice)

FIRST = 0x4E00
LAST = 0x9FFF
PER_LINE = 8

# A reading met in fewer than one use in a hundred of its character is, in rime's counts, mostly
# literary, regional or a slip of the dictionary (不 dun, 行 heng, 色 shai, 卡 qia). Each reading
# kept makes every name holding the character answer one more set of initials, so a rare one
# floods the results it is meant to improve.
MIN_SHARE = 0.01
# A very common character can hide a real second reading below 1 %: 的 di (目的), 会 kuai (会计),
# 没 mo (淹没), 什 shi (什锦), 大 dai (大夫), 强 jiang (倔强). A weight of 500 is more than twice a
# median word of the dictionary.
MIN_WEIGHT = 500

# ü after l and n: rime's spelling with u, and the one with v.
V_SPELLING = {"lue": "lve", "nue": "nve"}
U_SPELLING = {v: u for u, v in V_SPELLING.items()}


def reading_weights(single, in_words):
    """Weight per reading of every character rime knows: alone plus inside words."""
    weights = collections.defaultdict(collections.Counter)
    for table in (single, in_words):
        for ch, readings in table.items():
            for reading, weight in readings.items():
                weights[ch][reading] += weight
    return weights


def spellings(reading):
    """The spellings a reading is typed with, the v form first."""
    v = V_SPELLING.get(reading, reading)
    return [v, U_SPELLING[v]] if v in U_SPELLING else [v]


def common_readings(ch, key_reading, weights, mandarin):
    """The readings of `ch` worth typing, the key reading first, then by weight."""
    readings = weights.get(ch)
    if readings:
        total = sum(readings.values())
        kept = [r for r, w in readings.items()
                if r == key_reading or w >= MIN_WEIGHT or (total > 0 and w >= MIN_SHARE * total)]
        if total == 0:
            kept = list(readings)  # nothing tells one reading from another: all count
        kept.sort(key=lambda r: (r != key_reading, -readings[r], r))
        if key_reading and key_reading not in kept:
            kept.insert(0, key_reading)
    elif ch in mandarin:
        kept = []
        for syllable in mandarin[ch].split():
            plain = keytable.plain_syllable(syllable)
            if plain not in kept:
                kept.append(plain)
    else:
        return []
    result = []
    for reading in kept:
        for spelling in spellings(reading):
            if spelling not in result:
                result.append(spelling)
    return result


def check(condition, message):
    if not condition:
        sys.exit("check failed: " + message)


def readings_table(rime, unihan_readings, unihan_mappings):
    """Returns (entries, stats): the readings of each code point FIRST..LAST as the table holds
    them, and the counts its header reports."""
    hanzi = keytable.gb2312_hanzi()
    check(len(hanzi) == keytable.GB2312_HANZI_COUNT, f"{len(hanzi)} GB2312 hanzi decoded")
    gb2312 = set(hanzi)
    gb0 = keytable.read_unihan(unihan_mappings, "kGB0")
    check(sum(16 <= int(v[:2]) <= 87 for v in gb0.values()) == keytable.GB2312_HANZI_COUNT,
          "kGB0 lists a different number of hanzi")
    for ch in hanzi:
        check(ch in gb0, f"{ch} U+{ord(ch):04X} has no kGB0 position")

    mandarin = keytable.read_unihan(unihan_readings, "kMandarin")
    single, in_words = keytable.read_rime(rime)
    weights = reading_weights(single, in_words)

    entries = []
    stats = collections.Counter()
    for cp in range(FIRST, LAST + 1):
        ch = chr(cp)
        if ch in single or ch in mandarin:
            key_reading, _ = keytable.choose_reading(ch, single, in_words, mandarin)
        elif ch in weights:  # met only inside words
            key_reading = max(weights[ch], key=lambda r: (weights[ch][r], r))
        else:
            key_reading = None
        readings = common_readings(ch, key_reading, weights, mandarin) if key_reading else []
        for r in readings:
            check(r.isascii() and r.isalpha() and r.islower() and 1 <= len(r) <= 6,
                  f"{ch}: odd reading {r!r}")
        if ch in gb2312:
            check(readings, f"GB2312 hanzi {ch} U+{cp:04X} has no reading")
            # The key table's reading comes first, so the key's initial is always one of them.
            first = keytable.initial_letter(readings[0])
            want = keytable.initial_letter(key_reading)
            check(first == want, f"{ch}: first reading {readings[0]} is not the key's")
            stats["GB2312 hanzi"] += 1
            stats["GB2312 readings"] += len(readings)
            if len({keytable.initial_letter(r) for r in readings}) > 1:
                stats["GB2312 hanzi with readings of different initials"] += 1
            if len(readings) > 1:
                stats["GB2312 hanzi with more than one spelling"] += 1
        if readings:
            stats["hanzi"] += 1
            stats["readings"] += len(readings)
        entries.append(readings)

    return entries, stats


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rime", default=keytable.RIME_DICT)
    parser.add_argument("--unihan-readings", default=keytable.UNIHAN_READINGS)
    parser.add_argument("--unihan-mappings", default=keytable.UNIHAN_MAPPINGS)
    args = parser.parse_args()
    entries, stats = readings_table(args.rime, args.unihan_readings, args.unihan_mappings)

    # Readings a shop owner types, from the examples the search is built for.
    expected = {"银": "yin", "行": "xing hang", "卡": "ka", "套": "tao", "重": "zhong chong",
                "庆": "qing", "长": "chang zhang", "款": "kuan", "音": "yin", "乐": "le yue",
                "盒": "he", "绿": "lv", "色": "se", "西": "xi", "安": "an", "先": "xian",
                "无": "wu", "线": "xian", "网": "wang", "的": "de di", "会": "hui kuai",
                "略": "lve lue", "女": "nv", "咖": "ka ga"}
    for ch, want in expected.items():
        got = entries[ord(ch) - FIRST]
        for reading in want.split():
            check(reading in got, f"{ch}: {reading} missing from {got}")
        check(got[0] == want.split()[0], f"{ch}: {got[0]} first, expected {want.split()[0]}")
    # Readings too rare to type stay out.
    rare = {"行": "heng", "卡": "qia", "不": "dun", "无": "mo", "色": "shai"}
    for ch, reading in rare.items():
        check(reading not in entries[ord(ch) - FIRST], f"{ch}: rare reading {reading} kept")

    total = sum(len(e) for e in entries)
    check(total < 65536, "too many readings for 16-bit offsets")

    out = sys.stdout
    out.write("// Generated by tools/gen_pinyin_readings.py; do not edit, rerun the generator.\n")
    out.write("// Readings: rime-data-pinyin-simp (pinyin_simp.dict.yaml) with its weights, "
              "Unihan kMandarin\n// for characters rime lacks; GB2312 checked against Unihan "
              "kGB0.\n//\n")
    out.write(f"// Kept: the key table's reading, and every reading with at least "
              f"{MIN_SHARE:.0%} of its character's\n// weight (alone and in words) or a weight "
              f"of at least {MIN_WEIGHT}. Toneless, ü as v; lue/nue also as rime spells them.\n")
    out.write("//\n")
    for name, count in sorted(stats.items()):
        out.write(f"// {count:6d} {name}\n")
    out.write("//\n")
    out.write(f"// One entry per code point U+{FIRST:04X}..U+{LAST:04X}: its readings separated "
              "by spaces, the key's first.\n\n")
    out.write(f"constexpr char32_t kReadingsFirst = 0x{FIRST:04X};\n")
    out.write(f"constexpr char32_t kReadingsLast = 0x{LAST:04X};\n")
    out.write(f"constexpr int kReadingsHanziCount = {stats['hanzi']};\n")
    out.write(f"constexpr int kReadingsCount = {total};\n")
    out.write("constexpr const char* kReadings[] = {\n")
    for start in range(0, len(entries), PER_LINE):
        chunk = entries[start:start + PER_LINE]
        shown = "".join(chr(FIRST + start + i) if chunk[i] else "・" for i in range(len(chunk)))
        cells = ", ".join(f'"{" ".join(e)}"' for e in chunk)
        out.write(f"    /* {FIRST + start:04X} {shown} */ {cells},\n")
    out.write("};\n")
    out.write("static_assert(sizeof(kReadings) / sizeof(kReadings[0]) == "
              "kReadingsLast - kReadingsFirst + 1);\n")

    for name, count in sorted(stats.items()):
        print(f"{count:6d} {name}", file=sys.stderr)


if __name__ == "__main__":
    main()
