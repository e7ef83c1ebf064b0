#!/usr/bin/env python3
"""Builds a Korean dictionary's grammar text from hunspell-ko.

    python3 tools/ko_from_hunspell.py GRAMMAR [--dic FILE] [--limit N]
    make_dictionary OUT.dic --grammar GRAMMAR

FILE is Debian's hunspell-ko (/usr/share/hunspell/ko.dic: UTF-8 words in
conjoining jamo, with numeric flags). The Korean analyser looks stems up,
not inflected forms, so the grammar text (tools/grammar_text.h, language
index 27) holds:

  nouns (flags 8, 9, 10, 21, 23, 24, 25)      NN, or PP for the pronoun flags 8, 21 and 23
  adverbs (flag 67)                           AVA
  words without flags (determiners, numbers)  NMN
  verbs and adjectives in their 다 form       the stem (the word without 다), VTV or AJJ,
                                              or an irregular tag (below)
  nouns X of a verb X하다                      DTV as well (a noun that makes a verb with 하)
  the auxiliaries 척하다, 듯싶다, ...          VXV

The irregular tags come from the stem's last syllable and the alternated
past form Hunspell accepts (hunspell -d ko -l, one call for all; a past
form, which no noun with a particle spells): a final ㅂ with 도왔다 /
누웠다 (VT_RBV, AJ_RBJ), a final ㄷ with 들었다 (VT_RDV), a final ㅅ with
나았다 (VT_RSV), 르 with 흘렀다 (VT_RLV, AJ_RLJ) or with 이르렀다 (VI_RRV,
AJ_RRJ), an adjective's final ㅎ with 파랬다 (AJ_RHJ), 푸 with 펐다 (VT_RUV).
Without the hunspell program every stem is regular.

Each word is written as the nibble key of its internal Korean code (the
double-byte code of code page 933, which for the KS X 1001 syllables is
Johab); words with a syllable outside KS X 1001, which has no internal
code, and words longer than 9 syllables (the longest key) are skipped and
counted.

Standard library only.
"""

import collections
import subprocess
import sys
import unicodedata

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

DIC = "/usr/share/hunspell/ko.dic"
MAX_BYTES = 18

NOUN_FLAGS = {"9", "10", "24", "25"}
PRONOUN_FLAGS = {"8", "21", "23"}
ADVERB_FLAGS = {"67"}
VERB_FLAGS = {"33", "34", "35", "36", "37", "42", "43", "44", "45", "50", "52", "54", "55", "56", "58", "60",
              "61", "64", "65", "66"}
ADJECTIVE_FLAGS = {"46", "47", "48", "49", "51", "53", "57", "59", "62", "63"}
AUXILIARY_FLAGS = {"38", "39", "40", "41"}

VERB_TAGS = {"": "VTV", "B": "VT_RBV", "D": "VT_RDV", "S": "VT_RSV", "L": "VT_RLV", "R": "VI_RRV",
             "U": "VT_RUV", "H": "VTV"}
ADJECTIVE_TAGS = {"": "AJJ", "B": "AJ_RBJ", "H": "AJ_RHJ", "L": "AJ_RLJ", "R": "AJ_RRJ", "D": "AJJ",
                  "S": "AJJ", "U": "AJJ"}

# Unicode syllable fields (index order of U+AC00..U+D7A3).
FINAL_NONE, FINAL_L, FINAL_B, FINAL_S, FINAL_D, FINAL_H = 0, 8, 17, 19, 7, 27
VOWEL_A, VOWEL_O, VOWEL_EO, VOWEL_U, VOWEL_EU = 0, 8, 4, 13, 18


def split(s):
    i = ord(s) - 0xAC00
    return i // 588, (i // 28) % 21, i % 28


def join(initial, vowel, final):
    return chr(0xAC00 + (initial * 21 + vowel) * 28 + final)


def bright(vowel):
    return vowel in (VOWEL_A, VOWEL_O)


def past(stem_head, last_initial, last_vowel, vowel):
    """The past form (stem head, the last syllable's initial and vowel made
    into 았/었 with the contracted vowel) followed by 다: a verb or adjective
    form that no noun with a particle spells."""
    return stem_head + join(last_initial, vowel, 20) + "다"  # final ㅆ


def alternations(stem, adjective):
    """(letter, alternated past form) pairs to ask Hunspell about."""
    out = []
    last = stem[-1]
    if not "가" <= last <= "힣":
        return out
    i, v, f = split(last)
    head = stem[:-1]
    if f == FINAL_B:
        if len(stem) == 1 and v == VOWEL_O:
            out.append(("B", head + join(i, v, FINAL_NONE) + "왔다"))      # 도왔다
        else:
            out.append(("B", head + join(i, v, FINAL_NONE) + "웠다"))      # 누웠다
    if f == FINAL_D and not adjective:
        out.append(("D", head + join(i, v, FINAL_L) + ("았다" if bright(v) else "었다")))  # 들었다
    if f == FINAL_S:
        out.append(("S", head + join(i, v, FINAL_NONE) + ("았다" if bright(v) else "었다")))  # 나았다
    if f == FINAL_H and adjective and len(stem) >= 2 and v in (0, 2, 4, 6):
        out.append(("H", past(head, i, v, v + 1)))                          # 파랬다
    if last == "르" and len(stem) >= 2 and "가" <= stem[-2] <= "힣":
        pi, pv, pf = split(stem[-2])
        if pf == FINAL_NONE:
            out.append(("L", stem[:-2] + join(pi, pv, FINAL_L) + ("랐다" if bright(pv) else "렀다")))  # 흘렀다
        out.append(("R", stem + "렀다"))                                     # 이르렀다
    if last == "푸":
        out.append(("U", past(head, i, v, VOWEL_EO)))                       # 펐다
    return out


