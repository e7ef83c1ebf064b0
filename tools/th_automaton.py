#!/usr/bin/env python3
"""Builds the engine section of a dictionary automaton from a word list.

    python3 tools/th_automaton.py --trie /usr/share/libthai/thbrk OUT   # libthai-data's Thai words
    python3 tools/th_automaton.py --words /usr/share/dict/american-english OUT

The words (UTF-8, one per line; with --trie, the keys that libdatrie1-bin's
`trietool TRIE list` prints) become a minimal automaton in the layout that
segment/automaton.h describes, written to OUT for

    make_dictionary WORDS OUT.dic --language-index 34 --engine-section OUT

(34 Thai; 1 US English). Every character is given its internal letter code
by the letter-code design of tools/gen_codepages.py; a word with a character
that has none is left out (and counted). The automaton:

  - symbols: 0 the end of the input, 2 the end of a word, 4 a word boundary,
    and one symbol per character of the words from 6 up, in character
    order; a letter symbol matches a literal input symbol and emits its
    character (classes 0x0F), symbol 2 requires the end of the input
    (class 0x01), symbol 4 only marks the boundary (class 0);
  - characters are bytes: Latin-1 for code points below 256, the TIS-620
    byte (code point - 0x0E00 + 0xA0) for Thai. The first-stage input map
    turns a letter code into its character, the second-stage maps turn a
    character into its symbol, and the output map turns a character back
    into its letter code, with the blank 32 -> 191 and the carriage return
    13 -> 255 (the separators of the Thai splitter's output);
  - the minimal automaton of the words, with every chain of states that have
    one way on and end no word folded into one arc whose label is the
    chain's letters; labels hold no input part of their own (flag 4) and
    share their tails in the label pool;
  - a word end has an arc labelled 2 to END and, with --split (the default
    for Thai words), before it an arc labelled 4 back to START, so that a
    text is walked as a sequence of words;
  - a state with at least WIDE letter arcs starts with a dispatch arc whose
    row sends each input symbol straight to its letter arc, which is laid
    out in front of its own copy of the state's boundary arc (a letter that
    does not go on tries the word boundary next: not the other letters, and
    not the word end, which a letter cannot match); at a word end the end
    of the input goes to the end arc (then the boundary arc) and the other
    symbols without a letter arc to the boundary arc; at other states they
    go nowhere.

Standard library only.
"""

import collections
import os
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import command_line  # noqa: E402
from gen_codepages import SymbolDesign  # noqa: E402  (the one home of the letter codes)

SYM_END_OF_INPUT = 0
SYM_WORD_END = 2
SYM_BOUNDARY = 4
FIRST_LETTER_SYMBOL = 6
CLASS_LETTER = 0x0F     # matched, emits (split and analysis), literal
CLASS_WORD_END = 0x01   # matched: requires the end of the input
FLAG_LAST = 0x01
FLAG_DISPATCH = 0x02
FLAG_NO_INPUT_PART = 0x04
FLAG_HIGH_POOL = 0x08
BLANK, CARRIAGE_RETURN = 32, 13
LETTER_BLANK, LETTER_ALTERNATIVE_END = 191, 255
WIDE = 6                # letter arcs from which a state dispatches
MAX_DISTANCE = 255
MAX_ARCS = 65535        # arc targets are u16, and END is one past the last arc
MAX_POOL = 131072       # u16 offsets and the high-half flag
TRAILER = b"0123456789\0"


def character_byte(cp):
    """The byte that stands for a character in the maps and output strings."""
    if cp < 256:
        return cp
    if 0x0E01 <= cp <= 0x0E5B:
        return cp - 0x0E00 + 0xA0
    return None


def read_words(args):
    if args.trie:
        directory, name = os.path.split(os.path.abspath(args.trie))
        listing = subprocess.run(["trietool", "-p", directory, name, "list"], check=True,
                                 capture_output=True).stdout
        lines = listing.decode("utf-8").splitlines()
        return [line.split("\t")[0] for line in lines]
    with open(args.words, encoding="utf-8") as f:
        return [line.rstrip("\r\n") for line in f]


