#!/usr/bin/env python3
"""Writes tables/th_cluster_tables.h and .cpp: the Thai character clusters
that the Thai splitter never cuts inside (segment/th_clusters.cpp reads
them).

A Thai character cluster is the smallest stretch of Thai text that no word
boundary can fall inside: a consonant with the vowel signs, tone marks and
other marks written on it, the leading vowel written before it, the
following vowels written after it, the consonants that a vowel form takes
in (the YO YAK of SARA E ... SARA II YO YAK, the O ANG of SARA E ... SARA UEE
O ANG, the final consonant that MAI HAN-AKAT and MAITAIKHU call for), and
the consonants a THANTHAKHAT silences. The rules below are the Thai
character cluster rules of the literature (Theeramunkong et al., "Character
cluster based Thai information retrieval", 2000), written over the
characters' names; a cluster is the longest stretch one rule matches from
its start. Two rules match only where a syllable can begin after them
(before a consonant, a leading vowel or the end of the run). A character
that no rule takes is a cluster of its own, and combining marks and
following vowels that no rule took stay with the cluster before them, so
that no cluster ever begins with one.

Sources, Debian's unicode-data (/usr/share/unicode):
  - UnicodeData.txt: the characters' names, which the rules use;
  - IndicSyllabicCategory.txt: the consonants (Consonant) and tone marks
    (Tone_Mark);
  - IndicPositionalCategory.txt: the leading vowels (Visual_Order_Left) and
    the following vowels (Right); with UnicodeData's general category Mn,
    the characters that never begin a cluster (Right and Mn);
and the Thai letter codes of the internal letter code (the design of
tools/gen_codepages.py), which the table is indexed by.

The rules are compiled into one deterministic automaton over character
classes (characters that every rule treats alike share a class):

  kThClusterClassOf[256]   letter code -> class (0: no Thai character)
  kThClusterClassFlags[]   per class: 1 never begins a cluster, 2 a syllable
                           can begin at it (a consonant or a leading vowel)
  kThClusterNext[]         states x classes -> next state (0: none; 1 starts)
  kThClusterAccept[]       per state: 0 no cluster ends here, 1 a cluster
                           ends here, 2 one ends here when a syllable can
                           begin after it

The header gives the class and state counts as constants, which size the
arrays and the splitter's copy of the automaton (a state x column table of
16-bit entries, code 0 a column of its own: a row's start in 14 bits, 2 bits
for what ends there); an automaton that would not fit that copy is refused.

    python3 tools/gen_th_clusters.py --write   # rewrites the table
    python3 tools/gen_th_clusters.py --check   # fails when it differs

Standard library only.
"""
import os
import pathlib
import sys

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import command_line  # noqa: E402
from gen_codepages import SymbolDesign  # noqa: E402  (the one home of the letter codes)

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "tables" / "th_cluster_tables.cpp"
HEADER = ROOT / "tables" / "th_cluster_tables.h"
UNICODE = pathlib.Path("/usr/share/unicode")
THAI = range(0x0E01, 0x0E5C)

ACCEPT, ACCEPT_BEFORE_SYLLABLE = 1, 2
# The splitter's copy (segment/th_clusters.cpp): a class number and the end
# column (code 0) in a byte, states x (classes + 1) entries whose row starts
# fit 14 bits, what ends at a state in the other 2.
MOST_CLASSES = 254
MOST_CELLS = 1 << 14
ACCEPT_BITS = 2
FLAG_NEVER_BEGINS, FLAG_SYLLABLE_BEGINS = 1, 2


def read_property(name):
    """{code point: value} of a Unicode property file, Thai code points only."""
    values = {}
    for line in (UNICODE / name).read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        points, value = (part.strip() for part in line.split(";"))
        first, _, last = points.partition("..")
        for cp in range(int(first, 16), int(last or first, 16) + 1):
            if cp in THAI:
                values[cp] = value
    return values


