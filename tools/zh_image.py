#!/usr/bin/env python3
"""Writes a Chinese engine image (the layout of segment/chinese.h) from
python3-jieba's dict.txt: every word whose characters all have a
double-byte form (GB2312, or Big5 after opencc's s2t conversion with
--traditional), with

  - its kind from its frequency: 5 for the rarest to 200 for the most
    frequent, linear in -log(frequency / total), so that the engine's cost
    (329 - kind) adds up like jieba's log probabilities;
  - its tag (flag 0x1) from its part of speech onto the engine's tag list,
    and one extra value (flag 0x4), the row of the lookup services'
    Chinese attribute table for code 17;
  - a character pair for every two-character word;
  - idiom rows (bucket table 12, {first, third, fourth character}) from the
    four-character words of part of speech i;
  - surname and given-name scores from the person names (nr), the
    transliterated-name flags from nrt words; the single characters of the
    most frequent one-character words are never marked alone;
  - the numeral and unit classes of the number rule and a short list of
    characters confused with each other, written here by hand;
  - the English words of wamerican (/usr/share/dict/american-english) under
    their initial letter.

The data area is scrambled with the engine's key, read from
segment/zh_image.cpp.

    python3 tools/zh_image.py OUT.img [--traditional] [--dict dict.txt] [--english words]

Then: make_dictionary WORDS OUT.dic --language-index 28 (29 for
--traditional) --engine-section OUT.img. Needs glibc's iconv (libc-bin),
python3-jieba and, for --traditional, opencc.
"""
import math
import pathlib
import re
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
JIEBA = pathlib.Path("/usr/lib/python3/dist-packages/jieba/dict.txt")
ENGLISH = pathlib.Path("/usr/share/dict/american-english")

# Tag numbers of the engine's tag list (the low 5 bits of an entry's flag byte).
TAGS = {"n": 1, "nr": 5, "nrt": 5, "ns": 4, "nt": 1, "nz": 1, "ng": 1, "v": 14, "vn": 14, "vd": 14, "vg": 14,
        "a": 24, "ad": 31, "an": 24, "ag": 24, "d": 31, "df": 31, "dg": 31, "m": 27, "mq": 27, "q": 6, "r": 10,
        "rr": 10, "rz": 10, "f": 4, "s": 4, "t": 3, "tg": 3, "j": 1, "l": 1, "i": 1, "b": 24, "z": 24, "h": 30,
        "k": 9}
# Rows of the Chinese attribute table of the lookup services (code 17).
ATTRIBUTES = {"n": 18, "nr": 33, "nrt": 33, "ns": 15, "nt": 32, "nz": 32, "ng": 18, "v": 70, "vn": 70, "vd": 70,
              "vg": 70, "a": 1, "ad": 11, "an": 1, "ag": 1, "d": 11, "df": 11, "dg": 11, "m": 22, "mq": 22, "q": 44,
              "r": 52, "rr": 52, "rz": 52, "c": 4, "p": 37, "u": 58, "uj": 58, "ul": 58, "uz": 58, "ug": 58,
              "ud": 58, "uv": 58, "e": 14, "o": 36, "y": 58, "t": 31, "f": 15, "s": 15, "i": 32, "l": 32, "j": 32,
              "h": 16, "k": 19, "b": 1, "z": 1, "x": 18}

NUMERALS = {1: "一二三四五六七八九壹贰叁肆伍陆柒捌玖", 2: "数几", 3: "两", 4: "十拾", 5: "百佰", 6: "千仟", 7: "万",
            8: "亿", 9: "兆", 10: "点", 11: "半", 12: "多", 13: "余", 14: "来", 15: "零", 17: "廿卅"}
UNITS = {1: "个元块次位人岁种件本张", 2: "年", 3: "月", 4: "日号", 5: "时", 6: "分", 7: "秒"}
PREFIXES = "第初"
# Characters that form the reduplication patterns (AA look, A-X-A) and the
# middle characters of A-X-A.
REPEATING = "看想试说问听走尝查找等谈写读学聊玩笑跳"
MIDDLES = "一了"
SIMILAR = ["在再", "的地得", "做作", "己已", "那哪", "他她它", "象像", "即既", "幅副", "练炼", "辨辩辫"]
COMMON_SINGLES = 2000

FLAG_TAGS, FLAG_EXTRA = 0x1, 0x4


def key():
    text = (ROOT / "segment" / "zh_image.cpp").read_text()
    body = re.search(r"kZhScrambleKey\[kZhKeySize\] = \{([^}]*)\}", text).group(1)
    values = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})", body)]
    if len(values) != 24:
        raise SystemExit("segment/zh_image.cpp holds no 24-byte key")
    return bytes(values)


def char_forms(chars, charset):
    """The two-byte form of each character, through one iconv run."""
    chars = sorted(chars)
    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp) / "chars"
        src.write_text("\n".join(chars) + "\n", encoding="utf-8")
        out = subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", charset, str(src)], capture_output=True).stdout
    lines = out.split(b"\n")
    return {c: f for c, f in zip(chars, lines) if len(f) == 2}


