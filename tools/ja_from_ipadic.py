#!/usr/bin/env python3
"""Builds a Japanese dictionary's grammar text and engine section from IPADIC.

    python3 tools/ja_from_ipadic.py GRAMMAR SECTION [--ipadic DIR] [--limit N] [--include TEXT]
        [--right-classes N] [--left-classes N]
    make_dictionary OUT.dic --grammar GRAMMAR --engine-section SECTION

DIR is Debian's mecab-ipadic (/usr/share/mecab/dic/ipadic: EUC-JP CSV files
of surface, left and right context ids, word cost and part of speech,
matrix.def of connection costs between context ids, char.def and unk.def of
the character categories and their unknown words, pos-id.def). --limit takes
only the first N entries of each CSV file, --include also every entry whose
surface occurs in the UTF-8 file TEXT (for small test dictionaries); the
context ids are then those the entries taken use.

Every word is a pattern of the section's trie (segment/japanese.h): its
surface in Shift-JIS (code page 932, each character double-byte, full-width
small Latin letters folded to capitals as the engine folds its text), of
1 to 39 characters, with an arc from the state of its left context class to
the state of its right context class that carries its own cost. Between two
words an empty arc from the right class of the first to the left class of
the second carries their connection cost, so that the cheapest path through
the lattice is the cheapest sequence of words, word costs and connection
costs summed as matrix.def gives them.

What the section cannot hold exactly is matrix.def: a state's empty arcs
are addressed by 16-bit numbers, so about 65,000 of them fit, where IPADIC's
1,316 context ids make 1.7 million pairs. The context ids are grouped into
classes (--right-classes and --left-classes, 240 each at most; fewer right
classes when the empty arcs would not fit), each id with a cost offset of
its own, so that the connection cost of ids r and l is taken as offset(r)
+ offset(l) + cost(class of r, class of l). Each id is weighted by how
likely its words are (the sum over them of exp(-cost / 3000)); the heaviest
ids make a class each, every other id joins the class whose id's costs to
and from the 16 heaviest ids lie nearest its own, and the offsets and class
costs are then fitted to matrix.def by least squares weighted by the two
ids' weights, the sentence start and end kept apart. The offsets go into
the word arcs, the class costs into the empty arcs.

The engine's costs are unsigned, IPADIC's are not: each left class state
takes a potential (the lowest cost of an empty arc into it), subtracted
from the empty arcs into it and added to the word arcs out of it, and every
arc that consumes characters costs a fixed amount more per character, so
that every path of a string changes by the same amount and the cheapest
stays the cheapest.

Unknown words follow char.def and unk.def: a character's category (the
first category of its range, the later ranges of the file winning), and for
each unknown-word entry of the category the words MeCab makes of it, as
states and arcs of the automaton: a group (GROUP 1) is a state that every
following character of a category the last one shares keeps, and that ends
with the entry's connection costs; a word of 1 to LENGTH characters is a
chain of such arcs. Where a category's INVOKE is 0, a character that is a
word of the dictionary by itself begins no unknown word (a word of the
dictionary begins there); any other character does, even where a longer
word of the dictionary begins. Unknown words cost what unk.def says; an
entry that another entry of its category is never dearer than (whatever
stands before and after it) is left out. A run of Latin letters, of digits
or of katakana ends only where the run does: the left class states of the
words that begin with such a character come in a family of their own,
which the end of a group of the same kind does not reach. No word of the
dictionary holds a Latin letter or a digit, so a run of them is one
unknown word, never cut and never joined to what stands beside it; the
two-byte blank is a word by itself.

The word list (GRAMMAR, the grammar text of tools/grammar_text.h, language
30) holds one word that no text spells, of no word class (a word list may
not be empty): the words are the section's. The section gives the word
classes 1 to 15 (the part-of-speech groups below) costs, for the words of
other listed dictionaries (user dictionaries) that carry them. Text list 2
names each output: the group's name and IPADIC's part-of-speech id (100 for
symbols, which marks no word to check).

Standard library only.
"""

