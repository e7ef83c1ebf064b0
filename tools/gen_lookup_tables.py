#!/usr/bin/env python3
"""Writes tables/lookup_tables.cpp: the built-in data of the lookup services.

- the two prefixes and the two vowel maps of the base-form analysis's class
  codes (German "ge" and "zu"; a, o, u to ä, ö, ü and back), in the internal
  letter code of tables/README.md;
- the Korean and Chinese tag lists whose positions are the tag numbers of the
  CJK word information, and the 87-row Chinese attribute table of the
  segmenter's attribute values, as EBCDIC text (glibc iconv, IBM037);
- the digit characters of simplified and traditional Chinese words, in the
  internal two-byte codes of those languages (GB2312 in EUC form and Big5,
  from glibc iconv);
- the category -> class tables of the engine formatters.

    python3 tools/gen_lookup_tables.py --write   # rewrites the table
    python3 tools/gen_lookup_tables.py --check   # fails when it differs
"""
import pathlib
import subprocess
import sys

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

OUT = pathlib.Path(__file__).resolve().parent.parent / "tables" / "lookup_tables.cpp"

# Internal letter codes (tables/README.md).
LETTER = {c: i + 1 for i, c in enumerate("abcdefghijklmnopqrstuvwxyz")}
UMLAUT = {"a": 45, "o": 48, "u": 49}  # ä ö ü
PREFIXES = ["ge", "zu"]

KOREAN_TAGS = ("NN DIV DTV AVA VIV DDV VTV GEV AJJ DOV ETJ NMN AJ_RBJ XLI SEV VPV VCV PP VITV VT_RLV NXN "
               "AJ_RHJ DKV AJ_RLJ VI_RLV VI_RGV VXV VI_RNV VT_RSV VT_RDV DJV VT_RGV VI_RSV VT_RNV JXJ VI_RDV "
               "VT_RBV AJ_RRJ VI_RBV VCIV DVV VCTV VI_RRV VT_RUV VXCV").split()
CHINESE_TAGS = ("NN NCN NFN NLN NPN MWN MWNN MWVN SUFN PNP PNCP PNIP INTP VV VIV VTV VAUXV VTAV VTDV VTEV VTFV "
                "VTIV VTLV AJ ACJ ANPJ NUMJ NUMCJ NUMOJ PREFJ ADVA ADVAA ADVDA ADVFA ADVLA ADVMA ADVNA ADVTA "
                "ONOMA CJC CJSC CJCC INTJI PR AWI AWSI AWTI SI").split()

# The Chinese attribute table: (first row, last row, tag, class, tag number);
# a tag is text, or a list of texts and single bytes.
ATTRIBUTES = [
    (0, 0, "", 255, 0), (1, 2, ["ACJ ", 0x04], 3, 25), (3, 3, "", 255, 0), (4, 6, "CJC", 7, 40),
    (7, 10, "CJA", 7, 40), (11, 11, "ADVA", 4, 31), (12, 12, "ADVDA", 4, 33), (13, 13, "ADVA", 4, 31),
    (14, 14, "INTJI", 6, 43), (15, 15, "NLN", 2, 4), (16, 16, "PREFJ", 3, 30), (17, 17, "SOI", 6, 48),
    (18, 18, "NN", 2, 1), (19, 20, "SUFN", 2, 9), (21, 21, ["SOI", 45], 6, 48), (22, 29, "NUMJ", 3, 27),
    (30, 30, "NUMCJ", 3, 28), (31, 31, "NFN", 2, 3), (32, 32, "NN", 2, 1), (33, 35, "NPN", 2, 5),
    (36, 36, "ONOMA", 4, 39), (37, 40, "POR", 5, 44), (41, 43, ["M", 57, "NN"], 2, 7), (44, 50, "MWN", 2, 6),
    (51, 51, "MWVN", 2, 8), (52, 55, "PNP", 0, 10), (56, 56, "NLN", 2, 4), (57, 57, "ADVTA", 4, 38),
    (58, 58, "AWI", 6, 45), (59, 61, "AWSI", 6, 46), (62, 62, "ADVNA", 4, 37), (63, 65, "AWSI", 6, 46),
    (66, 68, "AWSI", 6, 47), (69, 69, "VAUXV", 1, 17), (70, 72, "VV", 1, 14), (73, 76, "VTV", 1, 16),
    (77, 77, "VTV", 1, 15), (78, 80, "VTV", 1, 16), (81, 81, "VTLV", 1, 23), (82, 82, "VV", 1, 14),
    (83, 83, "VTLV", 1, 23), (84, 86, "", 255, 0),
]