def s2t(lines):
    run = subprocess.run(["opencc", "-c", "s2t.json"], input="\n".join(lines).encode("utf-8"), capture_output=True,
                         check=True)
    out = run.stdout.decode("utf-8").split("\n")
    return out[:len(lines)]


class Encoding:
    def __init__(self, traditional):
        self.big5 = traditional
        self.code = 0 if traditional else 1
        self.cells = 89 * 157 if traditional else 72 * 94
        self.first_ideograph = self.cell(b"\xA4\x40") if traditional else 0

    def cell(self, ch):
        b1, b2 = ch[0], ch[1]
        if self.big5:
            if not (0xA1 <= b1 <= 0xF9):
                return None
            if 0x40 <= b2 <= 0x7E:
                return (b1 - 0xA1) * 157 + b2 - 0x40
            if 0xA1 <= b2 <= 0xFE:
                return (b1 - 0xA1) * 157 + b2 - 0x62
            return None
        if 0xB0 <= b1 <= 0xF7 and 0xA1 <= b2 <= 0xFE:
            return (b1 - 0xB0) * 94 + b2 - 0xA1
        return None


def read_words(path, traditional):
    words = []
    for line in path.read_text(encoding="utf-8").splitlines():
        parts = line.split()
        if len(parts) >= 2:
            words.append((parts[0], int(parts[1]), parts[2] if len(parts) > 2 else "x"))
    if traditional:
        converted = s2t([w for w, _, _ in words])
        seen = {}
        for (w, f, p), t in zip(words, converted):
            if t and (t not in seen or seen[t][0] < f):
                seen[t] = (f, p)
        words = [(w, f, p) for w, (f, p) in seen.items()]
    return words


def u32s(values):
    return b"".join(struct.pack("<I", v) for v in values)


