#!/usr/bin/env python3
"""Prints the words of the Hungarian manual pages (Debian's manpages-hu,
/usr/share/man/hu), one a line, in text order: the roff requests and
escapes are taken out, and a word is a run of letters, with inner hyphens
and apostrophes. The Hungarian verification benchmark
(scripts/run-bench.sh hu) reads them.

    python3 tools/hu_man_tokens.py [DIRECTORY] > tokens.txt
"""
import gzip
import os
import re
import sys

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

ESCAPE = re.compile(r"\\(f[BIRP]|f\(..|\(..|\*\(..|\*.|s[-+]?\d|[-&e|^ 0%c~\"]|.)")
WORD = re.compile(r"[^\W\d_]+(?:[-'’][^\W\d_]+)*")


def pages(root):
    for base, _, files in sorted(os.walk(root)):
        for name in sorted(files):
            path = os.path.join(base, name)
            opener = gzip.open if name.endswith(".gz") else open
            try:
                with opener(path, "rt", encoding="utf-8", errors="replace") as f:
                    yield f.read()
            except OSError:
                continue


def main():
    parser = command_line.Parser(__doc__)
    parser.add_argument("directory", nargs="?", default="/usr/share/man/hu", help="the manual pages to read")
    root = parser.parse_args().directory
    out = sys.stdout
    for text in pages(root):
        for line in text.splitlines():
            if line.startswith(".\\\"") or line.startswith("'\\\""):
                continue
            if line.startswith("."):
                parts = line.split(None, 1)
                line = parts[1] if len(parts) > 1 else ""
            line = ESCAPE.sub(" ", line)
            for word in WORD.findall(line):
                out.write(word + "\n")


if __name__ == "__main__":
    main()
