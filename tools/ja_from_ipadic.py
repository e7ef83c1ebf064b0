#!/usr/bin/env python3
"""Builds a Japanese dictionary's grammar text and engine section from IPADIC.

    python3 tools/ja_from_ipadic.py GRAMMAR SECTION [--ipadic DIR] [--limit N] [--include TEXT]
    make_dictionary OUT.dic --grammar GRAMMAR --engine-section SECTION

DIR is Debian's mecab-ipadic (/usr/share/mecab/dic/ipadic: EUC-JP CSV files
of surface, left and right context ids, word cost and part of speech,
matrix.def of connection costs between context ids, unk.def, pos-id.def).
--limit takes only the first N entries of each CSV file, --include also every
entry whose surface occurs in the UTF-8 file TEXT (for small test
dictionaries).

The word list (GRAMMAR, the grammar text of tools/grammar_text.h, language
30): every surface that code page 932 can spell with double-byte characters
only, of at most 9 characters (the longest key the stem service looks up),
as its nibble key, full-width small Latin letters folded to capitals as the
engine folds its text; each word refers to one paradigm per word class it
has, and a class's tag begins with its number (the engine's word class).

Word classes are the committed table below: each part-of-speech group of
the dictionary is cut into cost bands (quartiles of its words' costs), one
class per group and band, numbered 1 to 50 without 19 and 26, which stay the
symbol and alphanumeric classes of the engine's character-type runs. The
lattice nodes carry no word cost of their own, so a class stands for the
mean cost of its band.

The section (segment/japanese.h): state 1 the sentence start, state 2 the
sentence end (FINAL), one state per group. A word of class c from any state
s goes to its group's state at the band cost plus the mean connection cost
from s's group to c's group (over matrix.def, weighted by how many words
carry each context id). Classes 51 (runs of one character type) and 57
(other characters) lead to the noun and symbol states at the costs of
unk.def. Empty arcs from every group state to the sentence end carry the
sentence-end connection cost. Every cost is shifted by the same amount so that
the cheapest is 0 (the engine's costs are unsigned). Particles and auxiliary verbs are not in the
word list: the pattern trie holds them with their own costs. Text list 2
names each group's output (the number is the part-of-speech id of the
group's first part of speech; symbols 100, which marks no word to check).

Standard library only.
"""

import collections
import os
import struct
import sys

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

IPADIC = "/usr/share/mecab/dic/ipadic"
MAX_BYTES = 18          # the stem service's longest key: 36 nibble codes
MAX_TRIE_DEPTH = 39

# (group name, part-of-speech prefixes, banded in the word list)
GROUPS = [
    ("noun", [("名詞",)], True),
    ("proper", [("名詞", "固有名詞")], True),
    ("number", [("名詞", "数")], True),
    ("nsuffix", [("名詞", "接尾")], True),
    ("ndep", [("名詞", "非自立"), ("名詞", "特殊"), ("名詞", "代名詞")], True),
    ("verb", [("動詞", "自立")], True),
    ("vdep", [("動詞",)], True),
    ("adj", [("形容詞",)], True),
    ("adverb", [("副詞",)], True),
    ("other", [("連体詞",), ("接続詞",), ("感動詞",), ("フィラー",), ("その他",)], True),
    ("prefix", [("接頭詞",)], True),
    ("particle", [("助詞",)], False),
    ("aux", [("助動詞",)], False),
    ("symbol", [("記号",)], False),
    ("alnum", [("記号", "アルファベット")], False),
]
BANDS = 4
SYMBOL_CLASS = 19
ALNUM_CLASS = 26
RUN_CLASS = 51
OTHER_CLASS = 57
NON_WORD_NUMBER = 100
CLASS_IDS = [c for c in range(1, 51) if c not in (SYMBOL_CLASS, ALNUM_CLASS)]

INITIAL, FINAL = 1, 2


def group_of(pos):
    """The group of a part of speech (the most specific prefix wins)."""
    best, best_len = None, -1
    for index, (_, prefixes, _) in enumerate(GROUPS):
        for prefix in prefixes:
            if tuple(pos[:len(prefix)]) == prefix and len(prefix) > best_len:
                best, best_len = index, len(prefix)
    return best


def fold(sjis):
    """Full-width small Latin letters to capitals, as the engine folds."""
    out = bytearray(sjis)
    i = 0
    while i < len(out):
        b = out[i]
        if (0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC) and i + 1 < len(out):
            if b == 0x82 and 0x81 <= out[i + 1] <= 0x9A:
                out[i + 1] -= 33
            i += 2
        else:
            i += 1
    return bytes(out)


