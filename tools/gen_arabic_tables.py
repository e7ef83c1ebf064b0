#!/usr/bin/env python3
"""Writes tables/arabic_tables.cpp: the built-in data of the Arabic engine
in its letter code (the internal letter code of Arabic, tables/README.md).

Sources:
  - the "basic" group of /usr/share/X11/xkb/symbols/ara (xkb-data): a
    letter's replacement rows are the letters on the keys next to its key
    (set 1: the same key's second level and the left and right keys; set 2:
    the keys above and below), kept per position only where the letter
    occurs in that position in the stems below;
  - the stems of /usr/share/hunspell/ar.dic (hunspell-ar): letter counts at
    the start, inside and at the end of stems give the insertion lists, the
    final-letter list and the suffix-area list;
  - the lists below: the affix-only words, the exception rows (the subsets
    of five prefix groups), the core and lead texts, and the digit repairs of
    the chat spelling (2 hamza, 3 ain, 5 khah, 6 tah, 7 hah, 8 qaf, 9 sad).

    python3 tools/gen_arabic_tables.py --write   # rewrites the table
    python3 tools/gen_arabic_tables.py --check   # fails when it differs
"""
import collections
import pathlib
import re
import sys

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

XKB = pathlib.Path("/usr/share/X11/xkb/symbols/ara")
DIC = pathlib.Path("/usr/share/hunspell/ar.dic")
OUT = pathlib.Path(__file__).resolve().parent.parent / "tables" / "arabic_tables.cpp"

LETTERS = "ءإأؤئابةتثجحخدذرزسشصضطظعغفقكلمن"  # 0x51-0x6F
LETTERS2 = "هوىيآ"                              # 0x7A-0x7E
CODE = {c: 0x51 + i for i, c in enumerate(LETTERS)}
CODE.update({c: 0x7A + i for i, c in enumerate(LETTERS2)})
MAX_LETTERS = 12

KEYSYMS = {
    "Arabic_hamza": "ء", "Arabic_hamzaunderalef": "إ", "Arabic_hamzaonalef": "أ", "Arabic_hamzaonwaw": "ؤ",
    "Arabic_hamzaonyeh": "ئ", "Arabic_alef": "ا", "Arabic_beh": "ب", "Arabic_tehmarbuta": "ة", "Arabic_teh": "ت",
    "Arabic_theh": "ث", "Arabic_jeem": "ج", "Arabic_hah": "ح", "Arabic_khah": "خ", "Arabic_dal": "د",
    "Arabic_thal": "ذ", "Arabic_ra": "ر", "Arabic_zain": "ز", "Arabic_seen": "س", "Arabic_sheen": "ش",
    "Arabic_sad": "ص", "Arabic_dad": "ض", "Arabic_tah": "ط", "Arabic_zah": "ظ", "Arabic_ain": "ع",
    "Arabic_ghain": "غ", "Arabic_feh": "ف", "Arabic_qaf": "ق", "Arabic_kaf": "ك", "Arabic_lam": "ل",
    "Arabic_meem": "م", "Arabic_noon": "ن", "Arabic_ha": "ه", "Arabic_waw": "و", "Arabic_alefmaksura": "ى",
    "Arabic_yeh": "ي", "Arabic_maddaonalef": "آ",
}

FIXED_PREFIXES = ["", "و", "ف", "ب", "ل", "ول"]
FIXED_SUFFIXES = ["ه", "ها", "هم", "هما", "هن", "ك", "كم", "كما", "كن", "ي", "نا"]
# Exception rows: row r lists the prefixes of the groups whose bit is set in r.
PREFIX_GROUPS = [["و", "ف"], ["ب", "ل"], ["ال"], ["وب", "ول", "فب", "فل"], ["وال", "فال", "بال", "لل"]]
CORE_TEXTS = ["بو", "خو", "مو"]
LEAD_TEXT = "أ"
DIGIT_REPAIRS = {2: "ءأئ", 3: "عغ", 5: "خ", 6: "طظ", 7: "حخ", 8: "قغ", 9: "صض"}


def codes(text):
    return [CODE[c] for c in text]


def row_of(code):
    if 0x51 <= code <= 0x54:
        return code - 0x51
    if 0x55 <= code <= 0x69:
        return code - 0x55 + 5
    if 0x6A <= code <= 0x6F:
        return code - 0x6A + 32
    if 0x7A <= code <= 0x7D:
        return code - 0x7A + 38
    return -1