import collections
import math
import os
import struct
import sys

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

IPADIC = "/usr/share/mecab/dic/ipadic"
MAX_CHARS = 39              # the longest pattern: the format's word length is below 40
EMPTY_ARC_ADDRESS = 65535   # the largest first empty arc a state can name
WEIGHT_TEMPERATURE = 3000.0
FIT_FEATURES = 16           # the heaviest ids whose costs place the others in classes
FIT_ROUNDS = 2              # rounds of the offsets and class costs
BLANK = 0x8140              # the two-byte blank

# (group name, part-of-speech prefixes); the most specific prefix wins. The
# group's index + 1 is its word class.
GROUPS = [
    ("noun", [("名詞",)]),
    ("proper", [("名詞", "固有名詞")]),
    ("number", [("名詞", "数")]),
    ("nsuffix", [("名詞", "接尾")]),
    ("ndep", [("名詞", "非自立"), ("名詞", "特殊"), ("名詞", "代名詞")]),
    ("verb", [("動詞", "自立")]),
    ("vdep", [("動詞",)]),
    ("adj", [("形容詞",)]),
    ("adverb", [("副詞",)]),
    ("other", [("連体詞",), ("接続詞",), ("感動詞",), ("フィラー",), ("その他",)]),
    ("prefix", [("接頭詞",)]),
    ("particle", [("助詞",)]),
    ("aux", [("助動詞",)]),
    ("symbol", [("記号",)]),
    ("alnum", [("記号", "アルファベット")]),
]
NON_WORD_NUMBER = 100
# The engine's classes of character-type runs, used when no path exists:
# class -> the unk.def category whose first entry it costs as.
RUN_CLASSES = {19: "SYMBOL", 26: "ALPHA", 51: "KANJI", 57: "DEFAULT"}
NO_CLASS_TAG = 99           # the tag of the word no text spells: no class

# Families of left class states, by the category of a word's first
# character; a group of a guarded category does not lead into its own.
GUARDED = {"KATAKANA": "kata", "ALPHA": "alpha", "NUMERIC": "num"}
FAMILIES = ["kata", "main", "num", "alpha"]   # the order of a right class's empty arcs; see Layout


def group_of(pos):
    best, best_len = None, -1
    for index, (_, prefixes) in enumerate(GROUPS):
        for prefix in prefixes:
            if tuple(pos[:len(prefix)]) == prefix and len(prefix) > best_len:
                best, best_len = index, len(prefix)
    return best


def is_lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def fold(code):
    """Full-width small Latin letters to capitals, as the engine folds."""
    return code - 33 if 0x8281 <= code <= 0x829A else code


def sjis_codes(text):
    """The characters of `text` as double-byte Shift-JIS codes, or None."""
    try:
        raw = text.encode("cp932")
    except UnicodeEncodeError:
        return None
    out, i = [], 0
    while i < len(raw):
        if not is_lead(raw[i]) or i + 1 >= len(raw):
            return None
        out.append(fold(raw[i] << 8 | raw[i + 1]))
        i += 2
    return out


def all_codes():
    """Every code the engine may meet, with its Unicode character: the
    double-byte codes of code page 932, printable ASCII and half-width
    katakana."""
    codes = []
    for b in list(range(0x20, 0x7F)) + list(range(0xA1, 0xE0)):
        codes.append((b, bytes([b]).decode("cp932")))
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            try:
                ch = bytes([lead, trail]).decode("cp932")
            except UnicodeDecodeError:
                continue
            codes.append((lead << 8 | trail, ch))
    return codes


# ---- IPADIC's files ---------------------------------------------------------------

def read_entries(directory, limit, include):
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
                entries.append((surface, int(fields[1]), int(fields[2]), int(fields[3]), tuple(fields[4:8])))
    return entries


