#!/usr/bin/env python3
"""Prints the word list of a Tesseract recognition model, one word a line
in UTF-8: the words of web text of the language that Debian's
tesseract-ocr-LANG models carry (ces about 290,000, tam 250,000, ara
113,000). The converters of the capped engines (hunspell_to_inflection,
hunspell_to_arabic, aspell_to_tamil) read it with --frequent: a stem
whose forms occur there is one that people write, and they keep those
first.

    python3 tools/tesseract_words.py /usr/share/tesseract-ocr/5/tessdata/ces.traineddata > ces.words

A .traineddata file is a table of components: a little-endian int32 count,
that many int64 offsets (-1 for a component that is missing), then the
components in order. The word list is component 19, a compressed letter
graph: an int16 42, an int32 size of the character set, an int32 count of
edges, then the edges as little-endian uint64: the character's number in
the low bits (as many as the character set's size + 1 needs), three flag
bits (1: the node's last edge, 2: forward, 4: a word ends here), and the
next node (the index of its first edge; 0 for none) above them. The
characters are the first fields of the lines of component 21 (a count
line, then a line a character). The zero-width joiners some Tamil words
end with are left out. Standard library only.
"""
import struct
import sys

sys.dont_write_bytecode = True  # leaves no __pycache__ in tools/
import command_line  # noqa: E402

WORD_GRAPH = 19
CHARACTERS = 21
GRAPH_MAGIC = 42
LAST_EDGE, WORD_END = 1, 4
JOINERS = dict.fromkeys(map(ord, "\u200c\u200d"))


def components(data):
    if len(data) < 4:
        raise ValueError("too short")
    (count,) = struct.unpack_from("<i", data, 0)
    if not 0 < count <= 64 or len(data) < 4 + 8 * count:
        raise ValueError("no component table")
    offsets = struct.unpack_from(f"<{count}q", data, 4)
    present = sorted((o, i) for i, o in enumerate(offsets) if 0 <= o <= len(data))
    out = {}
    for k, (start, index) in enumerate(present):
        end = present[k + 1][0] if k + 1 < len(present) else len(data)
        out[index] = data[start:end]
    return out


def characters(text):
    lines = text.decode("utf-8").split("\n")
    count = int(lines[0])
    return [line.split(" ")[0] for line in lines[1:count + 1]]


def words(graph, chars):
    if len(graph) < 10:
        raise ValueError("no word graph")
    magic, set_size, edge_count = struct.unpack_from("<hii", graph, 0)
    if magic != GRAPH_MAGIC or edge_count < 0 or len(graph) < 10 + 8 * edge_count:
        raise ValueError("not a word graph")
    edges = struct.unpack_from(f"<{edge_count}Q", graph, 10)
    letter_bits = max(1, set_size.bit_length())  # ceil(log2(size + 1))
    letter_mask = (1 << letter_bits) - 1
    node_shift = letter_bits + 3
    out = []
    stack = [(0, "")] if edge_count else []
    while stack:
        edge, prefix = stack.pop()
        while 0 <= edge < edge_count:
            record = edges[edge]
            flags = (record >> letter_bits) & 7
            letter = record & letter_mask
            word = prefix + (chars[letter] if letter < len(chars) else "")
            if flags & WORD_END:
                out.append(word.translate(JOINERS))
            following = record >> node_shift
            if following:
                stack.append((following, word))
            if flags & LAST_EDGE:
                break
            edge += 1
    return out


def main():
    parser = command_line.Parser(__doc__)
    parser.add_argument("model", help="a .traineddata file of tesseract-ocr-LANG")
    path = parser.parse_args().model
    try:
        with open(path, "rb") as f:
            parts = components(f.read())
        found = words(parts[WORD_GRAPH], characters(parts[CHARACTERS]))
    except (OSError, KeyError, ValueError, UnicodeDecodeError, struct.error) as e:
        sys.exit(f"tesseract_words.py: {path}: not a model with a word list ({e})")
    out = sys.stdout
    for word in sorted(set(found)):
        if word:
            out.write(word + "\n")


if __name__ == "__main__":
    main()
