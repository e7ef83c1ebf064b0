#!/bin/sh
# check_command_lines.sh SOURCE_DIR SCRATCH_DIR EMULATOR NAME=PROGRAM...
#
# Runs every program of tools/ and examples/ as a new user would and fails
# unless each one
#   - answers --help and -h with its usage on standard output ("usage: ..."),
#     nothing on standard error, status 0;
#   - answers an unknown option, and each bad command line of its row below,
#     with one line on standard error that begins with its name, nothing on
#     standard output, status 2;
#   - writes nothing doing either: not in the directory it runs in, not in
#     tools/ or tables/ of the source tree.
# The programs are the scripts tools/*.py, tools/*.sh, examples/*.py and
# examples/*.sh, and the NAME=PROGRAM pairs (the executables CMake builds in
# tools/ and examples/; EMULATOR, which may be empty, runs them). A program
# without a row below, or a row without its program, fails the check: a new
# program gets a row when it gets these behaviours.
set -eu
[ $# -ge 3 ] || { echo "usage: check_command_lines.sh SOURCE_DIR SCRATCH_DIR EMULATOR NAME=PROGRAM..." >&2; exit 2; }
source_dir=$1
scratch=$2
emulator=$3
shift 3

# program | bad command lines, separated by ";" (an empty one: no arguments).
# "module" marks a file that is imported, not run.
rows='
make_dictionary        | ; a b c ; w o --kind 3 ; w o --block-size 0 ; w o --block-size 12x ; w o --key-length 65 ;
                         w o --sync-every 4294967296 ; w o --language-index 256 ; w o --hyphen-min 2 ; w o --kind ;
                         o --grammar g --kind 4 ; o
make_hu_lexicon        | ; a b ; o.lex --block-size abc ; o.lex --block-size 1 ; o.lex --block-size 1048577 ;
                         o.lex --words
hspell_to_lexicon      | ; a b c d ; a b c d e f
aspell_to_tamil        | ; a b ; a b c d ; a b c --stems x ; a b c --stems 0 ; a b c --stems 9521 ; a b c --frequent ;
                         a b c --closed-class
hunspell_to_arabic     | ; a b c ; a b c d e ; a b c d --stems -1 ; a b c d --stems 0 ; a b c d --stems 29712 ;
                         a b c d --frequent ; a b c d --closed-class
hunspell_to_inflection | ; a b c ; a b c d e ; a b c d --classes 1e3 ; a b c d --classes 510 ;
                         a b c d --entries 0 ; a b c d --entries 180001 ; a b c d --frequent ; a b c d --closed-class
nlp_host               | 0x999 ; 12x ; hello ; verify ; verify -x
gen_arabic_tables.py   | ; --write --check
gen_codepages.py       | ; --write --check ; --quiet
gen_collation.py       | ; --write --check
gen_elisions.py        | ; --write --check
gen_hu_chartables.py   | ; --write --check
gen_hu_ngrams.py       | ; --write --check
gen_ko_tables.py       | ; --write --check
gen_lookup_tables.py   | ; --write --check
gen_seg_tables.py      | ; --write --check
gen_tamil_tables.py    | ; --write --check
gen_th_clusters.py     | ; --write --check
gen_zh_tables.py       | ; --write --check
hu_from_hunspell.py    | ; a b ; a --dic
hu_man_tokens.py       | a b
ja_from_ipadic.py      | ; a ; a b c ; a b --limit x ; a b --limit -1
ko_from_hunspell.py    | ; a b ; a --limit x ; a --limit -2
manpage_sentences.py   | ; a b ; a --max 0 ; a --max x
catalogue_words.py     | ; a b ; ../x
tesseract_words.py     | ; a b
th_automaton.py        | ; a ; a --words w --trie t ; --words w a b
wordnet_grammar.py     | ; a b ; a --limit x
zh_image.py            | ; a b ; a --traditional x
zh_lattice_grammar.py  | ; a b ; a --min-frequency x ; a --min-frequency -1
command_line.py        | module
'
# The rows joined into one line per program.
table=$(printf '%s\n' "$rows" | awk '/^[^ ]/ { if (row != "") print row; row = $0; next }
                                    /^ / { sub(/^ +/, " "); row = row $0 } END { if (row != "") print row }')

# The interpreter itself, not a wrapper that finds it on every start.
python=$(python3 -c 'import sys; print(sys.executable)') || { echo "check_command_lines.sh: no python3" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
programs=$scratch/programs
: >"$programs"
for file in "$source_dir"/tools/*.py "$source_dir"/tools/*.sh \
            "$source_dir"/examples/*.py "$source_dir"/examples/*.sh; do
    [ ! -e "$file" ] || printf '%s %s\n' "${file##*/}" "$file" >>"$programs"
done
for pair in "$@"; do
    printf '%s %s\n' "${pair%%=*}" "${pair#*=}" >>"$programs"
done

fail() { echo "FAIL: $*"; }

# Runs the program with the given arguments in a new empty directory; sets
# status, out and err (their files), first (the first line of standard
# error), lines (how many it wrote) and created (what it left behind).
run() {
    n=$((n + 1))
    dir=$work/$n
    mkdir "$dir"
    out=$dir.out err=$dir.err
    set +e
    case $name in
        *.py) (cd "$dir" && exec "$python" "$path" "$@" </dev/null >"$out" 2>"$err") ;;
        *.sh) (cd "$dir" && exec "$path" "$@" </dev/null >"$out" 2>"$err") ;;
        *) (cd "$dir" && exec $emulator "$path" "$@" </dev/null >"$out" 2>"$err") ;;
    esac
    status=$?
    set -e
    lines=0 first=
    while IFS= read -r text || [ -n "$text" ]; do
        [ "$lines" != 0 ] || first=$text
        lines=$((lines + 1))
    done <"$err"
    created=
    set +f
    for file in "$dir"/* "$dir"/.[!.]* "$dir"/..?*; do
        [ ! -e "$file" ] || created="$created ${file##*/}"
    done
    set -f
}