def read_matrix(directory, ids):
    """matrix.def's costs between the context ids `ids` (sorted), as a
    matrix of right id (the word before) by left id (the word after)."""
    where = {x: i for i, x in enumerate(ids)}
    m = [[0] * len(ids) for _ in ids]
    with open(os.path.join(directory, "matrix.def")) as f:
        f.readline()
        for line in f:
            r, l, cost = line.split()
            i, j = where.get(int(r)), where.get(int(l))
            if i is not None and j is not None:
                m[i][j] = int(cost)
    return m


def read_pos_ids(directory):
    ids = {}
    with open(os.path.join(directory, "pos-id.def"), encoding="euc_jp") as f:
        for line in f:
            pos, number = line.rsplit(" ", 1)
            ids[tuple(p for p in pos.split(",") if p != "*")] = int(number)
    return ids


def read_char_def(directory):
    """The categories {name: (number, invoke, group, length)} and, per
    Unicode code point listed, (default category, set of categories)."""
    categories, ranges = {}, []
    with open(os.path.join(directory, "char.def"), encoding="euc_jp") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            if fields[0].startswith("0x"):
                low, _, high = fields[0].partition("..")
                ranges.append((int(low, 16), int(high or low, 16), fields[1:]))
            else:
                categories[fields[0]] = (len(categories), int(fields[1]), int(fields[2]), int(fields[3]))
    table = {}
    for low, high, names in ranges:  # a later range replaces an earlier one
        for cp in range(low, high + 1):
            table[cp] = (names[0], frozenset(names))
    return categories, table


def read_unknown(directory):
    """unk.def: per category its entries (context id, cost, part of speech)."""
    unknown = collections.defaultdict(list)
    with open(os.path.join(directory, "unk.def"), encoding="euc_jp") as f:
        for line in f:
            fields = line.strip().split(",")
            if len(fields) >= 8:
                unknown[fields[0]].append((int(fields[1]), int(fields[3]), tuple(fields[4:8])))
    return unknown


# ---- The fit of matrix.def ------------------------------------------------------

def fit_classes(m, weight, right_count, left_count):
    """Groups the rows (right ids) and columns (left ids) of `m` (lists of
    lists) into at most right_count and left_count classes and fits offsets
    and class costs so that m[r][l] ~ a[r] + b[l] + M[c[r]][d[l]] in the
    least squares weighted by weight[r] * weight[l]. The heaviest ids each
    make a class of their own; every other id joins the class whose id's
    costs, over the heaviest columns (rows), lie nearest its own (both
    centred). Index 0 (the sentence start and end) keeps a class of its own
    on both sides and no offset. Answers (c, d, a, b, M), integers."""
    n = len(m)
    right_count, left_count = min(right_count, n), min(left_count, n)
    total = sum(weight)
    u = [max(w / total, 1e-9) for w in weight]
    heavy = [i for i in sorted(range(n), key=lambda i: (-u[i], i)) if i != 0]
    features = heavy[:FIT_FEATURES]
    fu = [u[j] for j in features]
    columns = [list(col) for col in zip(*m)]

    def labels(rows, size):
        chosen = [0] + heavy[:size - 1]
        label = [-1] * n
        for k, i in enumerate(chosen):
            label[i] = k
        centred = []
        for row in rows:
            values = [row[j] for j in features]
            mean = sum(values) / len(values) if values else 0
            centred.append([x - mean for x in values])
        for i in range(n):
            if label[i] >= 0:
                continue
            mine = centred[i]
            best, best_k = None, 1
            for k in range(1, size):
                other = centred[chosen[k]]
                e = sum(w * (x - y) * (x - y) for w, x, y in zip(fu, mine, other))
                if best is None or e < best:
                    best, best_k = e, k
            label[i] = best_k
        return label

    c, d = labels(m, right_count), labels(columns, left_count)
    a, b = [0.0] * n, [0.0] * n
    share = [0.0] * left_count  # weight of each left class
    for l in range(n):
        share[d[l]] += u[l]

    def class_costs():
        num = [[0.0] * left_count for _ in range(right_count)]
        den = [[0.0] * left_count for _ in range(right_count)]
        for r in range(n):
            sums = [0.0] * left_count
            for l, x in enumerate(m[r]):
                sums[d[l]] += u[l] * (x - b[l])
            ur, ar, nr, dr = u[r], a[r], num[c[r]], den[c[r]]
            for q in range(left_count):
                nr[q] += ur * (sums[q] - ar * share[q])
                dr[q] += ur * share[q]
        return [[x / y if y > 0 else 0.0 for x, y in zip(nr, dr)] for nr, dr in zip(num, den)]

    for _ in range(FIT_ROUNDS):
        classes = class_costs()
        for r in range(n):
            row = classes[c[r]]
            a[r] = sum(ul * (x - bl - row[dl]) for ul, x, bl, dl in zip(u, m[r], b, d)) if r else 0.0
        column_sums = [0.0] * n
        for r in range(n):
            row, ur, ar = classes[c[r]], u[r], a[r]
            mr = m[r]
            for l in range(n):
                column_sums[l] += ur * (mr[l] - ar - row[d[l]])
        b = [x if l else 0.0 for l, x in enumerate(column_sums)]
    classes = class_costs()
    return (c, d, [round(x) for x in a], [round(x) for x in b], [[round(x) for x in row] for row in classes])


