#!/usr/bin/env python3
"""Builds src/text/PinyinWords.inc: the words whose reading tells which reading a polyphonic
character takes (银行 yin hang, 空调 kong tiao, 阿胶 e jiao), with how probable each word is, so a
product name can be read word by word.

Run by hand from the repository root; the output is committed:

    python3 tools/gen_pinyin_words.py > src/text/PinyinWords.inc

Data (nothing is fetched from the network):
  rime-data-pinyin-simp  /usr/share/rime-data/pinyin_simp.dict.yaml (Apache-2.0)
                         47,953 words of two to four characters with their readings and weights
  tools/pinyin_shop_words.txt
                         words of product titles the dictionary lacks (阿胶, 蛤蜊, 乐高, 长款,
                         手机壳) or readings it lacks (发卡 fa qia), written for this program
  and the readings table (tools/gen_pinyin_readings.py, from the same rime file and Unihan).

Which words are kept (see the README, "Pinyin words table"): a word of two to four characters,
each a hanzi of the readings table, in which at least one character is polyphonic (more than one
reading in the readings table: 行 in 银行) or takes a reading the table leaves out (阿 e in 阿胶).
A word of characters with one reading each reads as its characters do and is left out: it would
tell nothing. A word's readings are those rime gives it with at least a fifth of the weight of its
most typed one (同行 tong hang and tong xing; not 都是 du shi), then the shop list's.

How probable a word is: its cost is round(8 ln(T / w)), w the word's weight (the sum over its
readings; a word of the shop list only takes SHOP_WORD_WEIGHT) and T the sum of all weights of the
dictionary. A character on its own costs the same over its weight as a single character. A name
is read as the sequence of words and single characters of least total cost.
"""

import argparse
import collections
import math
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ left in the repository
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_pinyin_readings as readtable  # noqa: E402
import gen_pinyin_table as keytable  # noqa: E402

SHOP_WORDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pinyin_shop_words.txt")
MAX_WORD = 4
# A second reading of a word counts when it is typed at least this share as often as the first:
# 同行 tong xing (808 to 1662) and 大都 da du (336 to 758), not 都是 du shi (596 to 91784).
MIN_READING_SHARE = 0.2
# Above three quarters of the dictionary's words (615): a shop word beats a chance neighbour.
SHOP_WORD_WEIGHT = 1000
COST_SCALE = 8
MAX_READINGS = 8  # a character's readings are addressed by an 8-bit mask
PER_LINE = 4


def check(condition, message):
    if not condition:
        sys.exit("check failed: " + message)


def v_form(syllable):
    return readtable.V_SPELLING.get(syllable, syllable)


def read_rime_words(path):
    """Word -> {reading tuple (v form): weight}, and the whole weight of the dictionary."""
    words = collections.defaultdict(collections.Counter)
    total = 0
    for word, code, weight in keytable.rime_entries(path):
        total += weight
        if len(word) > 1 and len(code) == len(word):
            words[word][tuple(v_form(s) for s in code)] += weight
    return words, total