def read_keyboard():
    """Rows AD, AC, AB of the basic group: {row: {column: [level-1 letter, level-2 letter]}}."""
    text = XKB.read_text(encoding="utf-8")
    basic = text[text.index('xkb_symbols "basic"'):]
    basic = basic[:basic.index("};\n\n")]
    rows = {"AD": {}, "AC": {}, "AB": {}}
    for m in re.finditer(r"key <(A[DCB])(\d\d)>\s*\{\s*\[([^\]]*)\]", basic):
        syms = [s.strip() for s in m.group(3).split(",")]
        rows[m.group(1)][int(m.group(2))] = [KEYSYMS.get(s) for s in syms[:2]]
    return rows


def read_stems():
    stems = []
    for line in DIC.read_text(encoding="utf-8").splitlines()[1:]:
        word = line.split("/")[0].strip()
        if word and len(word) <= MAX_LETTERS and all(c in CODE for c in word):
            stems.append(word)
    return stems


def neighbours(rows):
    """{letter: (set-1 letters, set-2 letters)}."""
    order = ["AD", "AC", "AB"]
    found = {}
    for r, name in enumerate(order):
        for col, (base, shifted) in rows[name].items():
            if base is None:
                continue
            near = [shifted] + [rows[name].get(col + d, [None])[0] for d in (-1, 1)]
            far = [rows[name].get(col + d, [None])[0] for d in (-2, 2)]  # two keys away
            if r > 0:  # the keys above: this column and the next one
                far += [rows[order[r - 1]].get(c, [None])[0] for c in (col, col + 1)]
            if r < 2:  # the keys below: the column before and this one
                far += [rows[order[r + 1]].get(c, [None])[0] for c in (col - 1, col)]
            found.setdefault(base, ([], []))
            found[base][0].extend(x for x in near if x and x != base and x not in found[base][0])
            found[base][1].extend(x for x in far if x and x != base and x not in found[base][1])
            if shifted and shifted in CODE:  # the second level gets its base letter and the same keys
                found.setdefault(shifted, ([], []))
                found[shifted][0].extend(x for x in [base] + near[1:] if x and x != shifted)
                found[shifted][1].extend(x for x in far if x)
    return found


def top(counter, skip=(), n=7):
    ranked = sorted(counter.items(), key=lambda kv: (-kv[1], CODE[kv[0]]))
    return [c for c, _ in ranked if c not in skip][:n]