class Alphabet:
    """Characters of the words: their letter codes, bytes and symbols."""

    def __init__(self, words, log):
        design = SymbolDesign()
        self.code_of_byte = {}
        self.thai = False
        kept, dropped = [], 0
        for word in words:
            if not word:
                continue
            pairs = []
            for ch in word:
                b = character_byte(ord(ch))
                code = design.symbol.get(ord(ch), 256)
                if b is None or code >= 256 or b in (BLANK, CARRIAGE_RETURN) or code in (0, LETTER_BLANK):
                    pairs = None
                    break
                if self.code_of_byte.get(b, code) != code:
                    raise SystemExit("character byte %d stands for two letter codes" % b)
                pairs.append((b, code))
            if pairs is None:
                dropped += 1
                continue
            for b, code in pairs:
                self.code_of_byte[b] = code
            self.thai = self.thai or any(0x0E01 <= ord(ch) <= 0x0E5B for ch in word)
            kept.append(bytes(b for b, _ in pairs))
        bytes_in_order = sorted(self.code_of_byte)
        if FIRST_LETTER_SYMBOL + len(bytes_in_order) > 256:
            raise SystemExit("%d characters: more than 250 letter symbols" % len(bytes_in_order))
        self.symbol_of_byte = {b: FIRST_LETTER_SYMBOL + i for i, b in enumerate(bytes_in_order)}
        self.byte_of_symbol = {s: b for b, s in self.symbol_of_byte.items()}
        self.words = sorted(set(tuple(self.symbol_of_byte[b] for b in w) for w in kept))
        log("%d words kept, %d left out (characters without a letter code), %d letter symbols"
            % (len(self.words), dropped, len(bytes_in_order)))

    @property
    def symbols(self):
        return FIRST_LETTER_SYMBOL + len(self.symbol_of_byte)


class State:
    __slots__ = ("final", "edges", "number")

    def __init__(self):
        self.final = False
        self.edges = {}
        self.number = -1

    def key(self):
        return (self.final, tuple(sorted((s, id(c)) for s, c in self.edges.items())))


def minimal_automaton(words):
    """The minimal acyclic automaton of the sorted symbol strings."""
    root = State()
    register = {}
    unchecked = []  # (parent, symbol, child) along the last word

    def minimise(down_to):
        while len(unchecked) > down_to:
            parent, symbol, child = unchecked.pop()
            key = child.key()
            if key in register:
                parent.edges[symbol] = register[key]
            else:
                register[key] = child

    previous = ()
    for word in words:
        common = 0
        while common < min(len(word), len(previous)) and word[common] == previous[common]:
            common += 1
        minimise(common)
        node = unchecked[-1][2] if unchecked else root
        for symbol in word[common:]:
            child = State()
            node.edges[symbol] = child
            unchecked.append((node, symbol, child))
            node = child
        node.final = True
        previous = word
    minimise(0)
    return root


def folded_arcs(state):
    """The letter arcs of a state as (label, target), chains folded."""
    arcs = []
    for symbol in sorted(state.edges):
        label = [symbol]
        target = state.edges[symbol]
        while not target.final and len(target.edges) == 1:
            (s, nxt), = target.edges.items()
            label.append(s)
            target = nxt
        arcs.append((tuple(label), target))
    return arcs


class Layout:
    def __init__(self, root, split):
        self.split = split
        self.arcs = []      # [label, target state or "END"/"START", flags]
        self.rows = []      # 256-byte dispatch rows
        self.first_arc = {}
        order, seen, queue = [], {id(root)}, collections.deque([root])
        while queue:        # every state that an arc reaches, the root first
            state = queue.popleft()
            order.append(state)
            for _, target in folded_arcs(state):
                if id(target) not in seen:
                    seen.add(id(target))
                    queue.append(target)
        for state in order:
            self.lay_out(state)
        if len(self.arcs) > MAX_ARCS:
            raise SystemExit("%d arcs: more than the %d that u16 targets reach" % (len(self.arcs), MAX_ARCS))

    def ends(self, state):
        """The end arcs of a state: (splitting) back to START, then to END.

        The boundary comes first: a word end passed inside the text tries
        only it, and the end of the text reaches END after one failed step
        at START."""
        if not state.final:
            return []
        arcs = [((SYM_WORD_END,), "END")]
        if self.split:
            arcs.insert(0, ((SYM_BOUNDARY,), "START"))
        return arcs

    def group(self, arcs):
        for i, (label, target) in enumerate(arcs):
            self.arcs.append([label, target, FLAG_LAST if i == len(arcs) - 1 else 0])

    def lay_out(self, state):
        self.first_arc[id(state)] = len(self.arcs)
        letters = folded_arcs(state)
        ends = self.ends(state)
        if len(letters) < WIDE:
            self.group(letters + ends)
            return
        dispatch = len(self.arcs)
        row = bytearray(256)
        self.arcs.append([(), len(self.rows), FLAG_DISPATCH])
        self.rows.append(row)
        # After its letter arc fails the input still holds that letter, so
        # the end arc cannot match: only the boundary arc is copied.
        boundary = [a for a in ends if a[0] == (SYM_BOUNDARY,)]
        for label, target in letters:
            row[label[0]] = len(self.arcs) - dispatch
            self.group([(label, target)] + boundary)
        if ends:
            # The end of the input goes to the end arc, the other symbols
            # without a letter arc to the boundary arc (none without one).
            end_arcs = [a for a in ends if a[0] == (SYM_WORD_END,)]
            row[SYM_END_OF_INPUT] = len(self.arcs) - dispatch
            self.group(end_arcs + boundary)
            if boundary:
                for c in range(1, 256):
                    if row[c] == 0:
                        row[c] = len(self.arcs) - 1 - dispatch
        if len(self.arcs) - dispatch > MAX_DISTANCE:
            raise SystemExit("a state of %d letters is too wide for one dispatch row" % len(letters))