def double_byte_only(sjis):
    i = 0
    while i < len(sjis):
        b = sjis[i]
        if not (0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC) or i + 1 >= len(sjis):
            return False
        i += 2
    return True


def nibble_key(sjis):
    key = []
    for b in sjis:
        key.append(chr(ord("a") + (b >> 4)))
        key.append(chr(ord("a") + (b & 15)))
    if len(key) >= 2:
        key[0], key[1] = key[1], key[0]
    return "".join(key)


def codes(sjis):
    return [sjis[i] << 8 | sjis[i + 1] for i in range(0, len(sjis), 2)]


def read_entries(directory, limit, include):
    """The entries of the CSV files: all, or the first `limit` of each file
    and those whose surface occurs in the text `include`."""
    entries = []
    for name in sorted(os.listdir(directory)):
        if not name.endswith(".csv"):
            continue
        with open(os.path.join(directory, name), encoding="euc_jp", errors="replace") as f:
            for n, line in enumerate(f):
                fields = line.rstrip("\n").split(",")
                if len(fields) < 8:
                    continue
                surface = fields[0]
                if limit is not None and n >= limit and not (include and surface in include):
                    continue
                entries.append((surface, int(fields[1]), int(fields[2]), int(fields[3]), fields[4:8]))
    return entries


def read_matrix(directory):
    with open(os.path.join(directory, "matrix.def")) as f:
        numbers = list(map(int, f.read().split()))
    left, right = numbers[0], numbers[1]
    matrix = [[0] * right for _ in range(left)]
    for i in range(2, len(numbers) - 2, 3):
        matrix[numbers[i]][numbers[i + 1]] = numbers[i + 2]
    return matrix


def read_pos_ids(directory):
    ids = {}
    with open(os.path.join(directory, "pos-id.def"), encoding="euc_jp") as f:
        for line in f:
            pos, number = line.rsplit(" ", 1)
            ids[tuple(p for p in pos.split(",") if p != "*")] = int(number)
    return ids


def read_unknown(directory):
    costs = collections.defaultdict(list)
    with open(os.path.join(directory, "unk.def"), encoding="euc_jp") as f:
        for line in f:
            fields = line.strip().split(",")
            if len(fields) >= 6:
                costs[(fields[0], fields[4], fields[5])].append(int(fields[3]))
    return costs


def mean(values):
    return sum(values) // len(values) if values else 0


class Trie:
    def __init__(self):
        self.nodes = [{"depth": 0, "children": {}, "arcs": [], "failure": 0}]

    def add(self, pattern, arcs):
        node = 0
        for depth, ch in enumerate(pattern, 1):
            child = self.nodes[node]["children"].get(ch)
            if child is None:
                child = len(self.nodes)
                self.nodes.append({"depth": depth, "children": {}, "arcs": [], "failure": 0})
                self.nodes[node]["children"][ch] = child
            node = child
        self.nodes[node]["arcs"].extend(arcs)

    def link(self):
        queue = collections.deque(self.nodes[0]["children"].values())
        while queue:
            node = queue.popleft()
            for ch, child in self.nodes[node]["children"].items():
                f = self.nodes[node]["failure"]
                while f != 0 and ch not in self.nodes[f]["children"]:
                    f = self.nodes[f]["failure"]
                target = self.nodes[f]["children"].get(ch, 0)
                self.nodes[child]["failure"] = target if target != child else 0
                queue.append(child)

    def write(self):
        offsets, at = [], 0
        for node in self.nodes:
            offsets.append(at)
            at += 12 + 12 * len(node["arcs"]) + 8 * len(node["children"])
        out = bytearray()
        for node in self.nodes:
            out += struct.pack(">HHHHI", len(node["arcs"]), len(node["children"]), node["depth"], 0,
                               offsets[node["failure"]])
            for frm, to, output, cost in node["arcs"]:
                out += struct.pack(">HHII", frm, to, output, cost)
            for ch in sorted(node["children"]):
                out += struct.pack(">HHI", ch, 0, offsets[node["children"][ch]])
        return bytes(out)