def generate():
    rows = read_keyboard()
    stems = read_stems()
    first, inner, last, before_last = (collections.Counter() for _ in range(4))
    for s in stems:
        first[s[0]] += 1
        last[s[-1]] += 1
        for c in s[1:-1]:
            inner[c] += 1
        if len(s) >= 3:
            before_last[s[-2]] += 1
    near = neighbours(rows)
    sets = []
    for k in range(2):
        table = {"first": {}, "inner": {}, "last": {}}
        for letter, lists in near.items():
            for pos, counts in (("first", first), ("inner", inner), ("last", last)):
                table[pos][letter] = [x for x in lists[k] if counts[x] > 0][:7]
        sets.append(table)
    ranked_inner = top(inner, n=21)
    ranked_last = top(last, n=21)
    ranked_first = top(first, n=21)
    insertions = [
        (ranked_inner[0:7], [1, 2, 3], ranked_last[0:7], ranked_first[0:7]),
        (ranked_inner[7:14], [1, 2, 3], ranked_last[7:14], ranked_first[7:14]),
        (ranked_inner[14:21], [1, 2], ranked_last[14:21], ranked_first[14:21]),
    ]
    final_letters = ranked_last[0:7]
    suffix_area = top(before_last)
    prefix_texts = [p for g in PREFIX_GROUPS for p in g]
    assert len(prefix_texts) == 13 and all(len(p) <= 4 for p in prefix_texts)
    assert len(FIXED_PREFIXES) == 6 and len(FIXED_SUFFIXES) == 11

    def arr(values, width):
        values = list(values) + [0] * (width - len(values))
        assert len(values) == width
        return "{" + ", ".join(f"0x{v:02X}" for v in values) + "}"

    out = [
        "// generated by tools/gen_arabic_tables.py from xkb-data's ara layout, the stems of",
        "// hunspell-ar's ar.dic and the tool's own lists; do not edit. See tables/arabic_tables.h.",
        '#include "tables/arabic_tables.h"',
        "",
        "namespace nlp {",
        "",
    ]
    skip = [0] * 256
    for b in (0xE0, 0xF0, 0xF1):
        skip[b] = 1
    letter_map = [0x50] * 256  # 0x50 is a letter no table holds
    for c in list(CODE.values()) + list(range(0x40, 0x4A)):
        letter_map[c] = c
    for d in range(10):
        letter_map[192 + d] = 0x40 + d
    for b in (0xE0, 0xF0, 0xF1):
        letter_map[b] = b  # marks stay marks: the suggester refuses them
    digits = [1 if 0x40 <= b <= 0x49 else 0 for b in range(256)]
    for name, table in (("kArSkipTable", skip), ("kArLetterMap", letter_map), ("kArDigitTable", digits)):
        out.append(f"const uint8_t {name}[256] = {{")
        for i in range(0, 256, 16):
            out.append("    " + ", ".join(f"0x{v:02X}" for v in table[i:i + 16]) + ",")
        out.append("};")
        out.append("")
    out.append("const uint8_t kArFixedPrefixes[kArFixedPrefixCount][4] = {")
    out += [f"    {arr(codes(p), 4)},  // {p or '(none)'}" for p in FIXED_PREFIXES]
    out.append("};")
    out.append("const uint8_t kArFixedSuffixes[kArFixedSuffixCount][4] = {")
    out += [f"    {arr(codes(s), 4)},  // {s}" for s in FIXED_SUFFIXES]
    out.append("};")
    out.append("")
    out.append("const uint8_t kArExceptionPrefixes[kArExceptionPrefixCount][5] = {")
    out += [f"    {arr(codes(p), 5)},  // {p}" for p in prefix_texts]
    out.append("};")
    out.append("const uint8_t kArExceptionRows[kArExceptionRowCount][kArExceptionRowLength] = {")
    for r in range(32):
        idx, start = [], 0
        for bit, group in enumerate(PREFIX_GROUPS):
            if r & (1 << bit):
                idx += range(start, start + len(group))
            start += len(group)
        idx = idx[:13]
        out.append(f"    {arr(idx + [99] * (13 - len(idx)), 13)},")
    out.append("};")
    out.append("")
    out.append("const uint8_t kArCoreTexts[kArCoreTextCount][4] = {")
    out += [f"    {arr(codes(t), 4)},  // {t}" for t in CORE_TEXTS]
    out.append("};")
    out.append(f"const uint8_t kArLeadText[2] = {arr(codes(LEAD_TEXT), 2)};  // {LEAD_TEXT}")
    out.append("")
    out.append("const ArReplacementSet kArReplacements[2] = {")
    for table in sets:
        out.append("    {")
        for pos in ("first", "inner", "last"):
            out.append("        {")
            by_row = {}
            for letter, lst in table[pos].items():
                if row_of(CODE[letter]) >= 0:
                    by_row[row_of(CODE[letter])] = (letter, lst)
            for r in range(42):
                letter, lst = by_row.get(r, ("", []))
                out.append(f"            {arr(codes(''.join(lst)), 8)},  // {r} {letter}")
            out.append("        },")
        out.append("    },")
    out.append("};")
    out.append("const ArInsertionSet kArInsertions[3] = {")
    for letters, offsets, append, front in insertions:
        out.append(f"    {{{arr(codes(''.join(letters)), 8)}, {arr(offsets, 8)},")
        out.append(f"     {arr(codes(''.join(append)), 8)}, {arr(codes(''.join(front)), 8)}}},")
    out.append("};")
    out.append(f"const uint8_t kArFinalLetters[kArLetterRowSize] = {arr(codes(''.join(final_letters)), 8)};")
    out.append(f"const uint8_t kArSuffixAreaLetters[kArLetterRowSize] = {arr(codes(''.join(suffix_area)), 8)};")
    out.append(f"const uint8_t kArSuffixAreaOffsets[kArLetterRowSize] = {arr([1, 2], 8)};")
    out.append("const uint8_t kArDigitRepairs[10][3] = {")
    for d in range(10):
        out.append(f"    {arr(codes(DIGIT_REPAIRS.get(d, '')), 3)},  // {d}")
    out.append("};")
    out.append("")
    out.append("}  // namespace nlp")
    return "\n".join(out) + "\n"


def main():
    args = command_line.generator(__doc__).parse_args()
    for source, package in ((XKB, "xkb-data"), (DIC, "hunspell-ar")):
        if not source.exists():
            sys.exit(f"error: {source} is missing (Debian: apt-get install {package})")
    command_line.write_or_check(args, {OUT: generate()})


if __name__ == "__main__":
    main()
