#!/usr/bin/env python3
"""Writes a Chinese engine image (the layout of segment/chinese.h) from
python3-jieba's dict.txt: every word whose characters all have a
double-byte form (GB2312, or Big5 after opencc's s2t conversion with
--traditional), with

  - its kind from its frequency, so that the engine's cost of the word
    (329 - kind, 366 - kind for a word of one character) is jieba's cost
    -log(frequency / total) scaled by 324 / log(total): a path's costs add
    up like jieba's log probabilities, with no charge per word, and a word
    of frequency 1 costs what a character the list does not hold costs
    (324; jieba counts such a character once). Kinds are bytes (5 to 255):
    the few words more frequent than that range allows cost its least;
  - its tag (flag 0x1) from its part of speech onto the engine's tag list,
    and one extra value (flag 0x4), the row of the lookup services'
    Chinese attribute table for code 17;
  - a character pair for every two-character word;
  - idiom rows (bucket table 12, {first, third, fourth character}) from the
    four-character words of part of speech i;
  - surname and given-name scores from the person names (nr), the
    transliterated-name flags from nrt words; the single characters of the
    most frequent one-character words are never marked alone;
  - pattern rows (bucket tables 10 and 11, {first, third character}) from
    the frames that many four-character and three-character words of part
    of speech i or l share (不X不X, 一X一X; 说X话, 吃X饭);
  - the similar-character lists: a short list of characters confused with
    each other, written here by hand, then the characters that sound alike
    (the Mandarin readings of Unicode's Unihan database, Debian's
    unicode-data, without their tones), the same tone first, each group by
    how often jieba's words use the character;
  - related-word links (reference list 2, code 5): the words that the
    mainland and Taiwan use for one another (opencc's TWPhrases and
    TWPhrasesRev tables, 支持 and 支援, 软件 and 软体), each pair linked
    both ways where the image holds both words;
  - the numeral and unit classes of the number rule, written here by hand;
  - the English words of wamerican (/usr/share/dict/american-english) under
    their initial letter.

The data area is scrambled with the engine's key, read from
segment/zh_image.cpp; the segmenter's costs the kinds are set for are read
from segment/zh_segment.cpp.

    python3 tools/zh_image.py OUT.img [--traditional] [--dict dict.txt] [--english words]
                              [--unihan Unihan_Readings.txt.bz2] [--opencc DIR]

Then: make_dictionary WORDS OUT.dic --language-index 28 (29 for
--traditional) --engine-section OUT.img. Needs glibc's iconv (libc-bin),
python3-jieba, unicode-data (without it the lists hold the hand-written
characters only) and opencc (for --traditional, and for the related words:
without it the image has no links).
"""
import bz2
import collections
import math
import pathlib
import re
import struct
import subprocess
import sys
import tempfile
import unicodedata

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
JIEBA = pathlib.Path("/usr/lib/python3/dist-packages/jieba/dict.txt")
ENGLISH = pathlib.Path("/usr/share/dict/american-english")
UNIHAN = pathlib.Path("/usr/share/unicode/Unihan_Readings.txt.bz2")
OPENCC = pathlib.Path("/usr/share/opencc")
REGIONAL_PHRASES = ("TWPhrases", "TWPhrasesRev")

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
# At most this many characters in one similar-character list (the candidate
# passes try each of them at every position of a word).
MAX_SIMILAR = 12
# A frame of pattern rows: shared by at least this many words, at most the
# 1023 rows of a bucket table, the most shared first.
FRAME_WORDS = 5
FRAME_POS = ("i", "l")
TONE_MARKS = {"\u0300", "\u0301", "\u0304", "\u030c"}

FLAG_TAGS, FLAG_EXTRA, FLAG_RELATED = 0x1, 0x4, 0x200
MAX_REFERENCES = 15  # the low nibble of an entry's count byte


def engine_costs():
    """The segmenter's costs (segment/zh_segment.cpp): a word of two or more
    characters costs the first minus its kind, one of one character the
    second minus its kind, a character without an entry the third."""
    text = (ROOT / "segment" / "zh_segment.cpp").read_text()
    found = [re.search(r"\b%s = (\d+)" % name, text) for name in ("kCostWordBase", "kCostCharacterBase", "kCostSingle")]
    if None in found:
        raise SystemExit("segment/zh_segment.cpp names no segmentation costs")
    return tuple(int(m.group(1)) for m in found)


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