SIMPLIFIED_DIGITS = "０１２３４５６７８９〇零一二三四五六七八九十百千万亿两"
TRADITIONAL_DIGITS = "０１２３４５６７８９〇零一二三四五六七八九十百千萬億兩"

# Engine category -> class (every category not listed gives 255).
ENGINE_CLASSES = {
    "Hebrew": {0: 0, 1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 7: 7, 9: 3, 12: 2},
    "Arabic": {1: 1, 2: 2, 3: 6, 4: 5, 5: 0},
    "Finnish": {1: 2, 2: 1, 3: 3, 4: 0, 5: 3, 6: 4, 7: 5, 8: 2, 9: 7},
    "Polish": {1: 0, 2: 4, 3: 5, 4: 9, 5: 8, 6: 8, 7: 8, 8: 8, 9: 14, 14: 3, 15: 3, 16: 3, 17: 3, 18: 3, 19: 3,
               20: 3, 21: 1, 22: 3, 24: 0, 25: 9, 26: 14, 27: 13, 28: 3, 29: 3, 30: 1, 31: 1, 32: 1, 33: 1, 34: 3,
               35: 3},
    "Turkish": {1: 2, 2: 2, 4: 3, 5: 4, 6: 7, 7: 5, 9: 6, 10: 0, 11: 1},
    "Hungarian": {1: 2, 2: 3, 3: 1, 4: 4, 5: 4, 6: 3},
    "Czech": {1: 2, 2: 3, 3: 0, 4: 1, 5: 3, 6: 7, 7: 4, 8: 5, 9: 6, 11: 2},
    "Thai": {},
}
THAI_RANGES = [(1, 5, 4), (6, 6, 3), (7, 7, 4), (8, 8, 7), (9, 9, 1), (10, 12, 2), (13, 13, 7), (14, 14, 1),
               (15, 15, 2), (16, 16, 3), (17, 17, 1), (18, 18, 3), (19, 22, 12), (24, 24, 6), (25, 25, 4),
               (26, 29, 12), (30, 30, 4), (31, 31, 3), (32, 32, 7), (33, 33, 4), (34, 36, 3), (37, 37, 4),
               (38, 38, 2), (39, 39, 3), (43, 43, 5), (44, 44, 1), (45, 48, 0), (49, 51, 3), (52, 53, 4),
               (54, 57, 11), (58, 58, 2), (59, 62, 11), (63, 63, 1)]
for first, last, cls in THAI_RANGES:
    for c in range(first, last + 1):
        ENGINE_CLASSES["Thai"][c] = cls


def iconv(text, target):
    out = subprocess.run(["iconv", "-f", "UTF-8", "-t", target], input=text.encode(), capture_output=True,
                         check=True)
    return out.stdout


def ebcdic(text):
    return list(iconv(text, "IBM037")) if text else []


def tag_bytes(tag, width, pad):
    parts = tag if isinstance(tag, list) else [tag]
    data = []
    for part in parts:
        data += [part] if isinstance(part, int) else ebcdic(part)
    assert len(data) <= width, tag
    return data + [pad] * (width - len(data))


