#!/usr/bin/env python3
"""Writes tables/tamil_tables.cpp: the built-in data of the Tamil engine.

Sources:
  - the Tamil letter codes of the internal letter code (tables/README.md,
    the design that tools/gen_codepages.py writes into the UCS-2 page map):
    the assigned characters U+0B82..0BB3 are 81.., U+0BB4..0BB9 120..125 and
    the signs U+0BBE..0BCD with U+0BD7 209..221, each in code-point order of
    the characters Unicode assigns (Python's unicodedata);
  - the transliteration below, one unit of the engine's alphabet
    "aAiIuUeEYoOWQknsTNtnpmyrlvzLRn2" for each vowel, the aytham and each
    consonant. A consonant's bare form is the consonant with "a", a vowel
    sign gives the consonant with the sign's vowel, the virama the
    consonant alone. NGA and NYA have no letter of their own and are written
    "n" like NA; NA comes first in the table, so "n" converts back to NA.

The engine letters (the ASCII transliteration) reach the internal letter code
through the Tamil code table: a-z 1-26, A-Z 129-154, '2' 66 (the digit).

    python3 tools/gen_tamil_tables.py --write   # rewrites the table
    python3 tools/gen_tamil_tables.py --check   # fails when it differs
"""
import pathlib
import sys
import unicodedata

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

OUT = pathlib.Path(__file__).resolve().parent.parent / "tables" / "tamil_tables.cpp"

# Vowels and their signs, in the alphabet's order.
VOWELS = [("அ", "a"), ("ஆ", "A"), ("இ", "i"), ("ஈ", "I"), ("உ", "u"), ("ஊ", "U"),
          ("எ", "e"), ("ஏ", "E"), ("ஐ", "Y"), ("ஒ", "o"), ("ஓ", "O"), ("ஔ", "W")]
SIGNS = [("\u0BBE", "A"), ("\u0BBF", "i"), ("\u0BC0", "I"), ("\u0BC1", "u"), ("\u0BC2", "U"),
         ("\u0BC6", "e"), ("\u0BC7", "E"), ("\u0BC8", "Y"), ("\u0BCA", "o"), ("\u0BCB", "O"),
         ("\u0BCC", "W")]
VIRAMA = "\u0BCD"
AYTHAM = ("ஃ", "Q")
# Table order: NA before NGA and NYA (they share "n").
CONSONANTS = [("க", "k"), ("ந", "n"), ("ங", "n"), ("ச", "s"), ("ஞ", "n"), ("ட", "T"),
              ("ண", "N"), ("த", "t"), ("ப", "p"), ("ம", "m"), ("ய", "y"), ("ர", "r"),
              ("ல", "l"), ("வ", "v"), ("ழ", "z"), ("ள", "L"), ("ற", "R"), ("ன", "n2")]
# Marks the conversions replace by the 6-byte text in both directions:
# apostrophe, part separator and full stop.
SPECIAL = [27, 28, 63]
REPLACE_MARK = "(mark)"    # a code of the special set
REPLACE_OTHER = "(other)"  # any other code without a unit
ALPHABET = "aAiIuUeEYoOWQknsTNtnpmyrlvzLRn2"


def engine_code(ch):
    """The internal letter code of an engine letter (the Tamil code table)."""
    if "a" <= ch <= "z":
        return ord(ch) - ord("a") + 1
    if "A" <= ch <= "Z":
        return ord(ch) - ord("A") + 129
    if ch == "2":
        return 66
    if ch == "(":
        return 75
    if ch == ")":
        return 156
    raise SystemExit("design: %r has no internal letter code here" % ch)


def script_codes():
    codes = {}
    assigned = [cp for cp in range(0xB82, 0xBB4) if unicodedata.category(chr(cp)) != "Cn"]
    if len(assigned) != 31:
        raise SystemExit("design: %d Tamil letters U+0B82..0BB3, 31 expected" % len(assigned))
    for i, cp in enumerate(assigned):
        codes[chr(cp)] = 81 + i
    for i, cp in enumerate(range(0xBB4, 0xBBA)):
        codes[chr(cp)] = 120 + i
    signs = [cp for cp in list(range(0xBBE, 0xBCE)) + [0xBD7] if unicodedata.category(chr(cp)) != "Cn"]
    if len(signs) != 13:
        raise SystemExit("design: %d Tamil signs, 13 expected" % len(signs))
    for i, cp in enumerate(signs):
        codes[chr(cp)] = 209 + i
    return codes


def pairs(code):
    out = [([code[v]], t) for v, t in VOWELS]
    out.append(([code[AYTHAM[0]]], AYTHAM[1]))
    for c, t in CONSONANTS:
        out.append(([code[c]], t + "a"))
        for s, v in SIGNS:
            out.append(([code[c], code[s]], t + v))
        out.append(([code[c], code[VIRAMA]], t))
    return out