def mandarin(path):
    """Each character's Mandarin readings without their tones (ü kept), and
    its readings with them, from Unihan's kMandarin field."""
    toneless, toned = {}, {}
    if not pathlib.Path(path).exists():
        return toneless, toned
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3 or parts[1] != "kMandarin":
                continue
            c = chr(int(parts[0][2:], 16))
            toned[c] = set(parts[2].split())
            toneless[c] = {unicodedata.normalize("NFC", "".join(
                m for m in unicodedata.normalize("NFD", r) if m not in TONE_MARKS)) for r in toned[c]}
    return toneless, toned


def sound_alikes(chars, toneless, toned, frequency):
    """For each character, the other characters that share a reading
    without tones: one that shares a toned reading first, then by
    frequency."""
    groups = collections.defaultdict(list)
    for c in chars:
        for r in toneless.get(c, ()):
            groups[r].append(c)
    out = {}
    for c in chars:
        others = {o for r in toneless.get(c, ()) for o in groups[r] if o != c}
        out[c] = sorted(others, key=lambda o: (not (toned.get(o, set()) & toned.get(c, set())), -frequency.get(o, 0), o))
    return out


def frames(words, length, encode):
    """The frames {first, third character} that at least FRAME_WORDS words
    of `length` characters and of the parts of speech FRAME_POS share, as
    4-byte rows, the most shared first, at most 1023 of them, sorted."""
    counts = collections.Counter()
    for word, _, pos in words:
        if len(word) == length and pos in FRAME_POS:
            data = encode(word)
            if data is not None:
                counts[data[0:2] + data[4:6]] += 1
    rows = [r for r, n in sorted(counts.items(), key=lambda rn: (-rn[1], rn[0])) if n >= FRAME_WORDS][:1023]
    return sorted(rows)