def pairs(chars, target):
    """The two-byte codes of the characters the code page has."""
    out = []
    for ch in chars:
        try:
            b = iconv(ch, target)
        except subprocess.CalledProcessError:
            continue
        assert len(b) == 2, (ch, target, b)
        out.append((ch, b))
    return out


def hexes(values):
    return ", ".join(f"0x{v:02X}" for v in values)


def generate():
    lines = [
        "// generated by tools/gen_lookup_tables.py from glibc iconv and its lists; do not edit",
        "//",
        "// The built-in data of the lookup services (tables/lookup_tables.h).",
        '#include "tables/lookup_tables.h"',
        "",
        "namespace nlp {",
        "",
    ]
    lines.append("const uint8_t kAnaPrefixes[kAnaPrefixCount][kAnaPrefixLength] = {")
    for p in PREFIXES:
        lines.append(f"    {{{', '.join(str(LETTER[c]) for c in p)}}},  // {p}")
    lines.append("};")
    generate_map = list(range(128))
    analyse_map = list(range(128))
    for plain, umlaut in UMLAUT.items():
        generate_map[LETTER[plain]] = umlaut
        analyse_map[umlaut] = LETTER[plain]
    for name, table in (("Generate", generate_map), ("Analyse", analyse_map)):
        lines.append(f"const uint8_t kAnaVowelMap{name}[kAnaVowelMapSize] = {{")
        for i in range(0, 128, 16):
            lines.append("    " + ", ".join(str(v) for v in table[i:i + 16]) + ",")
        lines.append("};")
    lines.append("")
    for name, tags, count in (("Korean", KOREAN_TAGS, 45), ("Chinese", CHINESE_TAGS, 48)):
        assert len(tags) == count, name
        lines.append(f"const uint8_t k{name}Tags[k{name}TagCount][kCjkTagSize] = {{")
        for t in tags:
            lines.append(f"    {{{hexes(tag_bytes(t, 8, 0))}}},  // {t}")
        lines.append("};")
    lines.append("")
    rows = {}
    for first, last, tag, cls, number in ATTRIBUTES:
        for r in range(first, last + 1):
            assert r not in rows, r
            rows[r] = (tag, cls, number)
    assert sorted(rows) == list(range(87))
    lines.append("const ZhAttributeRow kZhAttributeTable[kZhAttributeRows] = {")
    for r in range(87):
        tag, cls, number = rows[r]
        text = "".join(p if isinstance(p, str) else f"<{p}>" for p in (tag if isinstance(tag, list) else [tag]))
        lines.append(f"    {{{{{hexes(tag_bytes(tag, 7, 0x40))}}}, {cls}, {number}}},  // {r}: {text or 'blank'}")
    lines.append("};")
    lines.append("")
    for name, chars, target in (("Simplified", SIMPLIFIED_DIGITS, "EUC-CN"),
                                ("Traditional", TRADITIONAL_DIGITS, "BIG5")):
        codes = pairs(chars, target)
        assert len(codes) >= 20, (name, len(codes))
        lines.append(f"const uint8_t kZhDigits{name}[][2] = {{")
        for ch, b in codes:
            lines.append(f"    {{{hexes(b)}}},  // {ch}")
        lines.append("};")
        lines.append(f"const size_t kZhDigits{name}Count = {len(codes)};")
    lines.append("")
    for name, table in ENGINE_CLASSES.items():
        values = [table.get(c, 255) for c in range(64)]
        lines.append(f"const uint8_t k{name}EngineClasses[kEngineCategories] = {{")
        for i in range(0, 64, 16):
            lines.append("    " + ", ".join(str(v) for v in values[i:i + 16]) + ",")
        lines.append("};")
    lines += ["", "}  // namespace nlp", ""]
    return "\n".join(lines)


def main():
    args = command_line.generator(__doc__).parse_args()
    command_line.write_or_check(args, {OUT: generate()})


if __name__ == "__main__":
    main()
