#!/usr/bin/env python3
"""Prints the running words of the translations in the gettext message
catalogues of a language, one a line in text order (UTF-8), for the
coverage benchmark (scripts/run-bench.sh coverage ar|ta; the Czech one
reads the manual pages of manpages-cs through tools/hu_man_tokens.py):

    python3 tools/catalogue_words.py ar > words.txt

The catalogues are /usr/share/locale/<language>/LC_MESSAGES/*.mo of the installed
packages, but those of iso-codes (lists of names of countries, languages
and currencies, not running text). A word is a run of letters and
combining marks (the vowel signs of Tamil, the vowel marks of Arabic); the
zero-width joiners are taken out, and the keyboard mnemonics (_ and &), the
format directives (%s, %1$d), markup (<b>) and, in Arabic and Tamil text,
the words of other scripts left out. Standard library only.
"""
import gettext
import glob
import os
import re
import sys
import unicodedata

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

DIRECTIVE = re.compile(r"%(\d+\$)?[-+ #0]*\d*(\.\d+)?(l|ll|h|z)?[a-zA-Z%]|\$\{?\w+\}?")
MARKUP = re.compile(r"<[^<>]*>|&\w+;")
MNEMONIC = re.compile(r"[_&](?=\w)")
JOINERS = dict.fromkeys(map(ord, "\u200c\u200d"))


def words(text, script):
    word = []
    for c in text.translate(JOINERS) + " ":
        if unicodedata.category(c)[0] in "LM":
            word.append(c)
            continue
        if word:
            w = "".join(word)
            word = []
            if script is None or any(script in unicodedata.name(ch, "") for ch in w):
                yield w


def catalogue_lines(language):
    for path in sorted(glob.glob(f"/usr/share/locale/{language}/LC_MESSAGES/*.mo")):
        if os.path.basename(path).startswith("iso_"):
            continue
        try:
            with open(path, "rb") as f:
                catalogue = gettext.GNUTranslations(f)._catalog
        except (OSError, UnicodeDecodeError, ValueError, KeyError):
            continue
        for key, translation in catalogue.items():
            if key == "" or not isinstance(translation, str):
                continue  # the header
            translation = MARKUP.sub(" ", translation)
            translation = DIRECTIVE.sub(" ", translation)
            yield MNEMONIC.sub("", translation)


SCRIPTS = {"ar": "ARABIC", "ta": "TAMIL", "he": "HEBREW"}


def main():
    parser = command_line.Parser(__doc__)
    parser.add_argument("language", help="the language's folder name in /usr/share/locale (ar, ta)")
    language = parser.parse_args().language
    if not language.replace("_", "").replace("@", "").isalnum():
        parser.error(f"{language!r} is not a language name")
    script = SCRIPTS.get(language)
    out = sys.stdout
    for line in catalogue_lines(language):
        for w in words(line, script):
            out.write(w + "\n")


if __name__ == "__main__":
    main()