# The last run was refused as a bad command line.
expect_refused() {
    [ "$status" = 2 ] || fail "$name $1: status $status, not 2"
    [ ! -s "$out" ] || fail "$name $1: wrote to standard output"
    [ "$lines" = 1 ] || fail "$name $1: $lines lines on standard error, not 1: $(head -c 300 "$err")"
    case $first in
        "$name: "*) ;;
        *) fail "$name $1: the error does not begin with \"$name: \": $first" ;;
    esac
    [ -z "$created" ] || fail "$name $1: created$created"
}

# check NAME PATH ROW: every check of one program, one FAIL line per fault.
check() {
    name=$1 path=$2 row=$3 n=0
    work=$scratch/$name
    mkdir "$work"
    for help in --help -h; do
        run "$help"
        [ "$status" = 0 ] || fail "$name $help: status $status, not 0: $(head -c 300 "$err")"
        IFS= read -r text <"$out" || true
        case $text in
            "usage: "*) ;;
            *) fail "$name $help: the first line on standard output is not \"usage: ...\"" ;;
        esac
        [ ! -s "$err" ] || fail "$name $help: wrote to standard error: $(head -c 300 "$err")"
        [ -z "$created" ] || fail "$name $help: created$created"
    done
    run --no-such-option
    expect_refused --no-such-option
    # The bad command lines of the row, ";" between them, split on blanks.
    rest="$row;"
    while [ -n "$rest" ]; do
        line=${rest%%;*}
        rest=${rest#*;}
        # shellcheck disable=SC2086
        run $line
        # shellcheck disable=SC2086
        expect_refused "'$(echo $line)'"
    done
}

marker=$scratch/marker
: >"$marker"
set -f  # the bad command lines are split on blanks, never globbed
checked=0
while read -r name path; do
    row=$(printf '%s\n' "$table" | awk -v name="$name" '$1 == name { sub(/^[^|]*\| */, ""); print }')
    if [ -z "$row" ]; then
        fail "$name has no row in tests/tools/check_command_lines.sh" >"$scratch/$name.log"
    elif [ "$row" != module ]; then
        checked=$((checked + 1))
        check "$name" "$path" "$row" >"$scratch/$name.log" 2>&1 &
    fi
done <"$programs"
wait
set +f
for name in $(printf '%s\n' "$table" | awk '{ print $1 }'); do
    grep -q "^$name " "$programs" || fail "the row of $name names no program of tools/ or examples/"
done >"$scratch/rows.log"
touched=$(find "$source_dir/tools" "$source_dir/tables" -newer "$marker")
[ -z "$touched" ] || fail "the source tree was written: $touched" >>"$scratch/rows.log"

cat "$scratch"/*.log
failures=$(cat "$scratch"/*.log | grep -c '^FAIL') || true
echo "$checked programs checked, $failures failures"
[ "$failures" = 0 ]
