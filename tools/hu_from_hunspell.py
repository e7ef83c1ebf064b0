#!/usr/bin/env python3
"""Writes the stems of a Hungarian engine lexicon from hunspell-hu's
hu_HU.dic and hu_HU.aff, as morphology statements for tools/make_hu_lexicon
(tools/hu_morphology.h), to be compiled together with tools/hu-morphology.txt.

Each base form of the .dic file becomes a stem:
- part of speech from its morphological alias (AM): noun, adjective, verb,
  adj_num (numeral), noun_prs (proper name), prv (verbal prefix); every
  other part of speech is a whole word that takes no suffix;
- flags from its flag alias (AF): a base form without flags is a whole
  word (verbal prefixes excepted), forbidden words (w) are dropped, words
  only inside compounds (|) become bound stems, words that need an affix
  (u) may not end a word, and only words with a compound flag (Y, v, x)
  compound;
- vowel harmony and the final sound by rule (feature bits 0x20, 0x40,
  0x100), and a stem-final short a or e gets its lengthened form (alma,
  almá) with bit 0x80 on the short one;
- what the word's suffix flags make of it decides the rest: the forms its
  SFX rules write (one level) that end in a probe ending give the stem its
  linking vowel, its accusative and its possessive (bits 0x200, 0x400,
  0x800, 0x1000, 0x2000 for nominals; for verbs the way a j of an ending
  joins them, see tools/hu-morphology.txt) and, where both kinds are
  present, its harmony; flags that write none of them leave the grammar's
  defaults;
- a plural entry (ts:PLUR, vizek, kezek, szótárak: hunspell-hu writes the
  stems that change as their plurals) gives its stem with the linking vowel
  (vize, keze, szótára) as a stem of category K, which takes the endings
  after a linking vowel (vizet, kezem, szótárai), and that stem with its
  a/e lengthened (vizé, szótárá) as the possessive's;
- a verb in -ik (esik, rendelkezik) also gives its stem without it, and a
  comparative (kisebb) its stem of category Q, which takes the comparative
  only (legkisebb).
Words with spaces or characters outside the engine's letters are left out.

    python3 tools/hu_from_hunspell.py OUT.txt [--dic hu_HU.dic] [--aff hu_HU.aff]
"""
import re
import sys

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

BACK, FRONT, ROUNDED = "aáoóuú", "eéií", "öőüű"
LETTERS = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
              "áéíóöőúüűÁÉÍÓÖŐÚÜŰäÄ.-'")
VOWELS = set(BACK + FRONT + ROUNDED + "AÁEÉIÍOÓÖŐUÚÜŰ")

# Part of speech -> (category, feature word).
PARTS = {
    "noun": ("N", 0x8002),
    "adj": ("A", 0x8003),
    "adj_num": ("M", 0x8006),
    "noun_prs": ("R", 0x800A),
    "noun_pron": ("N", 0x8002),
    "adj_wh": ("A", 0x8003),
    "adj_num_wh": ("A", 0x8003),
    "adj_uni": ("A", 0x8003),
    "adv_pron": ("A", 0x8003),
    "prv": ("P", 0x8001),
    "vrb": ("V", 0x0000),
    "verb": ("V", 0x0000),
}
WORD = ("W", 0x8012)


def harmony(word):
    """Feature bits of vowel harmony: 0 back, 0x20 front, 0x60 rounded front."""
    w = word.lower()
    vowels = [c for c in w if c in BACK + FRONT + ROUNDED]
    if not vowels:
        return 0x20
    last = vowels[-1]
    if last in ROUNDED:
        return 0x60
    if last in BACK:
        return 0
    # e é i í after back vowels keep the word back (papír, kávé)
    return 0 if any(v in BACK for v in vowels) and last in "éií" else 0x20


# Endings whose presence among a stem's forms tells its class.
PROBES = ("t", "at", "et", "ot", "öt", "ak", "ek", "ok", "ök", "ja", "je", "a", "e", "nak", "nek", "höz", "hez",
          "unk", "ünk", "sa", "se", "za", "ze", "sza", "sze", "i", "ás", "és")


def condition(text):
    """A Hunspell affix condition as a regular expression."""
    out, i = "", 0
    while i < len(text):
        c = text[i]
        if c == "[" and "]" in text[i:]:
            j = text.index("]", i)
            body = text[i + 1:j]
            negate = body.startswith("^")
            out += "[" + ("^" if negate else "") + "".join(re.escape(x) for x in body[negate:]) + "]"
            i = j + 1
            continue
        out += "." if c == "." else re.escape(c)
        i += 1
    return re.compile("(?:" + out + ")$")


