#!/usr/bin/env bash
# Builds the library, the example host and make_dictionary in build/release
# (the same build scripts/test-all.sh uses), runs the host's tokeniser on
# examples/sample.txt, then compiles examples/sample-words.txt into
# build/release/sample.dic and verifies the words of the sample text
# against it (nlp_host verify), asks for corrections of a text with
# misspellings (nlp_host suggest). Then it compiles Debian's wamerican list
# with the hyphenation patterns of hyphen-en-us into
# build/release/american-english.dic and hyphenates a few words with it
# (nlp_host hyphenate; without those packages it hyphenates on sample.dic,
# which carries no hyphenation points, with a note), proof-reads
# examples/proof-sample.txt, a text with misspellings (nlp_host proof); last it compiles
# examples/sample-grammar.txt with its grammar and asks the lookup services
# about a few words (nlp_host lookup, info, related) and proof-reads a line with it (nlp_host proof).
#
#   scripts/run-example.sh [function-code]      (default 0x103; 0x102 without post-processing)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=$root/build/release

# What the build and the example read, installed when missing and the
# script runs as root on Debian (g++, cmake and ninja-build build it,
# libgtest-dev is the test suite the configure step finds, wamerican and
# hyphen-en-us are the hyphenation step's data).
missing=()
for package in g++ cmake ninja-build libgtest-dev wamerican hyphen-en-us; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 && $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
    echo "=== installing: ${missing[*]}"
    apt=(env DEBIAN_FRONTEND=noninteractive apt-get -qq -y)
    "${apt[@]}" update </dev/null
    "${apt[@]}" install --no-install-recommends "${missing[@]}" </dev/null >/dev/null
elif [[ ${#missing[@]} -gt 0 ]]; then
    echo "note: not installed: ${missing[*]} (run as root to install them)"
fi
mkdir -p "$dir"
if ! cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log" >&2
    exit 1
fi
ninja -C "$dir" -j"$(nproc)" nlp_host make_dictionary
"$dir/examples/nlp_host" "${1:-0x103}" <"$root/examples/sample.txt"

echo
echo "=== verify: the words of examples/sample.txt against examples/sample-words.txt"
"$dir/tools/make_dictionary" "$root/examples/sample-words.txt" "$dir/sample.dic"
"$dir/examples/nlp_host" verify "$dir/sample.dic" <"$root/examples/sample.txt"

echo
echo "=== suggest: corrections of the unknown words of a text with misspellings"
"$dir/examples/nlp_host" suggest "$dir/sample.dic" "Teh qiuck sentnce is ovre teh wrods."

echo
words=/usr/share/dict/american-english
patterns=/usr/share/hyphen/hyph_en_US.dic
if [[ -r $words && -r $patterns ]]; then
    echo "=== hyphenate: a few words, with $words compiled with the patterns of $patterns"
    "$dir/tools/make_dictionary" "$words" "$dir/american-english.dic" --hyphenation "$patterns"
    "$dir/examples/nlp_host" hyphenate "$dir/american-english.dic" hyphenation paragraph dictionaries \
        Mississippi "programmer's" zzxqv
else
    echo "note: $words or $patterns is missing (Debian: wamerican, hyphen-en-us); hyphenation on sample.dic"
    "$dir/examples/nlp_host" hyphenate "$dir/sample.dic" paragraph sentence zzxqv
fi

echo
echo "=== proof: the problems of examples/proof-sample.txt, with corrections"
"$dir/examples/nlp_host" proof "$dir/sample.dic" <"$root/examples/proof-sample.txt"

echo
echo "=== lookup, info, related: examples/sample-grammar.txt compiled with its grammar"
"$dir/tools/make_dictionary" "$dir/sample-grammar.dic" --grammar "$root/examples/sample-grammar.txt"
"$dir/examples/nlp_host" lookup "$dir/sample-grammar.dic" "The mice went walking; better cities stopped."
"$dir/examples/nlp_host" info "$dir/sample-grammar.dic" went boxes
"$dir/examples/nlp_host" related "$dir/sample-grammar.dic" car big
printf 'The mice went walkng.\nBig cities stoped cars.\n' | "$dir/examples/nlp_host" proof "$dir/sample-grammar.dic"