def check(units):
    if len(units) != 247:
        raise SystemExit("design: %d pairs, 247 expected" % len(units))
    letters = set("".join(t for _, t in units))
    if not letters <= set(ALPHABET):
        raise SystemExit("design: letters outside the alphabet: %s" % sorted(letters - set(ALPHABET)))
    seen = {}
    for script, text in units:
        if tuple(script) in seen:
            raise SystemExit("design: script unit %s twice" % script)
        seen[tuple(script)] = text


def arr(values, size):
    values = list(values)
    if len(values) > size:
        raise SystemExit("design: %s longer than %d" % (values, size))
    return "{" + ", ".join(str(v) for v in values + [0] * (size - len(values))) + "}"


def generate():
    code = script_codes()
    units = pairs(code)
    check(units)
    vowels = [t for _, t in VOWELS]
    one_consonants = [t for _, t in CONSONANTS if len(t) == 1]
    one_consonants = sorted(set(one_consonants), key=one_consonants.index)
    sets = {
        "kTaScriptConsonants": ([code[c] for c, _ in CONSONANTS], 19),
        "kTaScriptSigns": ([code[s] for s, _ in SIGNS] + [code[VIRAMA]], 13),
        "kTaScriptSingles": ([code[v] for v, _ in VOWELS] + [code[AYTHAM[0]]] + [code[c] for c, _ in CONSONANTS], 32),
        "kTaLetterVowels": ([engine_code(v) for v in vowels], 13),
        "kTaLetterSeconds": ([engine_code(v) for v in vowels] + [engine_code("2")], 14),
        "kTaLetterConsonants": ([engine_code(c) for c in one_consonants], 16),
        "kTaLetterSingles": ([engine_code(v) for v in vowels] + [engine_code("Q")] +
                             [engine_code(c) for c in one_consonants], 29),
        "kTaSpecialCodes": (SPECIAL, 4),
    }
    expected = {"kTaScriptConsonants": 18, "kTaScriptSigns": 12, "kTaScriptSingles": 31, "kTaLetterVowels": 12,
                "kTaLetterSeconds": 13, "kTaLetterConsonants": 15, "kTaLetterSingles": 28, "kTaSpecialCodes": 3}
    for name, (values, _) in sets.items():
        if len(values) != expected[name] or len(set(values)) != len(values):
            raise SystemExit("design: %s has %d distinct codes, %d expected" % (name, len(set(values)), expected[name]))
    table = [256] * 256
    table[ord("2")] = engine_code("2")
    for ch in "abcdefghijklmnopqrstuvwxyz":
        table[ord(ch)] = engine_code(ch)
        table[ord(ch.upper())] = engine_code(ch.upper())
    inverse = [0] * 256
    for i, entry in enumerate(table):
        if entry < 256:
            inverse[entry] = i

    out = ["// generated by tools/gen_tamil_tables.py from the Tamil letter codes of tables/README.md",
           "// and the tool's transliteration; do not edit. See tables/tamil_tables.h.",
           '#include "tables/tamil_tables.h"',
           "",
           "namespace nlp {",
           "",
           "const TaUnitPair kTaUnitPairs[kTaUnitPairCount] = {"]
    for script, text in units:
        name = "".join(next(k for k, v in code.items() if v == c) for c in script)
        out.append(f"    {{{arr(script, 3)}, {arr([engine_code(ch) for ch in text], 4)}}},  // {name} {text}")
    out.append("};")
    out.append("")
    for name, (values, size) in sets.items():
        out.append(f"const uint8_t {name}[{size}] = {arr(values, size)};")
    out.append(f"const uint8_t kTaLetterPairs[6] = {arr([engine_code('n'), engine_code('2')], 6)};")
    out.append(f"const uint8_t kTaReplaceMark[7] = {arr([engine_code(c) for c in REPLACE_MARK], 7)};  // {REPLACE_MARK}")
    out.append(f"const uint8_t kTaReplaceOther[8] = {arr([engine_code(c) for c in REPLACE_OTHER], 8)};  // {REPLACE_OTHER}")
    out.append("")
    out.append("const uint16_t kTaCodeTable[256] = {")
    for row in range(0, 256, 16):
        out.append("    " + ", ".join(str(v) for v in table[row:row + 16]) + ",")
    out.append("};")
    out.append("")
    out.append("const uint8_t kTaInverseTable[256] = {")
    for row in range(0, 256, 16):
        out.append("    " + ", ".join(str(v) for v in inverse[row:row + 16]) + ",")
    out.append("};")
    out.append("")
    out.append("}  // namespace nlp")
    return "\n".join(out) + "\n"


def main():
    args = command_line.generator(__doc__).parse_args()
    command_line.write_or_check(args, {OUT: generate()})


if __name__ == "__main__":
    main()