class Characters:
    """The Thai characters' names and categories from unicode-data."""

    def __init__(self):
        self.name, self.category = {}, {}
        for line in (UNICODE / "UnicodeData.txt").read_text(encoding="utf-8").splitlines():
            fields = line.split(";")
            cp = int(fields[0], 16)
            if cp in THAI:
                self.name[cp] = fields[1].removeprefix("THAI CHARACTER ")
                self.category[cp] = fields[2]
        syllabic = read_property("IndicSyllabicCategory.txt")
        positional = read_property("IndicPositionalCategory.txt")
        self.consonants = frozenset(cp for cp, v in syllabic.items() if v == "Consonant")
        self.tones = frozenset(cp for cp, v in syllabic.items() if v == "Tone_Mark")
        self.leading = frozenset(cp for cp, v in positional.items() if v == "Visual_Order_Left")
        self.following = frozenset(cp for cp, v in positional.items() if v == "Right")
        self.never_begins = self.following | frozenset(cp for cp, c in self.category.items() if c == "Mn")
        self.by_name = {n: cp for cp, n in self.name.items()}
        if len(self.consonants) != 46 or len(self.tones) != 4 or len(self.leading) != 5:
            raise SystemExit("unicode-data: unexpected Thai categories")

    def named(self, *names):
        return frozenset(self.by_name[n] for n in names)


# ---- Patterns: a small regular language over sets of characters ----------

class Nfa:
    def __init__(self):
        self.edges = []     # per state: [(set of characters or None for epsilon, target)]
        self.accept = {}    # state -> accept kind

    def state(self):
        self.edges.append([])
        return len(self.edges) - 1


def one(chars):
    def build(nfa, start):
        end = nfa.state()
        nfa.edges[start].append((chars, end))
        return end
    return build


def seq(*parts):
    def build(nfa, start):
        at = start
        for part in parts:
            at = part(nfa, at)
        return at
    return build


def opt(part):
    def build(nfa, start):
        end = part(nfa, start)
        nfa.edges[start].append((None, end))
        return end
    return build


def the_rules(ch):
    c = one(ch.consonants)
    t = opt(one(ch.tones))

    def n(*names):
        return one(ch.named(*names))

    # A tail of consonants silenced by THANTHAKHAT (with SARA U, SARA UU or
    # SARA I written on the last), taken into the cluster before it.
    k = opt(seq(c, opt(c), opt(n("SARA U", "SARA UU", "SARA I")), n("THANTHAKHAT")))
    e, ae, o = n("SARA E"), n("SARA AE"), n("SARA O")
    lead = one(ch.leading)
    short = n("MAITAIKHU")
    plain = [
        seq(e, c, short, c, k),
        seq(e, c, c, t, n("SARA AA"), n("SARA A"), k),
        seq(e, c, c, n("SARA II"), t, n("YO YAK"), n("SARA A"), k),
        seq(e, c, c, short, c, k),
        seq(e, c, n("SARA I"), c, n("THANTHAKHAT"), c, k),
        seq(e, c, n("SARA I"), t, c, k),
        seq(e, c, n("SARA II"), t, n("YO YAK"), opt(n("SARA A")), k),
        seq(e, c, n("SARA UEE"), t, n("O ANG"), opt(n("SARA A")), k),
        seq(e, c, t, opt(n("SARA AA")), opt(n("SARA A")), k),
        seq(c, n("MAI HAN-AKAT"), t, n("WO WAEN"), n("SARA A"), k),
        seq(c, n("MAI HAN-AKAT", "SARA UEE"), t, c, opt(n("SARA U", "SARA I", "SARA A")), k),
        seq(c, n("SARA I", "SARA U", "SARA UU"), n("THANTHAKHAT")),
        seq(c, n("SARA A", "MAI HAN-AKAT", "SARA AA", "SARA AM", "SARA I", "SARA II", "SARA UE", "SARA UEE",
                 "SARA U", "SARA UU"), t, k),
        seq(c, n("RO RUA"), n("RO RUA"), c, n("THANTHAKHAT")),
        seq(c, short),
        seq(c, t, opt(n("SARA A", "SARA AA", "SARA AM")), k),
        seq(c, k),
        seq(ae, c, short, c),
        seq(ae, c, c, n("THANTHAKHAT")),
        seq(ae, c, t, n("SARA A")),
        seq(ae, c, c, short, c),
        seq(ae, c, c, c, n("THANTHAKHAT")),
        seq(o, c, t, n("SARA A")),
        seq(lead, c, t),
    ]
    # SARA E ... YO YAK without SARA A: only where a syllable can begin next
    # (a silenced tail, which begins with a consonant, may still follow).
    before_syllable = [
        seq(e, c, c, n("SARA II"), t, n("YO YAK")),
        seq(e, c, n("SARA I", "SARA II", "SARA U", "SARA UU"), t, n("YO YAK")),
    ]
    silenced = seq(c, opt(c), opt(n("SARA U", "SARA UU", "SARA I")), n("THANTHAKHAT"))
    plain += [seq(rule, silenced) for rule in before_syllable]
    return plain, before_syllable


