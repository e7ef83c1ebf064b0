#!/bin/sh
# run_word_services_example.sh WORDS DICT MAKE_DICTIONARY NLP_HOST [EMULATOR]
# Compiles the word list WORDS into DICT with make_dictionary, then runs the
# host's suggest mode on a text with misspellings and its hyphenate mode on
# a few words. Fails unless both runs exit 0, "teh" and "qiuck" are
# unknown with "the" and "quick" among their corrections, a listed word is
# "ok", and the hyphenate mode answers a listed word (the list compiles
# without hyphenation points: "(no breaks)") and an unlisted one ("unknown").
# EMULATOR (e.g. qemu-i386) runs both programs when given.
set -eu
if [ $# -lt 4 ]; then
    echo "usage: $0 WORDS DICT MAKE_DICTIONARY NLP_HOST [EMULATOR]" >&2
    exit 2
fi
words=$1 dict=$2 make_dictionary=$3 host=$4
emulator=${5:-}
for word in the quick over; do
    grep -qx "$word" "$words" || { echo "error: $words does not list \"$word\"" >&2; exit 1; }
done

$emulator "$make_dictionary" "$words" "$dict"
out=$($emulator "$host" suggest "$dict" teh qiuck ovre the zzxqv)
echo "$out"
check() {  # LINE-PATTERN (a basic regular expression for a whole line)
    echo "$out" | grep -qx "$1" || { echo "error: no line matching \"$1\"" >&2; exit 1; }
}
check 'teh unknown -> \(.*, \)\{0,1\}the\(, .*\)\{0,1\}'
check 'qiuck unknown -> \(.*, \)\{0,1\}quick\(, .*\)\{0,1\}'
check 'ovre unknown -> \(.*, \)\{0,1\}over\(, .*\)\{0,1\}'
check 'the ok'
check 'zzxqv unknown -> none'

out=$($emulator "$host" hyphenate "$dict" sentence zzxqv the)
echo "$out"
check 'sentence (no breaks)'
check 'zzxqv unknown'
check 'the (no breaks)'