def read_shop_words(path):
    """Word -> [reading tuples] in the order of the file."""
    words = collections.defaultdict(list)
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            word, *syllables = line.split()
            where = f"{os.path.basename(path)}:{number}: {word}"
            check(len(syllables) == len(word), f"{where}: one reading per character")
            reading = tuple(v_form(s) for s in syllables)
            check(reading not in words[word], f"{where}: reading given twice")
            words[word].append(reading)
    return words


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rime", default=keytable.RIME_DICT)
    parser.add_argument("--unihan-readings", default=keytable.UNIHAN_READINGS)
    parser.add_argument("--unihan-mappings", default=keytable.UNIHAN_MAPPINGS)
    parser.add_argument("--shop-words", default=SHOP_WORDS)
    args = parser.parse_args()

    entries, _ = readtable.readings_table(args.rime, args.unihan_readings, args.unihan_mappings)
    common = {chr(readtable.FIRST + i): e for i, e in enumerate(entries) if e}
    syllables = {s for e in entries for s in e}
    # One reading per sound: 略's lve and lue are two spellings of one reading.
    sounds = {ch: {v_form(s) for s in e} for ch, e in common.items()}

    single, _ = keytable.read_rime(args.rime)
    rime_words, total = read_rime_words(args.rime)
    shop_words = read_shop_words(args.shop_words)

    def tells(word, reading):
        return any(len(sounds[ch]) > 1 or s not in sounds[ch] for ch, s in zip(word, reading))

    def rime_readings(word):
        readings = rime_words[word]
        best = max(readings.values())
        return sorted((r for r, w in readings.items() if w >= MIN_READING_SHARE * best),
                      key=lambda r: (-readings[r], r))

    kept = {}  # word -> (weight, [readings], from the shop list only)
    stats = collections.Counter()
    for word, readings in rime_words.items():
        if len(word) > MAX_WORD or any(ch not in common for ch in word):
            stats["rime words left out: a character outside the readings table"] += 1
            continue
        chosen = rime_readings(word)
        if not any(tells(word, r) for r in chosen):
            stats["rime words left out: every character with one reading"] += 1
            continue
        kept[word] = (sum(readings.values()), chosen, False)
    stats["words from rime"] = len(kept)
    for word, readings in shop_words.items():
        where = f"{os.path.basename(args.shop_words)}: {word}"
        check(len(word) <= MAX_WORD, f"{where}: more than {MAX_WORD} characters")
        for ch in word:
            check(ch in common, f"{where}: {ch} is not in the readings table")
        for r in readings:
            check(tells(word, r), f"{where}: {' '.join(r)} tells nothing the characters do not")
            for s in r:
                check(s in syllables, f"{where}: {s} is no syllable of the readings table")
        if word in rime_words:
            chosen = rime_readings(word)
            for r in readings:
                check(r not in chosen, f"{where}: rime has {' '.join(r)} already")
            kept[word] = (sum(rime_words[word].values()), chosen + readings, False)
            stats["rime words given a reading by the shop list"] += 1
        else:
            kept[word] = (SHOP_WORD_WEIGHT, list(readings), True)
            stats["words from the shop list"] += 1

    # The readings words give beyond a character's own: 阿 e (阿胶), 卡 qia (发卡), 和 huo.
    extra_weight = collections.defaultdict(collections.Counter)
    for word, (weight, readings, _) in kept.items():
        for r in readings:
            for ch, s in zip(word, r):
                if s not in sounds[ch]:
                    extra_weight[ch][s] += weight
    extras = {ch: sorted(c, key=lambda s: (-c[s], s)) for ch, c in extra_weight.items()}
    all_readings = {}
    for ch, e in common.items():
        more = []
        for s in extras.get(ch, []):
            more += [sp for sp in readtable.spellings(s) if sp not in e and sp not in more]
        all_readings[ch] = e + more
        check(len(all_readings[ch]) <= MAX_READINGS, f"{ch}: more than {MAX_READINGS} readings")

    # A character on its own is a word of one character: its readings typed on their own at least
    # MIN_READING_SHARE as often as its most typed one, and the key's (差 cha, not chai; 长 chang
    # and zhang). Listed where that leaves out one of its readings.
    alone = {}
    for ch, e in common.items():
        if len(sounds[ch]) < 2 or not single.get(ch):
            continue
        weights = {v_form(r): w for r, w in single[ch].items()}
        best = max(weights.values())
        if best == 0:
            continue
        keep = {v_form(e[0])} | {r for r in sounds[ch]
                                 if weights.get(r, 0) >= MIN_READING_SHARE * best}
        if keep != sounds[ch]:
            alone[ch] = [r for r in e if v_form(r) in keep]

    def cost(weight):
        return round(COST_SCALE * math.log(total / max(weight, 1)))

    chars = sorted({ch for word in kept for ch in word})
    char_cost = {ch: cost(sum(single.get(ch, {}).values())) for ch in chars}
    max_cost = cost(1)
    check(max_cost < 256, "costs do not fit a byte")

    # Readings the search is built for: each word reads as a shopper says it.
    expected = {"银行": "yin hang", "行李箱": "xing li xiang", "重庆": "chong qing",
                "长款": "chang kuan", "乐高": "le gao", "会员卡": "hui yuan ka",
                "空调": "kong tiao", "手机壳": "shou ji ke", "茄子": "qie zi", "咖啡": "ka fei",
                "阿胶": "e jiao", "蛤蜊": "ge li", "和面": "huo mian", "发卡": "fa ka",
                "音乐": "yin yue", "快乐": "kuai le", "会计": "kuai ji"}
    for word, want in expected.items():
        check(word in kept, f"{word} missing")
        got = [" ".join(r) for r in kept[word][1]]
        check(got[0] == want, f"{word} reads first as {got[0]}, expected {want}")
    check("fa qia" in [" ".join(r) for r in kept["发卡"][1]], "发卡 without fa qia")
    for ch, want in {"差": "cha", "行": "xing", "的": "de"}.items():
        check(alone.get(ch) == want.split(), f"{ch} alone reads {alone.get(ch)}, expected {want}")
    for ch in "长重调咖":  # 咖 keeps the key's ka beside its ga
        check(ch not in alone, f"{ch} alone reads {alone.get(ch)} only")
    for word in ("都是", "模板"):  # a rare second reading stays out
        check(len(kept[word][1]) == 1, f"{word}: {kept[word][1]}")
    for word in ("手机", "网卡", "卡套"):  # characters of one reading each
        check(word not in kept, f"{word} kept")

    lengths = collections.Counter(len(w) for w in kept)
    body = []
    for word in sorted(kept):
        weight, readings, _ = kept[word]
        spelled = " / ".join(" ".join(r) for r in readings)
        body.append(f"{word} {cost(weight)} {spelled}")
    costs = " ".join(f"{ch}{char_cost[ch]}" for ch in chars)
    extra_lines = [f"{ch} {' '.join(all_readings[ch][len(common[ch]):])}"
                   for ch in sorted(extras)]
    alone_lines = [f"{ch} {' '.join(alone[ch])}" for ch in sorted(alone)]

    words_bytes = sum(len(line.encode()) + 1 for line in body) + 1
    costs_bytes = len(costs.encode()) + 1
    extras_bytes = sum(len(line.encode()) + 1 for line in extra_lines) + 1
    extras_bytes += sum(len(line.encode()) + 1 for line in alone_lines) + 1

    out = sys.stdout
    out.write("// Generated by tools/gen_pinyin_words.py; do not edit, rerun the generator.\n")
    out.write("// Words: rime-data-pinyin-simp (pinyin_simp.dict.yaml) with its weights, and "
              "tools/pinyin_shop_words.txt.\n//\n")
    out.write("// Kept: words of 2 to 4 hanzi of the readings table in which a character is "
              "polyphonic or takes a\n// reading the readings table leaves out. A word's "
              f"readings: rime's with at least {MIN_READING_SHARE:.0%} of its first's\n// weight, "
              "then the shop list's.\n//\n")
    for name, count in sorted(stats.items()):
        out.write(f"// {count:6d} {name}\n")
    for n in sorted(lengths):
        out.write(f"// {lengths[n]:6d} words of {n} characters\n")
    out.write(f"// {len(extras):6d} characters given readings only their words use\n")
    out.write(f"// {len(alone):6d} characters of several readings that on their own take "
              "fewer\n")
    out.write(f"// {len(chars):6d} characters in words, each with its cost alone\n")
    out.write(f"// {words_bytes + costs_bytes + extras_bytes:6d} bytes of text in all\n//\n")
    out.write(f"// Costs: round({COST_SCALE} ln(T / weight)), T = {total} the dictionary's whole "
              f"weight; a shop word weighs\n// {SHOP_WORD_WEIGHT}. A reading is spelled toneless, "
              "ü as v.\n\n")
    out.write(f"constexpr int kWordCount = {len(kept)};\n")
    out.write(f"constexpr int kWordCharCount = {len(chars)};\n")
    out.write(f"constexpr int kWordMaxCost = {max_cost};\n\n")
    out.write("// A character, then the readings its words give it beyond the readings table's; "
              "they follow\n// the table's own in the character's list of readings.\n")
    out.write("constexpr char kWordOnlyReadings[] =\n")
    for line in extra_lines:
        out.write(f'    "{line}\\n"\n')
    out.write("    ;\n\n")
    out.write("// A character of several readings, then those it takes on its own (outside "
              "any word), where\n// that is fewer than all: the key's and those typed alone at "
              f"least {MIN_READING_SHARE:.0%} as often as the most\n// typed.\n")
    out.write("constexpr char kAloneReadings[] =\n")
    for line in alone_lines:
        out.write(f'    "{line}\\n"\n')
    out.write("    ;\n\n")
    out.write("// Each character of a word and its cost on its own.\n")
    out.write("constexpr char kWordCharCosts[] =\n")
    for start in range(0, len(chars), 16):
        part = " ".join(f"{ch}{char_cost[ch]}" for ch in chars[start:start + 16])
        out.write(f'    "{part} "\n')
    out.write("    ;\n\n")
    out.write("// One word a line: its characters, its cost, its readings (one syllable per "
              "character), several\n// separated by a slash. Sorted by code point.\n")
    out.write("constexpr char kWords[] =\n")
    for start in range(0, len(body), PER_LINE):
        out.write("    " + "".join(f'"{line}\\n"' for line in body[start:start + PER_LINE]) + "\n")
    out.write("    ;\n")

    for name, count in sorted(stats.items()):
        print(f"{count:6d} {name}", file=sys.stderr)
    print(f"{len(kept):6d} words, {words_bytes + costs_bytes + extras_bytes} bytes of text",
          file=sys.stderr)


if __name__ == "__main__":
    main()