def compile_rules(ch):
    nfa = Nfa()
    start = nfa.state()
    plain, before = the_rules(ch)
    for rules, kind in ((plain, ACCEPT), (before, ACCEPT_BEFORE_SYLLABLE)):
        for rule in rules:
            branch = nfa.state()
            nfa.edges[start].append((None, branch))
            end = rule(nfa, branch)
            nfa.accept[end] = min(nfa.accept.get(end, kind), kind)
    return nfa, start


def closure(nfa, states):
    todo, seen = list(states), set(states)
    while todo:
        s = todo.pop()
        for chars, target in nfa.edges[s]:
            if chars is None and target not in seen:
                seen.add(target)
                todo.append(target)
    return frozenset(seen)


def character_classes(nfa, ch):
    """Characters that every edge and flag treats alike share a class; class
    0 is every letter code that is no Thai character."""
    sets = {chars for edges in nfa.edges for chars, _ in edges if chars is not None}
    sets |= {ch.never_begins, ch.consonants | ch.leading}
    signature = {}
    for cp in THAI:
        if cp in ch.name:
            key = tuple(sorted(id(s) for s in sets if cp in s))
            signature.setdefault(key, []).append(cp)
    classes = {}
    for number, (_, cps) in enumerate(sorted(signature.items(), key=lambda kv: kv[1][0]), start=1):
        for cp in cps:
            classes[cp] = number
    return classes, 1 + len(signature)


def determinise(nfa, start, classes, count):
    representative = {}
    for cp, k in classes.items():
        representative.setdefault(k, cp)
    dstates = {closure(nfa, [start]): 1}
    order = [closure(nfa, [start])]
    table = [[0] * count, [0] * count]
    accept = [0, 0]
    i = 0
    while i < len(order):
        current = order[i]
        number = dstates[current]
        kinds = [nfa.accept[s] for s in current if s in nfa.accept]
        accept[number] = min(kinds) if kinds else 0
        for k in range(1, count):
            cp = representative[k]
            targets = [t for s in current for chars, t in nfa.edges[s] if chars is not None and cp in chars]
            if not targets:
                continue
            nxt = closure(nfa, targets)
            if nxt not in dstates:
                dstates[nxt] = len(order) + 1
                order.append(nxt)
                table.append([0] * count)
                accept.append(0)
            table[number][k] = dstates[nxt]
        i += 1
    if len(table) > 256:
        raise SystemExit("%d states: more than a byte numbers" % len(table))
    return table, accept


def letter_codes():
    """Thai code point -> internal letter code."""
    design = SymbolDesign()
    codes = {}
    for cp in THAI:
        code = design.symbol.get(cp, 256)
        if code < 256:
            codes[cp] = code
    return codes


GENERATED = ["// generated by tools/gen_th_clusters.py from unicode-data's UnicodeData.txt,",
             "// IndicSyllabicCategory.txt and IndicPositionalCategory.txt; do not edit"]


def check_limits(classes, states, accept):
    """Refuses an automaton that the splitter's copy cannot hold."""
    if classes > MOST_CLASSES:
        raise SystemExit("%d classes: more than the splitter's copy numbers (%d)" % (classes, MOST_CLASSES))
    if states * (classes + 1) > MOST_CELLS:
        raise SystemExit("%d states x %d columns: more than the splitter's copy holds (%d)"
                         % (states, classes + 1, MOST_CELLS))
    if max(accept) >= 1 << ACCEPT_BITS:
        raise SystemExit("what ends at a state needs more than %d bits" % ACCEPT_BITS)