# ---- The trie ---------------------------------------------------------------------

class Trie:
    """Patterns of character codes with their arcs, and the failure links."""

    def __init__(self):
        self.children = [{}]
        self.depth = [0]
        self.arcs = [{}]       # (from, to) -> (cost, output)
        self.failure = [0]

    def node(self, pattern):
        n = 0
        for ch in pattern:
            child = self.children[n].get(ch)
            if child is None:
                child = len(self.children)
                self.children.append({})
                self.depth.append(self.depth[n] + 1)
                self.arcs.append({})
                self.failure.append(0)
                self.children[n][ch] = child
            n = child
        return n

    def add(self, pattern, frm, to, cost, output):
        """Adds an arc to the pattern's node; of two arcs between the same
        states the cheaper stays."""
        arcs = self.arcs[self.node(pattern)]
        old = arcs.get((frm, to))
        if old is None or cost < old[0]:
            arcs[(frm, to)] = (cost, output)

    def write(self):
        """The nodes in breadth-first order (each node's failure link leads
        to a node before it), children sorted by character."""
        order, queue = [], collections.deque([0])
        while queue:
            n = queue.popleft()
            order.append(n)
            queue.extend(child for _, child in sorted(self.children[n].items()))
        offsets, at = {}, 0
        for n in order:
            offsets[n] = at
            at += 12 + 12 * len(self.arcs[n]) + 8 * len(self.children[n])
        out = bytearray(at)
        pos = 0
        for n in order:
            arcs, children = self.arcs[n], self.children[n]
            struct.pack_into(">HHHHI", out, pos, len(arcs), len(children), self.depth[n], 0,
                             offsets[self.failure[n]])
            pos += 12
            for (frm, to), (cost, output) in sorted(arcs.items()):
                struct.pack_into(">HHII", out, pos, frm, to, output, cost)
                pos += 12
            for ch, child in sorted(children.items()):
                struct.pack_into(">HHI", out, pos, ch, 0, offsets[child])
                pos += 8
        return bytes(out), len(order), sum(len(a) for a in self.arcs)


def link_failures(trie):
    """Aho-Corasick failure links, breadth first."""
    queue = collections.deque()
    for child in trie.children[0].values():
        trie.failure[child] = 0
        queue.append(child)
    while queue:
        n = queue.popleft()
        for ch, child in trie.children[n].items():
            f = trie.failure[n]
            while f != 0 and ch not in trie.children[f]:
                f = trie.failure[f]
            target = trie.children[f].get(ch, 0)
            trie.failure[child] = target if target != child else 0
            queue.append(child)


# ---- The section ------------------------------------------------------------------

