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
  almá) with bit 0x80 on the short one.
Words with spaces or characters outside the engine's letters are left out.

    python3 tools/hu_from_hunspell.py OUT.txt [--dic hu_HU.dic] [--aff hu_HU.aff]
"""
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


def read_aliases(aff):
    """The flag aliases (AF) and morphological aliases (AM), in order; the
    first line of each is its count."""
    flags, morphs = [], []
    seen = set()
    with open(aff, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split()
            if not parts or parts[0] not in ("AF", "AM"):
                continue
            if parts[0] not in seen:
                seen.add(parts[0])
                continue
            if parts[0] == "AF":
                flags.append(parts[1] if len(parts) > 1 else "")
            else:
                morphs.append(" ".join(parts[1:]))
    return flags, morphs


def main():
    parser = command_line.Parser(__doc__)
    parser.add_argument("out", help="the morphology statements to write")
    parser.add_argument("--dic", default="/usr/share/hunspell/hu_HU.dic")
    parser.add_argument("--aff", default="/usr/share/hunspell/hu_HU.aff")
    args = parser.parse_args()
    out, dic, aff = args.out, args.dic, args.aff
    flags, morphs = read_aliases(aff)
    lines = []
    counts = {"kept": 0, "forbidden": 0, "skipped": 0}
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
            lines.append("stem %s %s %X" % (word, category, features))
            if category in "NAMRU" and word[-1] in "ae":
                lines[-1] = "stem %s %s %X" % (word, category, features | 0x80)
                long_form = word[:-1] + ("á" if word[-1] == "a" else "é")
                lines.append("stem %s %s %X" % (long_form, category, features))
            counts["kept"] += 1
    with open(out, "w", encoding="utf-8") as f:
        f.write("# generated by tools/hu_from_hunspell.py from %s and %s\n" % (dic, aff))
        f.write("\n".join(lines) + "\n")
    print("%s: %d stems from %d base forms (%d forbidden, %d left out)" %
          (out, len(lines), counts["kept"], counts["forbidden"], counts["skipped"]), file=sys.stderr)


if __name__ == "__main__":
    main()