def read_affixes(aff):
    """The flag aliases (AF), morphological aliases (AM) and, by flag, the
    suffix rules {strip, add, condition} whose addition ends in a probe.
    Flags are single bytes; the rules' texts are UTF-8."""
    flags, morphs, suffixes = [], [], {}
    seen = set()
    with open(aff, "rb") as f:
        for raw in f:
            parts = raw.split()
            if not parts:
                continue
            kind = parts[0].decode("latin-1")
            if kind in ("AF", "AM"):
                if kind not in seen:
                    seen.add(kind)
                    continue
                text = parts[1].decode("latin-1") if len(parts) > 1 else ""
                if kind == "AF":
                    flags.append(text)
                else:
                    morphs.append(" ".join(p.decode("utf-8", "replace") for p in parts[1:]))
            elif kind == "SFX" and len(parts) >= 5:
                strip = parts[2].decode("utf-8", "replace")
                add = parts[3].split(b"/")[0].decode("utf-8", "replace")
                strip = "" if strip == "0" else strip
                add = "" if add == "0" else add
                if any(add.endswith(p) for p in PROBES):
                    suffixes.setdefault(parts[1].decode("latin-1"), []).append(
                        (strip, add, condition(parts[4].decode("utf-8", "replace"))))
    return flags, morphs, suffixes


def probe_forms(word, flag, suffixes):
    """The one-level forms of `word` that end in a probe ending."""
    forms = set()
    for f in flag:
        for strip, add, cond in suffixes.get(f, ()):
            if word.endswith(strip) and cond.search(word):
                forms.add(word[:len(word) - len(strip)] + add)
    return forms


def nominal_bits(variant, forms, features):
    """Feature bits of a nominal stem form from the forms of its entry:
    0x200 accusative -t straight after it, 0x400 linking vowel a/e, 0x800
    linking vowel o/ö, 0x1000 possessive -ja/-je, 0x2000 possessive -a/-e;
    harmony where the forms tell it."""
    if not forms:
        # Flags that write none of the probe endings: what the grammar
        # gives by default, both linking vowels allowed; the accusative -t
        # straight after l, r, n, j, s, z of a word of several syllables
        # (asztalt, but házat).
        if variant[-1] in VOWELS:
            return features | 0x200 | 0x1000
        straight = variant.endswith(("l", "r", "n", "j", "s", "z")) and sum(c in VOWELS for c in variant) > 1
        return features | 0x400 | 0x800 | 0x2000 | (0x200 if straight else 0)
    has = lambda *endings: any(variant + e in forms for e in endings)  # noqa: E731
    if has("nak") and not has("nek"):
        features &= ~0x60
    elif has("nek") and not has("nak"):
        features = (features & ~0x60) | (0x60 if has("höz") else 0x20)
    if has("t"):
        features |= 0x200
    if has("at", "ak", "et", "ek"):
        features |= 0x400
    if has("ot", "ok", "öt", "ök"):
        features |= 0x800
    if has("ja", "je"):
        features |= 0x1000
    if has("a", "e"):
        features |= 0x2000
    return features


def verb_bits(word, forms, features):
    """Feature bits of a verb: harmony where its forms tell it; 0x200 a j
    of an ending becomes s (olvassa), 0x2000 it becomes s in the imperative
    (fordítsa, fordítja), 0x800 it becomes z (tartalmazza), 0x400 the
    definite forms take -ja (írja)."""
    has = lambda *endings: any(word + e in forms for e in endings)  # noqa: E731
    if has("unk", "ja") and not has("ünk"):
        features &= ~0x60
    elif has("ünk") and not has("unk"):
        features = (features & ~0x60) | (0x20 if features & 0x60 == 0 else features & 0x60)
    if word.endswith("s") and not word.endswith(("sz", "zs")):
        features |= 0x200
    elif word.endswith("t") and not word.endswith(("st", "szt")):
        features |= 0x2000
    elif word.endswith("z") and not word.endswith(("sz", "dz")):
        features |= 0x800
    if has("ja"):
        features |= 0x400
    return features


