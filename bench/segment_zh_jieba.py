#!/usr/bin/env python3
"""jieba's side of the Chinese segmentation benchmark (bench/segment_zh.cpp):
cuts each sentence of IN (UTF-8, one a line) with jieba.cut(HMM=False),
writes the words of each sentence to OUT separated by U+001F, and prints
the processor seconds of this thread the cutting took (the best of three
runs, the dictionary loaded before).

    python3 bench/segment_zh_jieba.py IN OUT
"""
import sys
import time

import jieba


def main():
    src, out = sys.argv[1], sys.argv[2]
    with open(src, encoding="utf-8") as f:
        sentences = f.read().split("\n")
    if sentences and sentences[-1] == "":
        sentences.pop()
    jieba.setLogLevel(60)
    jieba.initialize()
    best = None
    for _ in range(3):
        start = time.thread_time()
        cut = [list(jieba.cut(s, HMM=False)) for s in sentences]
        seconds = time.thread_time() - start
        best = seconds if best is None else min(best, seconds)
    with open(out, "w", encoding="utf-8") as f:
        for words in cut:
            f.write("\x1f".join(words) + "\n")
    print("%.6f" % best)


if __name__ == "__main__":
    main()
