#!/bin/sh
# run_verify_example.sh WORDS TEXT DICT MAKE_DICTIONARY NLP_HOST [EMULATOR]
# Compiles the word list WORDS into DICT with make_dictionary, runs the
# host's verify mode on the text file TEXT, then on a word of the list (as
# listed and capitalised) and a word that is not in it, given on the command
# line. Fails unless every run exits 0 and the words come back "ok", "ok" and
# "unknown". EMULATOR (e.g. qemu-i386) runs both programs when given.
set -eu
if [ $# -lt 5 ]; then
    echo "usage: $0 WORDS TEXT DICT MAKE_DICTIONARY NLP_HOST [EMULATOR]" >&2
    exit 2
fi
words=$1 text=$2 dict=$3 make_dictionary=$4 host=$5
emulator=${6:-}

$emulator "$make_dictionary" "$words" "$dict"
$emulator "$host" verify "$dict" <"$text"
grep -qx paragraph "$words" || { echo "error: $words does not list \"paragraph\"" >&2; exit 1; }
out=$($emulator "$host" verify "$dict" paragraph Paragraph zzxqv)
echo "$out"
for expected in "paragraph ok" "Paragraph ok" "zzxqv unknown"; do
    echo "$out" | grep -qx "$expected" || { echo "error: no line \"$expected\"" >&2; exit 1; }
done