def accepted(words):
    """The words the hunspell program with ko accepts (all, without it)."""
    words = sorted(set(words))
    try:
        result = subprocess.run(["hunspell", "-d", "ko", "-l"], input="\n".join(words) + "\n",
                                capture_output=True, text=True, check=True)
    except (OSError, subprocess.CalledProcessError):
        return None
    rejected = set(result.stdout.split())
    return set(w for w in words if w not in rejected)


def internal_code(word):
    """The word's internal Korean code, or None outside KS X 1001."""
    try:
        word.encode("euc_kr")
    except UnicodeEncodeError:
        return None
    return word.encode("johab")


def nibble_key(code):
    key = []
    for b in code:
        key.append(chr(ord("a") + (b >> 4)))
        key.append(chr(ord("a") + (b & 15)))
    if len(key) >= 2:
        key[0], key[1] = key[1], key[0]
    return "".join(key)


def main():
    ap = command_line.Parser(__doc__)
    ap.add_argument("grammar")
    ap.add_argument("--dic", default=DIC)
    ap.add_argument("--limit", type=command_line.count, default=0, help="only the first N words (0: all)")
    args = ap.parse_args()

    entries = []
    with open(args.dic, encoding="utf-8") as f:
        next(f)
        for line in f:
            word, _, flags = line.strip().partition("/")
            word = unicodedata.normalize("NFC", word)
            if word:
                entries.append((word, set(flags.split(",")) if flags else set()))
    if args.limit:
        entries = entries[: args.limit]

    tags = collections.defaultdict(set)
    nouns = set()
    stems = []  # (stem, adjective)
    for word, flags in entries:
        if flags & NOUN_FLAGS:
            tags[word].add("NN")
            nouns.add(word)
        if flags & PRONOUN_FLAGS:
            tags[word].add("PP")
            nouns.add(word)
        if flags & ADVERB_FLAGS and not word.endswith("다"):
            tags[word].add("AVA")
        if not flags and not word.endswith("다"):
            tags[word].add("NMN")
        if word.endswith("다") and len(word) > 1:
            if flags & AUXILIARY_FLAGS:
                tags[word[:-1]].add("VXV")
            elif flags & VERB_FLAGS:
                stems.append((word[:-1], False))
            elif flags & ADJECTIVE_FLAGS:
                stems.append((word[:-1], True))

    asks = [(stem, adjective, letter, form) for stem, adjective in stems
            for letter, form in alternations(stem, adjective)]
    known = accepted(form for _, _, _, form in asks)
    letters = {}
    if known is not None:
        for stem, adjective, letter, form in asks:
            if form in known and (stem, adjective) not in letters:
                letters[(stem, adjective)] = letter
    for stem, adjective in stems:
        letter = letters.get((stem, adjective), "")
        tags[stem].add((ADJECTIVE_TAGS if adjective else VERB_TAGS)[letter])
        if not adjective and stem.endswith("하") and stem[:-1] in nouns:
            tags[stem[:-1]].add("DTV")

    skipped_code = skipped_long = 0
    lexicon = {}
    for word, word_tags in tags.items():
        code = internal_code(word)
        if code is None:
            skipped_code += 1
            continue
        if len(code) > MAX_BYTES:
            skipped_long += 1
            continue
        lexicon[nibble_key(code)] = word_tags
    all_tags = sorted({t for ts in lexicon.values() for t in ts})
    with open(args.grammar, "w", encoding="utf-8") as out:
        out.write("# generated by tools/ko_from_hunspell.py from %s\n" % args.dic)
        out.write("language 27\n")
        for t in all_tags:
            out.write("class c%s %s 1\n" % (t, t))
            out.write("paradigm p%s c%s -\n" % (t, t))
        for key in sorted(lexicon):
            out.write("word %s %s\n" % (key, " ".join("p" + t for t in sorted(lexicon[key]))))
    irregular = collections.Counter(letters.values())
    print("%d entries, %d words, %d stems (%s irregular%s), %d skipped outside KS X 1001, %d too long"
          % (len(entries), len(lexicon), len(stems), sum(irregular.values()),
             "".join(" %s %d" % kv for kv in sorted(irregular.items())) if irregular else "",
             skipped_code, skipped_long), file=sys.stderr)


if __name__ == "__main__":
    main()