def build(args):
    enc = Encoding(args.traditional)
    charset = "BIG5" if args.traditional else "GB2312"
    words = read_words(pathlib.Path(args.dict), args.traditional)
    hand = set("".join(NUMERALS.values()) + "".join(UNITS.values()) + PREFIXES + "".join(SIMILAR) + REPEATING +
               MIDDLES)
    if args.traditional:
        hand = set("".join(s2t(sorted(hand))))
    forms = char_forms({c for w, _, _ in words for c in w} | hand, charset)

    def encode(word):
        out = b""
        for c in word:
            f = forms.get(c)
            if f is None or enc.cell(f) is None:
                return None
            out += f
        return out

    total = sum(f for _, f, _ in words)
    top = max(-math.log(f / total) for _, f, _ in words if f > 0)
    bottom = min(-math.log(f / total) for _, f, _ in words if f > 0)
    cells = {}
    classes = [0] * enc.cells
    pairs = {}
    idioms = {}
    surname, given_first, given_last = {}, {}, {}
    singles = []
    kept = 0
    for word, freq, pos in words:
        data = encode(word)
        if data is None or len(data) > 48:
            continue
        kept += 1
        cost = -math.log(max(freq, 1) / total)
        kind = 200 - round((cost - bottom) * 195 / max(top - bottom, 1e-9))
        kind = min(200, max(5, kind))
        cell = enc.cell(data[:2])
        cells.setdefault(cell, {})[data[2:]] = (kind, TAGS.get(pos, 1), ATTRIBUTES.get(pos, 18))
        if len(data) == 4:
            pairs.setdefault(cell, {})[data[2:4]] = 1
        if len(data) == 2:
            singles.append((freq, cell))
        if pos == "i" and len(data) == 8:
            idioms[data[0:2] + data[4:8]] = max(freq, idioms.get(data[0:2] + data[4:8], 0))
        if pos == "nr" and len(data) in (4, 6):
            surname[cell] = surname.get(cell, 0) + 1
            if len(data) == 6:
                c2 = enc.cell(data[2:4])
                given_first[c2] = given_first.get(c2, 0) + 1
            c3 = enc.cell(data[-2:])
            given_last[c3] = given_last.get(c3, 0) + 1
        if pos == "nrt" and len(data) >= 4:
            classes[cell] |= 1 << 19
            for k in range(2, len(data), 2):
                classes[enc.cell(data[k:k + 2])] |= 1 << 21
            classes[enc.cell(data[-2:])] |= 1 << 23

    def score(counts, cell):
        n = counts.get(cell, 0)
        return 3 if n >= 200 else 2 if n >= 40 else 1 if n >= 5 else 0

    for c in range(enc.cells):
        classes[c] |= score(surname, c) << 13 | score(given_first, c) << 15 | score(given_last, c) << 17
    for _, c in sorted(singles, reverse=True)[:COMMON_SINGLES]:
        classes[c] |= 0x3F

    # The hand-written characters in their traditional forms, one s2t run
    # for them all (each text on a line of its own).
    hand_texts = list(NUMERALS.values()) + list(UNITS.values()) + [PREFIXES, REPEATING, MIDDLES] + SIMILAR
    traditional = dict(zip(hand_texts, s2t(hand_texts))) if args.traditional else {}

    def hand_chars(text):
        return traditional[text] if args.traditional else text

    for cls, text in NUMERALS.items():
        for c in hand_chars(text):
            if c in forms and enc.cell(forms[c]) is not None:
                classes[enc.cell(forms[c])] = (classes[enc.cell(forms[c])] & 0x07FFFFFF) | cls << 27
    for unit, text in UNITS.items():
        for c in hand_chars(text):
            if c in forms and enc.cell(forms[c]) is not None:
                classes[enc.cell(forms[c])] |= unit << 10
    for c in hand_chars(PREFIXES):
        if c in forms and enc.cell(forms[c]) is not None:
            classes[enc.cell(forms[c])] |= 1 << 25
    for c in hand_chars(REPEATING):
        if c in forms and enc.cell(forms[c]) is not None:
            classes[enc.cell(forms[c])] |= 1 << 6
    for c in hand_chars(MIDDLES):
        if c in forms and enc.cell(forms[c]) is not None:
            classes[enc.cell(forms[c])] |= 1 << 26
    similar = {}
    for group in SIMILAR:
        group = [forms[c] for c in hand_chars(group) if c in forms and enc.cell(forms[c]) is not None]
        for ch in group:
            similar[enc.cell(ch)] = b"".join(o for o in group if o != ch)

    # Entries in cell order, each cell's sorted by bytes.
    entry_offsets, records, cell_index = [], bytearray(), []
    count = 0
    for c in range(enc.cells):
        cell_index.append(count)
        for rest in sorted(cells.get(c, {})):
            kind, tag, attribute = cells[c][rest]
            entry_offsets.append(len(records))
            records += rest + b"\0" + bytes([kind, 1, attribute, tag & 0x1F])
            count += 1
    cell_index.append(count)
    entry_offsets.append(len(records))
    pair_index, pair_records = [], bytearray()
    for c in range(enc.cells):
        pair_index.append(len(pair_records) // 3)
        for second in sorted(pairs.get(c, {})):
            pair_records += second + b"\1"
    pair_index.append(len(pair_records) // 3)
    similar_text = bytearray(b"\0")
    similar_at = [0] * enc.cells
    for c in sorted(similar):
        similar_at[c] = len(similar_text)
        similar_text += similar[c] + b"\0"
    english = sorted({w for w in pathlib.Path(args.english).read_text(encoding="utf-8", errors="ignore").split()
                      if re.fullmatch(r"[a-z]{1,24}", w)}) if pathlib.Path(args.english).exists() else []
    letter_index = [sum(1 for w in english if w[0] < chr(ord("a") + k)) for k in range(27)] if english else []
    english_offsets, english_text = [0], bytearray()
    for w in english:
        english_text += w[1:].encode("ascii")
        english_offsets.append(len(english_text))
    if not english:
        english_offsets = []
    # A bucket table holds at most 1023 rows: the most frequent idioms.
    idiom_rows = sorted(sorted(idioms, key=lambda r: -idioms[r])[:1023])

    data = (u32s(entry_offsets) + u32s(cell_index) + u32s(classes) + u32s(pair_index) + u32s(similar_at) +
            u32s(letter_index) + u32s(english_offsets) + bytes(records) + bytes(pair_records) + bytes(similar_text) +
            bytes(english_text) + b"".join(idiom_rows))
    header = bytearray(512)
    header[0:4] = b"6524"
    flags = FLAG_TAGS | FLAG_EXTRA

    def put(offset, value):
        header[offset:offset + 4] = struct.pack("<I", value)

    put(260, enc.code)
    put(264, len(data) + 512)
    put(268, len(data))
    put(272, len(records))
    put(276, 4 * (2 * enc.cells + enc.cells + 1) + 4)
    put(280, len(pair_records))
    put(284, 6 * len(idiom_rows))
    put(288, count)
    put(292, len(pair_records) // 3)
    put(296, enc.cells)
    put(300, enc.first_ideograph)
    put(320, flags)
    put(324, 26 if english else 0)
    put(332, len(english))
    put(336, len(english_text))
    put(340, 4 * count + 4)
    put(352, len(similar_text))
    put(372 + 4 * 12, len(idiom_rows) | 6 << 18)
    k = key()
    scrambled = bytes(b ^ k[i % 24] for i, b in enumerate(data))
    pathlib.Path(args.out).write_bytes(bytes(header) + scrambled)
    print("%s: %d words of %d, %d pairs, %d idioms, %d English words, %d bytes" %
          (args.out, kept, len(words), len(pair_records) // 3, len(idiom_rows), len(english), len(data) + 512))


def main():
    parser = command_line.Parser(__doc__)
    parser.add_argument("out")
    parser.add_argument("--traditional", action="store_true")
    parser.add_argument("--dict", default=str(JIEBA))
    parser.add_argument("--english", default=str(ENGLISH))
    args = parser.parse_args()
    build(args)


if __name__ == "__main__":
    main()