def main():
    parser = command_line.Parser(__doc__)
    parser.add_argument("grammar")
    parser.add_argument("section")
    parser.add_argument("--ipadic", default=IPADIC)
    parser.add_argument("--limit", type=command_line.count)
    parser.add_argument("--include")
    args = parser.parse_args()
    include = None
    if args.include:
        with open(args.include, encoding="utf-8") as f:
            include = f.read()
    entries = read_entries(args.ipadic, args.limit, include)
    matrix = read_matrix(args.ipadic)
    pos_ids = read_pos_ids(args.ipadic)
    unknown = read_unknown(args.ipadic)

    states = {g: 3 + g for g in range(len(GROUPS))}
    state_count = 2 + len(GROUPS)

    # Context-id weights per group, and word costs per group.
    left_weights = [collections.Counter() for _ in GROUPS]
    right_weights = [collections.Counter() for _ in GROUPS]
    group_costs = [[] for _ in GROUPS]
    group_pos = [None] * len(GROUPS)
    words = []
    for surface, left, right, cost, pos in entries:
        g = group_of(pos)
        if g is None:
            continue
        left_weights[g][left] += 1
        right_weights[g][right] += 1
        if group_pos[g] is None:
            group_pos[g] = pos_ids.get(tuple(p for p in pos if p != "*"), 0)
        try:
            sjis = fold(surface.encode("cp932"))
        except UnicodeEncodeError:
            continue
        if not double_byte_only(sjis) or len(sjis) > MAX_BYTES:
            continue
        group_costs[g].append(cost)
        words.append((sjis, g, cost, left, right, pos))

    def connection(frm, to):
        """Mean connection cost from a group (None: the sentence start) to a group (None: its end)."""
        rights = {0: 1} if frm is None else right_weights[frm]
        lefts = {0: 1} if to is None else left_weights[to]
        total = weight = 0
        for r, wr in rights.items():
            row = matrix[r]
            for l, wl in lefts.items():
                total += wr * wl * row[l]
                weight += wr * wl
        return total // weight if weight else 0

    from_groups = [None] + list(range(len(GROUPS)))
    from_state = lambda g: INITIAL if g is None else states[g]
    conn = {(a, b): connection(a, b) for a in from_groups for b in list(range(len(GROUPS))) + [None]}

    # Classes: the banded groups' quartiles.
    classes = []        # (class id, group, band cost)
    band_of = {}        # (group, band) -> class id
    next_id = iter(CLASS_IDS)
    band_limits = {}
    for g, (_, _, banded) in enumerate(GROUPS):
        if not banded or not group_costs[g]:
            continue
        costs = sorted(group_costs[g])
        limits = [costs[min(len(costs) - 1, (len(costs) * (b + 1)) // BANDS)] for b in range(BANDS)]
        band_limits[g] = limits
        lower = -10 ** 9
        for b in range(BANDS):
            band = [c for c in costs if lower < c <= limits[b]] or [limits[b]]
            cid = next(next_id)
            band_of[(g, b)] = cid
            classes.append((cid, g, mean(band)))
            lower = limits[b]

    def class_of(g, cost):
        if GROUPS[g][0] == "symbol":
            return SYMBOL_CLASS
        if GROUPS[g][0] == "alnum":
            return ALNUM_CLASS
        limits = band_limits.get(g)
        if limits is None:
            return None
        for b, limit in enumerate(limits):
            if cost <= limit:
                return band_of[(g, b)]
        return band_of[(g, BANDS - 1)]

    noun = 0
    symbol = next(i for i, gr in enumerate(GROUPS) if gr[0] == "symbol")
    alnum = next(i for i, gr in enumerate(GROUPS) if gr[0] == "alnum")
    run_cost = mean(unknown[("KANJI", "名詞", "一般")] + unknown[("KATAKANA", "名詞", "一般")] +
                    unknown[("HIRAGANA", "名詞", "一般")])
    alnum_cost = mean(unknown[("ALPHA", "名詞", "一般")])
    other_cost = mean(unknown[("DEFAULT", "記号", "一般")])
    symbol_cost = mean(group_costs[symbol]) if group_costs[symbol] else other_cost
    classes += [(SYMBOL_CLASS, symbol, symbol_cost), (ALNUM_CLASS, alnum, alnum_cost),
                (RUN_CLASS, noun, run_cost), (OTHER_CLASS, symbol, other_cost)]

    group_output = lambda g: 1000 + g
    transitions = []    # (from, to, class, output, cost)
    for cid, g, cost in classes:
        for frm in from_groups:
            transitions.append((from_state(frm), states[g], cid, group_output(g), cost + conn[(frm, g)]))
    class_count = max(c for c, _, _ in classes)

    # Particles and auxiliaries in the trie.
    trie = Trie()
    trie_words = collections.defaultdict(dict)   # pattern -> group -> (cost, pos id)
    lexicon = collections.defaultdict(set)        # nibble key -> classes
    for sjis, g, cost, left, right, pos in words:
        name = GROUPS[g][0]
        if name in ("particle", "aux"):
            pattern = tuple(codes(sjis))
            if len(pattern) > MAX_TRIE_DEPTH:
                continue
            pid = pos_ids.get(tuple(p for p in pos if p != "*"), 0)
            old = trie_words[pattern].get(g)
            if old is None or cost < old[0]:
                trie_words[pattern][g] = (cost, pid)
            continue
        cid = class_of(g, cost)
        if cid is not None:
            lexicon[nibble_key(sjis)].add(cid)
    outputs = {group_output(g): (GROUPS[g][0], NON_WORD_NUMBER if g == symbol else (group_pos[g] or 0))
               for g in range(len(GROUPS))}
    for pattern, by_group in sorted(trie_words.items()):
        arcs = []
        for g, (cost, pid) in sorted(by_group.items()):
            output = 2000 + pid
            outputs[output] = (GROUPS[g][0], pid)
            for frm in from_groups:
                arcs.append((from_state(frm), states[g], output, cost + conn[(frm, g)]))
        trie.add(pattern, arcs)
    trie.link()

    empty = {states[g]: [(FINAL, 0, conn[(g, None)])] for g in range(len(GROUPS))}

    # Connection and word costs may be negative, the engine's are not: every
    # cost is shifted by the same amount, so that the cheapest is 0.
    lowest = min([t[4] for t in transitions] + [a[3] for n in trie.nodes for a in n["arcs"]] +
                 [a[2] for arcs in empty.values() for a in arcs])
    shift = -lowest if lowest < 0 else 0
    transitions = [(f, t, c, o, cost + shift) for f, t, c, o, cost in transitions]
    for node in trie.nodes:
        node["arcs"] = [(f, t, o, cost + shift) for f, t, o, cost in node["arcs"]]
    empty = {s: [(t, o, cost + shift) for t, o, cost in arcs] for s, arcs in empty.items()}

    # The section.
    by_class = collections.defaultdict(list)
    for index, t in enumerate(transitions):
        by_class[t[2]].append(index)
    first = [0xFFFF] * (class_count + 1)
    nxt = [0xFFFF] * len(transitions)
    for cid, indexes in by_class.items():
        first[cid] = indexes[0]
        for a, b in zip(indexes, indexes[1:]):
            nxt[a] = b
    binary = bytearray()
    binary += struct.pack(">HHIII", INITIAL, FINAL, state_count,
                          4 + 2 * class_count + 16 * len(transitions), 0)  # S2 patched below
    binary += struct.pack(">IHH", MAX_TRIE_DEPTH, class_count, 0)
    for cid in range(1, class_count + 1):
        binary += struct.pack(">H", first[cid])
    for index, (frm, to, cid, output, cost) in enumerate(transitions):
        binary += struct.pack(">HHIIHH", frm, to, output, min(cost, 0xFFFFFFFF), nxt[index], 0)
    binary += struct.pack(">I", 0)
    empty_list, table = [], bytearray()
    for s in range(1, state_count + 1):
        arcs = empty.get(s, [])
        table += struct.pack(">HH", len(empty_list), len(arcs))
        empty_list += arcs
    binary += table
    for to, output, cost in empty_list:
        binary += struct.pack(">HHII", to, 0, output, cost)
    s2 = 4 + 4 * state_count + 12 * len(empty_list)
    struct.pack_into(">I", binary, 12, s2)
    trie_bytes = trie.write()
    binary += struct.pack(">I", len(trie_bytes)) + trie_bytes
    finals = b"%d FINAL\n" % FINAL
    names = b"".join(b"%d %s %d .\n" % (code, name.encode(), number) for code, (name, number) in sorted(outputs.items()))
    section = struct.pack(">III", len(binary), len(finals), len(names)) + bytes(binary) + finals + names
    with open(args.section, "wb") as f:
        f.write(section)

    with open(args.grammar, "w", encoding="ascii") as f:
        f.write("# Written by tools/ja_from_ipadic.py from %s: the word list with each word's classes.\n"
                "# The lattice nodes carry no word cost: a class stands for the mean cost of its band.\n"
                % args.ipadic)
        f.write("language 30\n")
        for cid in sorted({c for c, _, _ in classes if c <= 50}):
            f.write("class c%d %dJ 2\n" % (cid, cid))
            f.write("paradigm p%d c%d -\n" % (cid, cid))
        for key in sorted(lexicon):
            f.write("word %s %s\n" % (key, " ".join("p%d" % c for c in sorted(lexicon[key]))))
    print("%d words, %d classes, %d transitions, %d trie patterns, section %d bytes"
          % (len(lexicon), len(classes), len(transitions), len(trie_words), len(section)), file=sys.stderr)


if __name__ == "__main__":
    main()