def main():
    parser = command_line.Parser(__doc__)
    parser.add_argument("out", help="the morphology statements to write")
    parser.add_argument("--dic", default="/usr/share/hunspell/hu_HU.dic")
    parser.add_argument("--aff", default="/usr/share/hunspell/hu_HU.aff")
    args = parser.parse_args()
    out, dic, aff = args.out, args.dic, args.aff
    flags, morphs, suffixes = read_affixes(aff)
    lines = []
    counts = {"kept": 0, "forbidden": 0, "skipped": 0, "plural stems": 0}
    with open(dic, encoding="utf-8", errors="replace") as f:
        next(f)
        for raw in f:
            fields = raw.rstrip("\n").split("\t")
            head = fields[0]
            word, _, alias = head.partition("/")
            if not word or " " in word or not set(word) <= LETTERS or word.endswith("-") or len(word) > 60:
                counts["skipped"] += 1
                continue
            flag = flags[int(alias) - 1] if alias.isdigit() and 0 < int(alias) <= len(flags) else alias
            if "w" in flag:
                counts["forbidden"] += 1
                continue
            morph = ""
            if len(fields) > 1 and fields[1].strip().isdigit() and 0 < int(fields[1]) <= len(morphs):
                morph = morphs[int(fields[1]) - 1]
            part = "noun"
            for item in morph.split():
                if item.startswith("po:"):
                    part = item[3:]
            category, features = PARTS.get(part, WORD)
            if not flag and category != "P":
                # No affix flag: Hunspell takes the word as it stands, with
                # no suffix and in no compound (the letter names b, o and n
                # are no stems of ben, ot and nek). Verbal prefixes join by
                # the prefix rule, which needs no flag.
                category, features = WORD
            forms = probe_forms(word, flag, suffixes) if category not in "PW" else set()
            if "|" in flag:
                category, features = "B", 0x800E
            elif features & 0x8000 and category not in "PW":
                if category == "N" and "u" in flag:
                    category = "U"
                if not any(c in flag for c in "Yvx") and category != "M":
                    features |= 0x10
                features |= harmony(word)
                if word[-1] in VOWELS:
                    features |= 0x100
            elif category == "V":
                features |= harmony(word)
                if "u" in flag:
                    features |= 0x1000
                features = verb_bits(word, forms, features)
            variants = [(word, features)]
            if category in "NAMRU" and word[-1] in "ae":
                variants = [(word, features | 0x80), (word[:-1] + ("á" if word[-1] == "a" else "é"), features)]
            if category in "NAMRU" and "ts:PLUR" in morph and word.endswith("k") and len(word) > 3:
                # vizek -> vize, szótárak -> szótára: the stem with its
                # linking vowel, category K (the endings after a linking
                # vowel: vizet, szótárat, kezem, szótárai); its a/e
                # lengthened is the possessive (vizében, szótárában).
                stem = word[:-1]
                if stem[-1] in VOWELS:
                    base = (features & 0x8060) | 0x8012 | 0x100
                    lines.append("stem %s K %X" % (stem, base))
                    if stem[-1] in "ae":
                        variants.append((stem[:-1] + ("á" if stem[-1] == "a" else "é"), base))
                    counts["plural stems"] += 1
            if category in "AM" and word.endswith(("abb", "ebb", "obb")) and len(word) > 4 and \
                    features & 0x8000:
                # kisebb: kis (which hunspell-hu takes as it stands) is the
                # stem of its comparative only, so that legkisebb is leg +
                # kis + ebb; category Q takes nothing else.
                lines.append("stem %s Q %X" % (word[:-3], (features & 0x8060) | 0x8013))
            if category == "V" and word.endswith("ik") and len(word) > 3:
                # esik, rendelkezik: the other forms build on es-, rendelkez-.
                variants.append((word[:-2], verb_bits(word[:-2], forms, features & ~0x2A00)))
            for text, bits in variants:
                if bits & 0x8000 and category in "NAMRU":
                    bits = nominal_bits(text, forms, bits)
                lines.append("stem %s %s %X" % (text, category, bits))
            counts["kept"] += 1
    with open(out, "w", encoding="utf-8") as f:
        f.write("# generated by tools/hu_from_hunspell.py from %s and %s\n" % (dic, aff))
        f.write("\n".join(lines) + "\n")
    print("%s: %d stems from %d base forms (%d forbidden, %d left out, %d stems of plurals)" %
          (out, len(lines), counts["kept"], counts["forbidden"], counts["skipped"], counts["plural stems"]),
          file=sys.stderr)


if __name__ == "__main__":
    main()