def main():
    parser = command_line.Parser(__doc__)
    parser.add_argument("grammar")
    parser.add_argument("section")
    parser.add_argument("--ipadic", default=IPADIC)
    parser.add_argument("--limit", type=command_line.count)
    parser.add_argument("--include")
    parser.add_argument("--right-classes", type=command_line.positive, default=240)
    parser.add_argument("--left-classes", type=command_line.positive, default=240)
    args = parser.parse_args()
    if args.right_classes < 2 or args.left_classes < 2:
        parser.error("--right-classes and --left-classes are at least 2 (one class is the sentence's start and end)")
    include = None
    if args.include:
        with open(args.include, encoding="utf-8") as f:
            include = f.read()
    entries = read_entries(args.ipadic, args.limit, include)
    pos_ids = read_pos_ids(args.ipadic)
    categories, char_table = read_char_def(args.ipadic)
    unknown = read_unknown(args.ipadic)

    # The characters: category, the categories it belongs to, family.
    info = {}
    for code, ch in all_codes():
        default, kinds = char_table.get(ord(ch), ("DEFAULT", frozenset(["DEFAULT"])))
        if code in (BLANK, 0x20):
            default, kinds = "SPACE", frozenset()
        info[fold(code)] = (default, kinds)

    def family(code):
        return GUARDED.get(info.get(code, ("DEFAULT",))[0], "main")

    # The words kept: double-byte surfaces of 1 to 39 characters, without a
    # Latin letter or digit, the blank alone.
    words = []
    for surface, left, right, cost, pos in entries:
        codes = sjis_codes(surface)
        if codes is None or not 1 <= len(codes) <= MAX_CHARS:
            continue
        if any(info.get(x, ("DEFAULT",))[0] in ("ALPHA", "NUMERIC") for x in codes):
            continue
        if len(codes) > 1 and BLANK in codes:
            continue
        words.append((codes, left, right, cost, pos))

    # The context ids in use, and the fit of their connection costs.
    used = {0}
    for _, left, right, _, _ in words:
        used.update((left, right))
    for cat in unknown.values():
        used.update(i for i, _, _ in cat)
    ids = sorted(used)
    where = {x: i for i, x in enumerate(ids)}
    matrix = read_matrix(args.ipadic, ids)
    weight = [0.0] * len(ids)
    for _, left, right, cost, _ in words:
        weight[where[left]] += math.exp(-cost / WEIGHT_TEMPERATURE)
    weight[0] = max(weight) if max(weight) > 0 else 1.0

    first_of = {}   # family -> set of left ids whose words begin in it
    for codes, left, _, _, _ in words:
        first_of.setdefault(family(codes[0]), set()).add(left)
    for cat, entries_of in unknown.items():
        for code, (default, _) in info.items():
            if default == cat:
                first_of.setdefault(family(code), set()).update(i for i, _, _ in entries_of)

    right_count = args.right_classes
    while True:
        c, d, a, b, classes = fit_classes(matrix, weight, right_count, args.left_classes)
        left_of = {f: sorted({(d[where[i]]) for i in first_of.get(f, ())} - {0}) for f in FAMILIES}
        row = sum(len(left_of[f]) for f in FAMILIES) + 1
        rights = max(c) + 1
        # The rows of the right classes, then the rows of groups that leave
        # out the digits' family (one per right class they end in).
        extra = row * len({(c[where[i]]) for i, _, _ in unknown.get("NUMERIC", [])})
        if (rights + 1) * row + extra <= EMPTY_ARC_ADDRESS or right_count <= 2:
            break
        right_count = max(2, min(right_count - 1, (EMPTY_ARC_ADDRESS - extra) // row - 1))

    # States: 1 the sentence start (right class 0), 2 the sentence end (left
    # class 0), the other right classes, the left classes by family, then
    # the groups and the chains of unknown words.
    INITIAL, FINAL = 1, 2
    state_count = 2
    right_state = {0: INITIAL}
    for k in range(1, rights):
        state_count += 1
        right_state[k] = state_count
    left_state = {}
    for f in FAMILIES:
        for k in left_of[f]:
            state_count += 1
            left_state[(f, k)] = state_count
    left_state_order = [(f, k) for f in FAMILIES for k in left_of[f]]

    # Potentials: the cheapest empty arc into each left class state.
    potential = {k: min(row[k] for row in classes) for k in range(max(d) + 1)}

    def word_base(left, right, cost):
        """A word's arc cost before the per-character amount."""
        i, j = where[left], where[right]
        return int(cost + a[j] + b[i] + potential[int(d[i])])

    # Outputs: one per part of speech.
    outputs = {}

    def output_of(pos):
        if pos not in outputs:
            g = group_of(pos)
            name = GROUPS[g][0] if g is not None else "other"
            number = NON_WORD_NUMBER if g is not None and GROUPS[g][0] in ("symbol", "alnum") else \
                pos_ids.get(tuple(p for p in pos if p != "*"), 0)
            outputs[pos] = (len(outputs) + 1, name, number)
        return outputs[pos][0]

    trie = Trie()
    arcs_raw = []   # (pattern, from, to, base cost, characters, output)
    for codes, left, right, cost, pos in words:
        frm = left_state[(family(codes[0]), (d[where[left]]))] if d[where[left]] != 0 else None
        if frm is None:
            continue
        arcs_raw.append((tuple(codes), frm, right_state[(c[where[right]])], word_base(left, right, cost),
                         len(codes), output_of(pos)))

    # Unknown words. An entry that another entry of its category is never
    # dearer than, whatever word stands before and after (the class costs
    # into its left class and out of its right class), gives no path the
    # other does not give as cheaply: it is left out.
    def through(entry):
        cid, cost, _ = entry
        i = where[cid]
        return d[i], c[i], cost + a[i] + b[i]

    def dominated(e, f):
        de, ce, ke = through(e)
        df, cf, kf = through(f)
        before = min(row[de] - row[df] for row in classes)
        after = min(x - y for x, y in zip(classes[ce], classes[cf]))
        return before + after + ke - kf >= 0

    pruned = 0
    for cat in list(unknown):
        kept = []
        for k, e in enumerate(unknown[cat]):
            # Of two that dominate each other the first stays.
            if any(dominated(e, f) and (not dominated(f, e) or j < k) for j, f in enumerate(unknown[cat]) if j != k):
                pruned += 1
                continue
            kept.append(e)
        unknown[cat] = kept

    group_states = {}   # (category, entry index, categories of the last character) -> state
    chain_states = {}   # (category, entry index, categories of the first character, characters so far) -> state

    def state_for(table, key):
        nonlocal state_count
        if key not in table:
            state_count += 1
            table[key] = state_count
        return table[key]

    group_exits = {}    # group state -> (right class, family left out)
    single = {codes[0] for codes, _, _, _, _ in words if len(codes) == 1}
    for code, (default, kinds) in sorted(info.items()):
        if default == "SPACE":
            # A blank is a word by itself: the dictionary's, else unk.def's.
            cat_entries = [] if code in single else unknown.get("SPACE", [])[:1]
            for e, (cid, cost, pos) in enumerate(cat_entries):
                frm = left_state[("main", (d[where[cid]]))]
                arcs_raw.append(((code,), frm, right_state[(c[where[cid]])], word_base(cid, cid, cost), 1,
                                 output_of(pos)))
            continue
        _, invoke, group, length = categories[default]
        if not invoke and code in single:
            continue  # a word of the dictionary begins here: no unknown word
        fam = family(code)
        for e, (cid, cost, pos) in enumerate(unknown.get(default, [])):
            frm = left_state.get((fam, (d[where[cid]])))
            if frm is None:
                continue
            base = word_base(cid, cid, cost)
            out = output_of(pos)
            if group:
                g = state_for(group_states, (default, e, kinds))
                group_exits[g] = ((c[where[cid]]), GUARDED.get(default))
                arcs_raw.append(((code,), frm, g, base, 1, out))
            if length >= 1:
                arcs_raw.append(((code,), frm, right_state[(c[where[cid]])], base, 1, out))
            if length >= 2:
                arcs_raw.append(((code,), frm, state_for(chain_states, (default, e, kinds, 1)), base, 1, out))
    # Groups go on over characters that share a category with the last one
    # (the states of the categories met, closed over), chains of 2..LENGTH
    # characters over those that share one with the first.
    by_kinds = collections.defaultdict(list)
    for code, (default, kinds) in sorted(info.items()):
        if default != "SPACE":
            by_kinds[kinds].append(code)
    pending = list(group_states.items())
    while pending:
        (default, e, kinds), g = pending.pop()
        for other, codes in by_kinds.items():
            if not kinds & other:
                continue
            key = (default, e, other)
            if key not in group_states:
                state_for(group_states, key)
                group_exits[group_states[key]] = group_exits[g]
                pending.append((key, group_states[key]))
            for code in codes:
                arcs_raw.append(((code,), g, group_states[key], 0, 1, 0))
    pending = list(chain_states.items())
    while pending:
        (default, e, kinds, k), p = pending.pop()
        cid = unknown[default][e][0]
        length = categories[default][3]
        for other, codes in by_kinds.items():
            if not kinds & other:
                continue
            for code in codes:
                arcs_raw.append(((code,), p, right_state[(c[where[cid]])], 0, 1, 0))
            if k + 1 < length:
                key = (default, e, kinds, k + 1)
                if key not in chain_states:
                    state_for(chain_states, key)
                    pending.append((key, chain_states[key]))
                for code in codes:
                    arcs_raw.append(((code,), p, chain_states[key], 0, 1, 0))

    # The amount per character that makes every arc cost 0 or more.
    per_char = max([0] + [-(base // chars) for _, _, _, base, chars, _ in arcs_raw if base < 0])
    for pattern, frm, to, base, chars, out in arcs_raw:
        trie.add(pattern, frm, to, base + chars * per_char, out)
    link_failures(trie)

    # Empty arcs. A right class's row reaches every left class state, kata
    # first and alpha last, so that a group that must not lead into kata
    # takes the row from main on, one that must not lead into alpha the row
    # without its end; the digits' groups have rows of their own.
    def row_of(k, leave_out=None):
        row = []
        for f in FAMILIES:
            if f == leave_out:
                continue
            for kk in left_of[f]:
                row.append((left_state[(f, kk)], 0, int(classes[k][kk] - potential[kk])))
            if f == "main":
                row.append((FINAL, 0, int(classes[k][0] - potential[0])))
        return row
    empty_list, ranges = [], {}
    for k in sorted({k for k, f in group_exits.values() if f == "num"}):
        ranges[("num", k)] = (len(empty_list), len(row_of(k, "num")))
        empty_list += row_of(k, "num")
    for k in range(rights):
        start = len(empty_list)
        full = row_of(k)
        empty_list += full
        ranges[(None, k)] = (start, len(full))
        kata = len(left_of["kata"])
        ranges[("kata", k)] = (start + kata, len(full) - kata)
        ranges[("alpha", k)] = (start, len(full) - len(left_of["alpha"]))
    state_empty = {}
    for k in range(rights):
        state_empty[right_state[k]] = ranges[(None, k)]
    for g, (k, leave_out) in group_exits.items():
        state_empty[g] = ranges[(leave_out, k)]
    if max(first for first, _ in state_empty.values()) > EMPTY_ARC_ADDRESS:
        sys.exit("ja_from_ipadic.py: the empty arcs do not fit")

    # Class transitions: the word classes of other dictionaries' words and
    # the character-type runs, each from the left class state of its ids to
    # their right class state, at its cost (a node of a listed dictionary is
    # not charged per character).
    group_ids = {}
    group_costs = collections.defaultdict(list)
    for codes, left, right, cost, pos in words:
        g = group_of(pos)
        if g is not None:
            group_ids.setdefault(g, collections.Counter())[left] += 1
            group_costs[g].append(cost)
    transitions = []   # (class, from, to, output, cost)
    for g in range(len(GROUPS)):
        if g not in group_ids:
            continue
        cid = group_ids[g].most_common(1)[0][0]
        costs = sorted(group_costs[g])
        example = next(pos for _, left, _, _, pos in words if left == cid and group_of(pos) == g)
        transitions.append((g + 1, left_state[("main", (d[where[cid]]))], right_state[(c[where[cid]])],
                            output_of(example), max(0, word_base(cid, cid, costs[len(costs) // 2]))))
    for cls, cat in sorted(RUN_CLASSES.items()):
        if not unknown.get(cat):
            continue
        cid, cost, pos = unknown[cat][0]
        frm = left_state.get(("main", (d[where[cid]])))
        if frm is not None:
            transitions.append((cls, frm, right_state[(c[where[cid]])], output_of(pos),
                                max(0, word_base(cid, cid, cost))))
    class_count = max(t[0] for t in transitions)

    # The binary part.
    by_class = collections.defaultdict(list)
    for index, t in enumerate(transitions):
        by_class[t[0]].append(index)
    first = [0xFFFF] * (class_count + 1)
    nxt = [0xFFFF] * len(transitions)
    for cls, indexes in by_class.items():
        first[cls] = indexes[0]
        for x, y in zip(indexes, indexes[1:]):
            nxt[x] = y
    binary = bytearray()
    s1 = 4 + 2 * class_count + 16 * len(transitions)
    s2 = 4 + 4 * state_count + 12 * len(empty_list)
    binary += struct.pack(">HHIII", INITIAL, FINAL, state_count, s1, s2)
    binary += struct.pack(">IHH", MAX_CHARS, class_count, 0)
    for cls in range(1, class_count + 1):
        binary += struct.pack(">H", first[cls])
    for index, (cls, frm, to, output, cost) in enumerate(transitions):
        binary += struct.pack(">HHIIHH", frm, to, output, cost, nxt[index], 0)
    binary += struct.pack(">I", 0)
    for s in range(1, state_count + 1):
        binary += struct.pack(">HH", *state_empty.get(s, (0, 0)))
    empty_bytes = bytearray(12 * len(empty_list))
    for i, (to, output, cost) in enumerate(empty_list):
        struct.pack_into(">HHII", empty_bytes, 12 * i, to, 0, output, cost)
    binary += empty_bytes
    trie_bytes, node_count, arc_count = trie.write()
    binary += struct.pack(">I", len(trie_bytes)) + trie_bytes
    finals = b"%d FINAL\n" % FINAL
    names = b"".join(b"%d %s %d .\n" % (code, name.encode(), number)
                     for code, name, number in sorted(outputs.values()))
    section = struct.pack(">III", len(binary), len(finals), len(names)) + bytes(binary) + finals + names
    with open(args.section, "wb") as f:
        f.write(section)

    with open(args.grammar, "w", encoding="ascii") as f:
        f.write("# Written by tools/ja_from_ipadic.py from %s: the words are the engine\n"
                "# section's; a word list may not be empty.\n" % args.ipadic)
        f.write("language 30\n")
        f.write("class none %dJ 2\nparadigm pnone none -\n" % NO_CLASS_TAG)
        # A word list may not be empty: one word no text spells (the
        # unassigned code 0x85 0x40), without a class.
        f.write("word %s pnone\n" % nibble_key(bytes([0x85, 0x40])))
    print("%d words, %d context ids in %d right and %d left classes, %d unknown-word entries (%d left out), "
          "%d states, %d empty arcs, %d trie nodes with %d arcs, %d per character, section %d bytes"
          % (len(words), len(ids), rights, max(d) + 1, sum(len(x) for x in unknown.values()), pruned, state_count,
             len(empty_list), node_count, arc_count, per_char, len(section)), file=sys.stderr)


def nibble_key(sjis):
    key = [chr(ord("a") + (x >> 4)) + chr(ord("a") + (x & 15)) for x in sjis]
    key = "".join(key)
    return key[1] + key[0] + key[2:]


if __name__ == "__main__":
    main()
