#!/usr/bin/env python3
"""Writes tables/hu_ngram_tables.cpp: the letter n-gram model of the Hungarian
engine's suggestions (hungarian/hu_ngram.cpp), for the engine code page
Windows-1250.

The letter map, the letter flags and the single-letter scores are fixed. The
pair table and the third-letter lists come from the base forms of
/usr/share/hunspell/hu_HU.dic (hunspell-hu): each base form is mapped to
model letters with a boundary before it (two, so that the boundary pair
lists the first letters) and one after it; every three-letter sequence
(a, b, c) whose c is a letter is counted. A sequence seen at least MIN_COUNT
times is kept with the score SCALE x log2 P(c | a b), clamped to a signed
byte; so is every letter x seen at least MIN_COUNT times between a and b
(a x b), with SCALE x log2 P(x | a _ b) where that is higher: the
suggestions propose a pair's letters for a letter left out between them.
Each pair's list is best first, and the pairs are sorted by their u16
value (first letter x 256 + second), the boundary pair first.

    python3 tools/gen_hu_ngrams.py --write   # rewrites the table
    python3 tools/gen_hu_ngrams.py --check   # fails when it differs
"""
import collections
import math
import pathlib
import subprocess
import sys

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

DIC = pathlib.Path("/usr/share/hunspell/hu_HU.dic")
OUT = pathlib.Path(__file__).resolve().parent.parent / "tables" / "hu_ngram_tables.cpp"

MIN_COUNT = 2
SCALE = 16
BOUNDARY = 0x20

LOWER = "abcdefghijklmnoprstuvwxyzáéíóöőúüű"  # every model letter but q
UPPER_PAIRS = {c.upper(): c for c in "abcdefghijklmnopqrstuvwxyzáéíóöőúüű"}
SCORES = {
    "a": 10, "b": -16, "c": -22, "d": -22, "e": -1, "f": -11, "g": -25, "h": -4, "i": -11, "j": -20,
    "k": -2, "l": -14, "m": 0, "n": -7, "o": -24, "p": -16, "r": -20, "s": -4, "t": -7, "u": -29,
    "v": -7, "w": -80, "x": -108, "y": -127, "z": -40, "á": -23, "é": -7, "í": -35, "ó": -49,
    "ö": -31, "ő": -41, "ú": -29, "ü": -40, "ű": -91,
}


def byte(ch):
    return ch.encode("cp1250")[0]


def letter_map():
    table = list(range(256))
    for upper, lower in UPPER_PAIRS.items():
        table[byte(upper)] = byte(lower)
    for ch in "-.\u2013\u2014":
        table[byte(ch)] = BOUNDARY
    return table


def letter_flags():
    flags = [6] * 256
    for ch in LOWER:
        flags[byte(ch)] = 0
    flags[BOUNDARY] = 3
    flags[0x0A] = 7
    return flags


def letter_scores():
    scores = [0] * 256
    for ch, value in SCORES.items():
        scores[byte(ch)] = value
    return scores


def base_forms():
    lines = DIC.read_text(encoding="utf-8").splitlines()
    for line in lines:
        word = line.split("\t")[0].split("/")[0].strip()
        if not word or word.isdigit():
            continue
        try:
            yield word.encode("cp1250")
        except UnicodeEncodeError:
            continue


def model():
    lmap, flags = letter_map(), letter_flags()
    trigrams = collections.Counter()
    pairs = collections.Counter()
    gaps = collections.Counter()  # (a, x, b): x between a and b
    around = collections.Counter()
    for word in base_forms():
        letters = [lmap[b] for b in word]
        if any(flags[m] & 4 for m in letters):
            continue
        seq = [BOUNDARY, BOUNDARY] + letters + [BOUNDARY]
        for a, b, c in zip(seq, seq[1:], seq[2:]):
            pairs[(a, b)] += 1
            if c != BOUNDARY:
                trigrams[(a, b, c)] += 1
            if b != BOUNDARY:
                gaps[(a, b, c)] += 1
                around[(a, c)] += 1
    best = collections.defaultdict(dict)  # pair -> letter -> score
    for (a, b, c), n in trigrams.items():
        if n < MIN_COUNT:
            continue
        score = max(-128, min(127, round(SCALE * math.log2(n / pairs[(a, b)]))))
        best[(a, b)][c] = score
    # The letters that stand between a and b, which the suggestions propose
    # for a letter left out there: P(x | a _ b) where it beats the listed
    # P(x | a b).
    for (a, x, b), n in gaps.items():
        if n < MIN_COUNT:
            continue
        score = max(-128, min(127, round(SCALE * math.log2(n / around[(a, b)]))))
        if score > best[(a, b)].get(x, -1000):
            best[(a, b)][x] = score
    lists = {key: [(s, c) for c, s in letters.items()] for key, letters in best.items()}
    table = []
    for key in sorted(lists, key=lambda p: p[0] * 256 + p[1]):
        entries = sorted(lists[key], key=lambda e: (-e[0], e[1]))
        table.append((key[0] * 256 + key[1], [(c, s) for s, c in entries]))
    return table


def package_version():
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "hunspell-hu"], capture_output=True,
                             text=True, check=True)
        return out.stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def rows(values, per_line, fmt):
    out = []
    for i in range(0, len(values), per_line):
        out.append("    " + " ".join(fmt(v) + "," for v in values[i:i + per_line]))
    return out


def generate():
    table = model()
    offsets, data = [], []
    for pair, entries in table:
        offsets.append((pair, len(data)))
        for c, s in entries:
            data.extend([c, s & 0xFF])
        data.append(0)
    out = [
        f"// generated by tools/gen_hu_ngrams.py from hunspell-hu {package_version()} (hu_HU.dic base forms,",
        f"// sequences seen at least {MIN_COUNT} times, score {SCALE} x log2 P); do not edit. See tables/hu_ngram_tables.h.",
        '#include "tables/hu_ngram_tables.h"',
        "",
        "namespace nlp {",
        "",
        "const uint8_t kHuNgramLetterMap[256] = {",
        *rows(letter_map(), 16, lambda v: f"0x{v:02X}"),
        "};",
        "",
        "const uint8_t kHuNgramLetterFlags[256] = {",
        *rows(letter_flags(), 16, str),
        "};",
        "",
        "const int8_t kHuNgramLetterScores[256] = {",
        *rows(letter_scores(), 16, str),
        "};",
        "",
        f"const HuNgramPair kHuNgramPairs[{len(offsets)}] = {{",
        *rows(offsets, 6, lambda p: f"{{0x{p[0]:04X}, {p[1]}}}"),
        "};",
        f"const size_t kHuNgramPairCount = {len(offsets)};",
        "",
        f"const uint8_t kHuNgramLists[{len(data)}] = {{",
        *rows(data, 16, lambda v: f"0x{v:02X}"),
        "};",
        f"const size_t kHuNgramListBytes = {len(data)};",
        "",
        "}  // namespace nlp",
    ]
    return "\n".join(out) + "\n"


def main():
    args = command_line.generator(__doc__).parse_args()
    if not DIC.exists():
        sys.exit(f"error: {DIC} is missing (Debian: apt-get install hunspell-hu)")
    command_line.write_or_check(args, {OUT: generate()})


if __name__ == "__main__":
    main()