def regional_groups(path, traditional):
    """The groups of words of opencc's regional phrase tables (a word and
    the words the other region uses for it), in the image's script; none
    when opencc_dict or the tables are missing."""
    lines = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in REGIONAL_PHRASES:
            table = pathlib.Path(path) / (name + ".ocd2")
            out = pathlib.Path(tmp) / (name + ".txt")
            if not table.exists():
                continue
            try:
                subprocess.run(["opencc_dict", "-i", str(table), "-o", str(out), "-f", "ocd2", "-t", "text"],
                               capture_output=True, check=True)
            except (OSError, subprocess.CalledProcessError):
                return []
            lines += [line for line in out.read_text(encoding="utf-8").splitlines() if "\t" in line]
    if not lines:
        return []
    groups = [[line.split("\t")[0]] + line.split("\t")[1].split() for line in lines]
    if not traditional:
        flat = [w for g in groups for w in g]
        run = subprocess.run(["opencc", "-c", "t2s.json"], input="\n".join(flat).encode("utf-8"),
                             capture_output=True, check=True)
        simplified = iter(run.stdout.decode("utf-8").split("\n"))
        groups = [[next(simplified) for _ in g] for g in groups]
    return [list(dict.fromkeys(g)) for g in groups]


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
    word_base, single_base, unknown_cost = engine_costs()
    scale = unknown_cost / math.log(total)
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
        base = single_base if len(data) == 2 else word_base
        kind = min(255, max(5, round(base - scale * cost)))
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
    def ideograph(c):
        return c in forms and enc.cell(forms[c]) is not None and enc.cell(forms[c]) >= enc.first_ideograph

    frequency = collections.Counter()
    for word, freq, _ in words:
        for c in set(word):
            frequency[c] += freq
    toneless, toned = mandarin(args.unihan)
    ideographs = sorted(c for c in forms if ideograph(c))
    alike = sound_alikes(ideographs, toneless, toned, frequency)
    lists = collections.defaultdict(list)
    for group in SIMILAR:
        group = [c for c in hand_chars(group) if ideograph(c)]
        for c in group:
            lists[c] += [o for o in group if o != c and o not in lists[c]]
    for c in ideographs:
        lists[c] += [o for o in alike.get(c, []) if o not in lists[c]]
    similar = {}
    for c, others in lists.items():
        if others:
            similar[enc.cell(forms[c])] = b"".join(forms[o] for o in others[:MAX_SIMILAR])

    # Entries in cell order, each cell's sorted by bytes.
    # Entry numbers in cell order, each cell's entries sorted by bytes.
    numbers = {}
    for c in range(enc.cells):
        for rest in sorted(cells.get(c, {})):
            numbers[(c, rest)] = len(numbers)

    # Related words: one reference into list 2 per group, naming the
    # entries of the group's words that the image holds.
    references = collections.defaultdict(list)
    ref_offsets, ref_values = [0], []
    for group in regional_groups(args.opencc, args.traditional):
        entries = []
        for w in group:
            data = encode(w)
            at = (enc.cell(data[:2]), data[2:]) if data is not None and len(data) >= 2 else None
            if at in numbers and numbers[at] not in entries:
                entries.append(numbers[at])
        if len(entries) < 2:
            continue
        if any(len(references[e]) >= MAX_REFERENCES for e in entries):
            continue
        for e in entries:
            references[e].append(len(ref_offsets) - 1)
        ref_values += entries
        ref_offsets.append(len(ref_values))
    related = len(ref_offsets) > 1

    entry_offsets, records, cell_index = [], bytearray(), []
    count = 0
    for c in range(enc.cells):
        cell_index.append(count)
        for rest in sorted(cells.get(c, {})):
            kind, tag, attribute = cells[c][rest]
            entry_offsets.append(len(records))
            records += rest + b"\0" + bytes([kind, 1, attribute, tag & 0x1F])
            if related:
                refs = references.get(count, [])
                records += bytes([len(refs)]) + b"".join(struct.pack("<H", r) for r in refs)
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
    four_frames = frames(words, 4, encode)
    three_frames = frames(words, 3, encode)

    reference_list = u32s(ref_offsets) + u32s(ref_values) if related else b""
    data = (u32s(entry_offsets) + u32s(cell_index) + u32s(classes) + u32s(pair_index) + reference_list +
            u32s(similar_at) +
            u32s(letter_index) + u32s(english_offsets) + bytes(records) + bytes(pair_records) + bytes(similar_text) +
            bytes(english_text) + b"".join(four_frames) + b"".join(three_frames) + b"".join(idiom_rows))
    header = bytearray(512)
    header[0:4] = b"6524"
    flags = FLAG_TAGS | FLAG_EXTRA | (FLAG_RELATED if related else 0)

    def put(offset, value):
        header[offset:offset + 4] = struct.pack("<I", value)

    put(260, enc.code)
    put(264, len(data) + 512)
    put(268, len(data))
    put(272, len(records))
    put(276, 4 * (2 * enc.cells + enc.cells + 1) + 4)
    put(280, len(pair_records))
    put(284, 4 * len(four_frames) + 4 * len(three_frames) + 6 * len(idiom_rows))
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
    if related:
        put(432, len(ref_offsets) - 1)
        put(448, len(ref_values))
    put(372 + 4 * 10, len(four_frames) | 4 << 18)
    put(372 + 4 * 11, len(three_frames) | 4 << 18)
    put(372 + 4 * 12, len(idiom_rows) | 6 << 18)
    k = key()
    scrambled = bytes(b ^ k[i % 24] for i, b in enumerate(data))
    pathlib.Path(args.out).write_bytes(bytes(header) + scrambled)
    print("%s: %d words of %d, %d pairs, %d idioms, %d + %d frames, %d similar-character lists, "
          "%d related groups, %d English words, %d bytes" %
          (args.out, kept, len(words), len(pair_records) // 3, len(idiom_rows), len(four_frames), len(three_frames),
           len(similar), len(ref_offsets) - 1, len(english), len(data) + 512))


def main():
    parser = command_line.Parser(__doc__)
    parser.add_argument("out")
    parser.add_argument("--traditional", action="store_true")
    parser.add_argument("--dict", default=str(JIEBA))
    parser.add_argument("--english", default=str(ENGLISH))
    parser.add_argument("--unihan", default=str(UNIHAN))
    parser.add_argument("--opencc", default=str(OPENCC), help="the folder of opencc's tables")
    args = parser.parse_args()
    build(args)


if __name__ == "__main__":
    main()