def header(classes, states):
    """The text of tables/th_cluster_tables.h."""
    return "\n".join(GENERATED + [
        "//",
        "// The Thai character clusters (the generator's header gives the rules and",
        "// the sources): a deterministic automaton over character classes whose",
        "// longest match from a cluster's start ends the cluster.",
        "// segment/th_clusters.cpp reads it.",
        "#ifndef NLP_TABLES_TH_CLUSTER_TABLES_H",
        "#define NLP_TABLES_TH_CLUSTER_TABLES_H",
        "",
        "#include <cstdint>",
        "",
        "namespace nlp {",
        "",
        "// Class flags.",
        "constexpr uint8_t kThClusterNeverBegins = 1;     // a combining mark or a following vowel",
        "constexpr uint8_t kThClusterSyllableBegins = 2;  // a consonant or a leading vowel",
        "// What ends at a state.",
        "constexpr uint8_t kThClusterEnds = 1;",
        "constexpr uint8_t kThClusterEndsBeforeSyllable = 2;  // only where a syllable can begin next",
        "// The automaton's states: 0 is none, 1 the start.",
        "constexpr uint8_t kThClusterNoState = 0;",
        "constexpr uint8_t kThClusterStart = 1;",
        "",
        "// The counts, 0 among them: class 0 is no Thai character, state 0 none.",
        f"constexpr uint32_t kThClusterClassCount = {classes};",
        f"constexpr uint32_t kThClusterStateCount = {states};",
        "",
        "extern const uint8_t kThClusterClassOf[256];  // letter code -> class (0: no Thai character)",
        "extern const uint8_t kThClusterClassFlags[kThClusterClassCount];  // class -> flags",
        "extern const uint8_t kThClusterNext[kThClusterStateCount * kThClusterClassCount];  // state x class -> state",
        "extern const uint8_t kThClusterAccept[kThClusterStateCount];  // state -> what ends there",
        "",
        "}  // namespace nlp",
        "",
        "#endif  // NLP_TABLES_TH_CLUSTER_TABLES_H",
    ]) + "\n"


def c_array(kind, name, values, comment=None):
    lines = [] if comment is None else ["// " + comment]
    lines.append(f"extern const {kind} {name}[] = {{")
    for i in range(0, len(values), 16):
        lines.append("    " + ", ".join(str(v) for v in values[i:i + 16]) + ",")
    lines.append("};")
    return lines


def generate():
    ch = Characters()
    nfa, start = compile_rules(ch)
    classes, count = character_classes(nfa, ch)
    table, accept = determinise(nfa, start, classes, count)
    class_of = [0] * 256
    names = [[] for _ in range(count)]
    for cp, code in letter_codes().items():
        if cp in classes:
            class_of[code] = classes[cp]
    for cp, k in classes.items():
        names[k].append(ch.name[cp])
    flags = [0] * count
    for cp, k in classes.items():
        flags[k] = (FLAG_NEVER_BEGINS if cp in ch.never_begins else 0) | \
            (FLAG_SYLLABLE_BEGINS if cp in ch.consonants | ch.leading else 0)
    check_limits(count, len(table), accept)
    lines = GENERATED + ["//", "// The Thai character clusters (tables/th_cluster_tables.h).",
                         '#include "tables/th_cluster_tables.h"', "", "namespace nlp {", "",
                         "// The classes:"]
    for k in range(1, count):
        lines.append(f"//   {k:2}: " + ", ".join(names[k]))
    lines.append("")
    lines += c_array("uint8_t", "kThClusterClassOf", class_of, "letter code -> class")
    lines.append("")
    lines += c_array("uint8_t", "kThClusterClassFlags", flags, "class -> flags")
    lines.append("")
    lines += c_array("uint8_t", "kThClusterNext", [v for row in table for v in row],
                     "state x class -> next state")
    lines.append("")
    lines += c_array("uint8_t", "kThClusterAccept", accept, "state -> what ends there")
    lines += ["", "}  // namespace nlp"]
    return header(count, len(table)), "\n".join(lines) + "\n"


def main():
    args = command_line.generator(__doc__).parse_args()
    header_text, table_text = generate()
    command_line.write_or_check(args, {HEADER: header_text, OUT: table_text})


if __name__ == "__main__":
    main()
