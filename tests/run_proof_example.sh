#!/bin/sh
# run_proof_example.sh WORDS TEXT DICT MAKE_DICTIONARY NLP_HOST [EMULATOR]
# Compiles the word list WORDS into DICT with make_dictionary and runs the
# host's proof mode on TEXT (examples/proof-sample.txt). Fails unless it
# exits 0 and reports exactly the four misspellings planted in the sample,
# at their lines and columns, each with its correction first, and nothing
# else: not the words hyphenated at line ends, the abbreviations, the
# numbers, the ordinal, the contractions or the hyphenated compounds.
# EMULATOR (e.g. qemu-i386) runs both programs when given.
set -eu
if [ $# -lt 5 ]; then
    echo "usage: $0 WORDS TEXT DICT MAKE_DICTIONARY NLP_HOST [EMULATOR]" >&2
    exit 2
fi
words=$1 text=$2 dict=$3 make_dictionary=$4 host=$5
emulator=${6:-}

$emulator "$make_dictionary" "$words" "$dict" >/dev/null
out=$($emulator "$host" proof "$dict" <"$text")
echo "$out"
expected='6:50 comittee -> committee
7:61 secretery -> secretary
12:30 swaped -> swapped
12:63 wrnog -> wrong
-- 4 problems in 1 calls'
[ "$out" = "$expected" ] || { echo "error: the proof mode did not report the planted misspellings" >&2; exit 1; }
