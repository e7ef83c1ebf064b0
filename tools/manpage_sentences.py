#!/usr/bin/env python3
"""Writes the Japanese sentences of manual pages, one a line, roff stripped.

    python3 tools/manpage_sentences.py OUT [--dir /usr/share/man/ja] [--max N]

Reads every gzip-compressed page under the directory (Debian's manpages-ja),
drops comment and request lines (those beginning with '.' or "'"), takes the
text of the font requests (.B, .I, .BR, ...), removes escapes (\\f.,
\\(xx, \\*x, \\-, \\&, \\e, ...), joins the lines of a paragraph, cuts it
after each '。' and keeps the sentences that hold a kana or kanji, at most
N of them (UTF-8). The benchmark of the Japanese engine reads them.
Standard library only.
"""

import gzip
import os
import re
import sys

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

FONT_REQUEST = re.compile(r"^\.(B|I|R|BI|BR|IB|IR|RB|RI|SM|SB)\s+(.*)$")
ESCAPES = re.compile(r"\\(f(\[[^\]]*\]|\(..|.)|\(..|\*(\(..|\[[^\]]*\]|.)|s[-+]?\d|[-&e|^0 ~%c:]|.)")
JAPANESE = re.compile(r"[\u3040-\u30ff\u4e00-\u9fff]")


def text_of(line):
    m = FONT_REQUEST.match(line)
    if m:
        line = m.group(2).replace('"', "")
    elif line.startswith(".") or line.startswith("'"):
        return None
    line = ESCAPES.sub(lambda e: "-" if e.group(0) == "\\-" else ("\\" if e.group(0) == "\\e" else ""), line)
    return line.strip()


def sentences(path):
    with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
        paragraph = []
        for raw in f:
            line = raw.rstrip("\n")
            text = text_of(line)
            if text is None or text == "":
                if line.startswith((".SH", ".SS", ".PP", ".P", ".LP", ".TP", ".IP", ".br", ".sp")) or text == "":
                    yield from cut(" ".join(paragraph))
                    paragraph = []
                continue
            paragraph.append(text)
        yield from cut(" ".join(paragraph))


def cut(paragraph):
    for piece in re.split(r"(?<=。)", paragraph):
        piece = piece.strip()
        if piece and JAPANESE.search(piece) and "\ufffd" not in piece:
            yield piece


def main():
    parser = command_line.Parser(__doc__)
    parser.add_argument("out")
    parser.add_argument("--dir", default="/usr/share/man/ja")
    parser.add_argument("--max", type=command_line.positive, default=20000)
    args = parser.parse_args()
    out = []
    for base, _, files in sorted(os.walk(args.dir)):
        for name in sorted(files):
            if name.endswith(".gz"):
                for s in sentences(os.path.join(base, name)):
                    out.append(s)
                    if len(out) >= args.max:
                        break
            if len(out) >= args.max:
                break
        if len(out) >= args.max:
            break
    with open(args.out, "w", encoding="utf-8") as f:
        for s in out:
            f.write(s + "\n")


if __name__ == "__main__":
    main()