def build_pool(labels):
    """Label pool with shared tails: {label: offset}, pool bytes."""
    pool = bytearray()
    offsets, tails = {}, {}
    for label in sorted(set(labels), key=len, reverse=True):
        if label in tails:
            offsets[label] = tails[label]
            continue
        start = len(pool)
        pool += bytes(label) + b"\0"
        for i in range(len(label) + 1):
            tails.setdefault(label[i:], start + i)
        offsets[label] = start
    if len(pool) > MAX_POOL:
        raise SystemExit("label pool of %d bytes: more than %d" % (len(pool), MAX_POOL))
    return offsets, bytes(pool)


def section(alphabet, layout):
    s = alphabet.symbols
    n = len(layout.arcs)
    end = n
    start = 0
    offsets, pool = build_pool([a[0] for a in layout.arcs])
    labels, targets, flags = [], [], []
    for label, target, flag in layout.arcs:
        offset = offsets[label]
        flag |= FLAG_NO_INPUT_PART
        if offset >= 65536:
            flag |= FLAG_HIGH_POOL
        labels.append(offset & 0xFFFF)
        if flag & FLAG_DISPATCH:
            targets.append(target)
        elif target == "END":
            targets.append(end)
        elif target == "START":
            targets.append(start)
        else:
            targets.append(layout.first_arc[id(target)])
        flags.append(flag)
    header = [s, n, len(pool), 0, start, end, len(layout.rows), 0, 0, 1, 0, 0, 0, 0, 0, 0, 0]
    out = bytearray(struct.pack(">17I", *header))
    out += struct.pack(">%dH" % n, *labels)
    out += struct.pack(">%dH" % n, *targets)
    out += bytes(flags)
    out += pool
    outputs = bytearray(s)
    for symbol, b in alphabet.byte_of_symbol.items():
        outputs[symbol] = b
    out += outputs
    for row in layout.rows:
        out += row
    classes = bytearray(s)
    classes[SYM_WORD_END] = CLASS_WORD_END
    for symbol in alphabet.byte_of_symbol:
        classes[symbol] = CLASS_LETTER
    out += classes
    second_stage = bytearray(256)
    first_stage = bytearray(256)
    output_map = bytearray(256)
    for b, symbol in alphabet.symbol_of_byte.items():
        second_stage[b] = symbol
        first_stage[alphabet.code_of_byte[b]] = b
        output_map[b] = alphabet.code_of_byte[b]
    output_map[BLANK] = LETTER_BLANK
    output_map[CARRIAGE_RETURN] = LETTER_ALTERNATIVE_END
    out += second_stage + second_stage + bytearray(256) + first_stage + output_map
    out += struct.pack(">%dI" % (2 * s), *([0] * (2 * s)))  # feature and tag values
    out += TRAILER
    return bytes(out)


def main():
    parser = command_line.Parser(__doc__)
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--words", help="a word list, one UTF-8 word per line")
    source.add_argument("--trie", help="a libdatrie trie (its path without .tri), listed with trietool")
    parser.add_argument("out", help="the engine section to write")
    parser.add_argument("--split", dest="split", action="store_true", default=None,
                        help="word ends arc back to START (the default for Thai words)")
    parser.add_argument("--no-split", dest="split", action="store_false")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    log = (lambda *a: None) if args.quiet else (lambda *a: print(*a, file=sys.stderr))
    alphabet = Alphabet(read_words(args), log)
    split = alphabet.thai if args.split is None else args.split
    root = minimal_automaton(alphabet.words)
    layout = Layout(root, split)
    data = section(alphabet, layout)
    with open(args.out, "wb") as f:
        f.write(data)
    log("%d arcs, %d dispatch rows, %d bytes%s" % (len(layout.arcs), len(layout.rows), len(data),
                                                    ", word ends arc back to START" if split else ""))


if __name__ == "__main__":
    main()
