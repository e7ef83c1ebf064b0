#!/usr/bin/env bash
# Builds and runs the verification benchmark (bench/verify.cpp) in
# build/bench: NlpEntry verification against Hunspell's spell() on one word
# list, 1,000,000 lookups. Installs nothing; says what is missing instead.
#
#   scripts/run-bench.sh [word-list] [--lookups N] [--batch N] [--repeat N] [--seed N]
#                        [--block-size N] [--key-length N] [--sync-every N] [--undated]
#   scripts/run-bench.sh suggest [options of bench/suggest]
#                        the suggestion benchmark (bench/suggest.cpp) instead:
#                        2,000 misspelt words through NlpEntry and Hunspell's suggest(),
#                        the kinds writers make, and 1,000 real misspellings from
#                        codespell's list (installs codespell when run as root)
#   scripts/run-bench.sh hyphenate [options of bench/hyphenate]
#                        the hyphenation benchmark (bench/hyphenate.cpp): every word of
#                        the list through NlpEntry and libhyphen with the same patterns
#   scripts/run-bench.sh proof [options of bench/proof]
#                        the proof-reading benchmark (bench/proof.cpp) instead: running
#                        English text (the licence texts of /usr/share/common-licenses,
#                        1,000,000 words) through NLP_FN_PROOF, the text mode of
#                        NLP_FN_VERIFY and Hunspell's spell(); needs hunspell-en-us and,
#                        for the en_US word forms, hunspell-tools (unmunch)
#   scripts/run-bench.sh userdict [options of bench/userdict]
#                        the user-dictionary benchmark (bench/userdict.cpp): 100,000 words
#                        added, saved, reopened and verified, against Hunspell's add() and spell()
#   scripts/run-bench.sh lookup [options of bench/lookup]
#                        the lookup benchmark (bench/lookup.cpp): every form of the
#                        WordNet grammar (tools/wordnet_grammar.py over wordnet-base)
#                        through NlpEntry code 17 and Hunspell's stem() (hunspell-en-us)
#   scripts/run-bench.sh automaton [word-list] [options of bench/verify]
#                        the verification benchmark on a US English dictionary
#                        verified by the automaton tools/th_automaton.py makes of the list
#   scripts/run-bench.sh th [options of bench/segment_th]
#                        the Thai splitting benchmark (bench/segment_th.cpp) against
#                        libthai, with ICU's word BreakIterator as the reference;
#                        installs libthai-dev, libdatrie1-bin, libicu-dev,
#                        libreoffice-l10n-th and gettext when run as root
#   scripts/run-bench.sh hu [options of bench/hu_verify]
#                        the Hungarian benchmark (bench/hu_verify.cpp): coverage and
#                        speed on the running words of the man pages (manpages-hu)
#                        and of the message catalogues (tools/catalogue_words.py) through
#                        NlpEntry code 1 on an engine handle, against Hunspell hu_HU;
#                        builds the lexicon from hunspell-hu alone
#                        (tools/hu_from_hunspell.py, tools/hu-morphology.txt);
#                        installs hunspell, hunspell-hu and manpages-hu when run as root
#   scripts/run-bench.sh hu-suggest [options of bench/hu_suggest]
#                        the Hungarian suggestion benchmark (bench/hu_suggest.cpp):
#                        seeded misspellings of the man pages' words through NlpEntry
#                        code 2 on the same lexicon, against Hunspell hu_HU's suggest()
#   scripts/run-bench.sh arabic [options of bench/arabic]
#                        the Arabic benchmark (bench/arabic.cpp): an engine section
#                        converted from hunspell-ar by tools/hunspell_to_arabic (with
#                        tools/ar-morphology.txt) against Hunspell with ar.aff and ar.dic,
#                        on the ar message catalogues and misspellings made from them
#   scripts/run-bench.sh hebrew-analysis [options of bench/hebrew_analysis]
#                        code 17 on the same dictionary and running words against
#                        hspell's own analyses (libhspell's linginfo): lemmas and speed
#                        (bench/hebrew_analysis.cpp)
#   scripts/run-bench.sh hebrew [options of bench/hebrew]
#                        the Hebrew benchmark (bench/hebrew.cpp): the dictionary
#                        tools/hspell_to_lexicon writes from hspell's word list (ranked
#                        by tesseract-ocr-heb's web-text words) against libhspell, on
#                        the running words of the he message catalogues
#                        (tools/catalogue_words.py he): coverage, speed, suggestions;
#                        installs hspell, zlib1g-dev and tesseract-ocr-heb when run as root
#   scripts/run-bench.sh tamil [options of bench/tamil]
#                        the Tamil benchmark (bench/tamil.cpp): the running words of the
#                        Tamil message catalogues (tools/catalogue_words.py) and
#                        misspellings of them through NlpEntry code 1, a word a request
#                        and in batches, on the lexicon tools/aspell_to_tamil writes with
#                        the ranking lists, against GNU Aspell with aspell-ta; installs
#                        aspell-ta, libaspell-dev and tesseract-ocr-tam when run as root
#   scripts/run-bench.sh inflection [options of bench/inflection]
#                        the inflection-engine benchmark (bench/inflection.cpp): the
#                        distinct words of the Czech man pages (manpages-cs,
#                        tools/hu_man_tokens.py) through NlpEntry codes 1, 17 and 2 on
#                        the engine tools/hunspell_to_inflection writes from hunspell-cs
#                        with the ranking lists, against Hunspell cs_CZ's spell(), stem()
#                        and suggest(); installs what is missing when run as root
#   scripts/run-bench.sh coverage cs|ar|ta [options of bench/coverage]
#                        the coverage benchmark (bench/coverage.cpp): the running words
#                        of translated text (Czech: manpages-cs, tools/hu_man_tokens.py;
#                        Arabic and Tamil: the message catalogues of /usr/share/locale/LANG,
#                        tools/catalogue_words.py)
#                        through NlpEntry code 1 on the engine the converter writes with
#                        the ranking lists (tools/LANG-closed-class.txt, tesseract-ocr-LANG's
#                        words), against Hunspell (cs_CZ, ar) or Aspell (ta); installs
#                        what is missing when run as root
#   scripts/run-bench.sh morph-suggest cs|ar|ta [options of bench/morph_suggest]
#                        the morphology engines' suggestion benchmark (bench/morph_suggest.cpp):
#                        one-edit misspellings of the same running words that the peer
#                        accepts, through NlpEntry code 2 on the same engine dictionary,
#                        against Hunspell's suggest() (cs_CZ, ar) or Aspell's (ta)
#   scripts/run-bench.sh ja [options of bench/segment_ja]
#                        the Japanese segmentation benchmark (bench/segment_ja.cpp):
#                        manpages-ja sentences through the IPADIC dictionary of
#                        tools/ja_from_ipadic.py and MeCab; installs libmecab-dev,
#                        mecab-ipadic, mecab-ipadic-utf8 and manpages-ja when run as root
#   scripts/run-bench.sh zh [options of bench/segment_zh]
#                        the Chinese segmentation benchmark (bench/segment_zh.cpp):
#                        manpages-zh sentences (zh_CN in GB2312, zh_TW in Big5) through
#                        the images of tools/zh_image.py (python3-jieba, opencc), ICU's
#                        word BreakIterator and jieba; installs what is missing as root
#   scripts/run-bench.sh zh-lattice [options of bench/segment_zh]
#                        the plain lattice on the same zh_CN sentences: NLP_FN_TOKENIZE_FULL
#                        with the word dictionary of tools/zh_lattice_grammar.py (python3-jieba's
#                        list) and no engine, against ICU's word BreakIterator, in turn
#   scripts/run-bench.sh ko [options of bench/analyse_ko]
#                        the Korean analysis benchmark (bench/analyse_ko.cpp): the words
#                        of debian-faq-ko through the dictionary of tools/ko_from_hunspell.py
#                        and Hunspell with hunspell-ko; installs hunspell, hunspell-ko and
#                        debian-faq-ko when run as root
#   scripts/run-bench.sh tokenise [options of bench/tokenise]
#                        the tokenisation benchmark (bench/tokenise.cpp): codes
#                        0x101-0x103 against ICU's BreakIterators (libicu-dev)
#
# Needs cmake, ninja, g++, pkg-config, libhunspell-dev and libhyphen-dev, and
# installs the data packages the benchmarks read when they are missing and
# the script runs as root (wamerican, hyphen-en-us, hunspell-en-us); the word
# list defaults to /usr/share/dict/american-english (Debian's wamerican), and
# a generated list of lower-case words stands in for verify when it is missing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=$root/build/bench

# The data the benchmarks read, installed when missing and possible.
data=()
for package in wamerican hyphen-en-us hunspell-en-us libhyphen-dev; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || data+=("$package")
done
if [[ ${#data[@]} -gt 0 && $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
    echo "=== installing: ${data[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get -qq -y install --no-install-recommends "${data[@]}" </dev/null >/dev/null ||
        echo "note: could not install ${data[*]}"
fi

missing=()
for tool in cmake ninja g++ pkg-config; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if command -v pkg-config >/dev/null 2>&1 && ! pkg-config --exists hunspell; then
    missing+=(libhunspell-dev)
fi
if [[ ${1:-} == tokenise || ${1:-} == zh || ${1:-} == zh-lattice ]] && command -v pkg-config >/dev/null 2>&1 && ! pkg-config --exists icu-uc icu-i18n; then
    missing+=(libicu-dev)
fi
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "error: missing: ${missing[*]} (Debian: apt-get install ${missing[*]/ninja/ninja-build})" >&2
    exit 1
fi
# Installs the given Debian packages that are missing (as root), or names
# them and stops.
need_packages() {
    local need=() package
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 || need+=("$package")
    done
    [[ ${#need[@]} -eq 0 ]] && return 0
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
        apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
    else
        echo "error: missing: ${need[*]} (Debian: apt-get install ${need[*]})" >&2
        exit 1
    fi
}
if [[ ${1:-} == th ]]; then
    need_packages libthai-dev libthai-data libdatrie1-bin libicu-dev libreoffice-l10n-th gettext python3
fi
if [[ ${1:-} == hebrew || ${1:-} == hebrew-analysis ]]; then
    need_packages hspell zlib1g-dev tesseract-ocr-heb python3
fi
if [[ ${1:-} == ko ]]; then
    need_packages hunspell hunspell-ko debian-faq-ko python3
fi
if [[ ${1:-} == inflection ]]; then
    need_packages hunspell-cs tesseract-ocr-ces manpages-cs python3
fi
if [[ ${1:-} == tamil ]]; then
    need_packages aspell-ta libaspell-dev tesseract-ocr-tam python3
fi
# morph-suggest reads the coverage benchmark's data with a program of its own.
coverage_program=coverage
if [[ ${1:-} == morph-suggest ]]; then
    coverage_program=morph_suggest
    set -- coverage "${@:2}"
fi
if [[ ${1:-} == coverage ]]; then
    case ${2:-} in
        cs) need_packages hunspell-cs tesseract-ocr-ces manpages-cs python3 ;;
        ar) need_packages hunspell-ar tesseract-ocr-ara python3 ;;
        ta) need_packages aspell-ta libaspell-dev tesseract-ocr-tam python3 ;;
        *) echo "usage: scripts/run-bench.sh coverage cs|ar|ta [options]" >&2; exit 2 ;;
    esac
fi
if [[ ${1:-} == ja ]]; then
    need_packages libmecab-dev mecab-ipadic mecab-ipadic-utf8 manpages-ja python3
fi
if [[ ${1:-} == zh ]]; then
    need_packages libicu-dev python3-jieba opencc manpages-zh wamerican python3
fi
if [[ ${1:-} == zh-lattice ]]; then
    need_packages libicu-dev python3-jieba manpages-zh python3
fi
if [[ ${1:-} == hu || ${1:-} == hu-suggest ]]; then
    need=()
    for package in hunspell hunspell-hu manpages-hu python3; do
        dpkg -s "$package" >/dev/null 2>&1 || need+=("$package")
    done
    if [[ ${#need[@]} -gt 0 ]]; then
        if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
            apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
        else
            echo "error: missing: ${need[*]} (Debian: apt-get install ${need[*]})" >&2
            exit 1
        fi
    fi
fi
if [[ $# -eq 0 || $1 == --* || $1 == userdict ]] && [[ ! -r /usr/share/dict/american-english ]]; then
    echo "note: /usr/share/dict/american-english is missing (Debian: wamerican); using a generated word list"
fi

mkdir -p "$dir"
if ! cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNLP_BUILD_BENCH=ON \
        >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log" >&2
    exit 1
fi
if [[ ${1:-} == proof ]]; then
    shift
    for package in hunspell-en-us:/usr/share/hunspell/en_US.dic hunspell-tools:/usr/bin/unmunch; do
        [[ -e ${package#*:} ]] || echo "note: ${package#*:} is missing (Debian: apt-get install ${package%%:*})"
    done
    ninja -C "$dir" -j"$(nproc)" nlp_bench_proof
    exec "$dir/bench/proof" "$@"
fi
if [[ ${1:-} == lookup ]]; then
    shift
    for need in /usr/share/wordnet/index.noun /usr/share/hunspell/en_US.aff; do
        [[ -r $need ]] || { echo "error: missing $need (Debian: wordnet-base, hunspell-en-us)" >&2; exit 1; }
    done
    python3 "$root/tools/wordnet_grammar.py" "$dir/wordnet-grammar.txt"
    ninja -C "$dir" -j"$(nproc)" nlp_bench_lookup
    exec "$dir/bench/lookup" "$dir/wordnet-grammar.txt" "$@"
fi
if [[ ${1:-} == suggest ]]; then
    shift
    need_packages codespell  # its dictionary.txt: misspellings writers made, with their corrections
    ninja -C "$dir" -j"$(nproc)" nlp_bench_suggest
    exec "$dir/bench/suggest" --misspellings /usr/lib/python3/dist-packages/codespell_lib/data/dictionary.txt "$@"
fi
if [[ ${1:-} == hyphenate ]]; then
    shift
    ninja -C "$dir" -j"$(nproc)" nlp_bench_hyphenate
    exec "$dir/bench/hyphenate" "$@"
fi
if [[ ${1:-} == userdict ]]; then
    shift
    ninja -C "$dir" -j"$(nproc)" nlp_bench_userdict
    exec "$dir/bench/userdict" "$@"
fi
if [[ ${1:-} == arabic ]]; then
    shift
    aff=/usr/share/hunspell/ar.aff
    dic=/usr/share/hunspell/ar.dic
    model=/usr/share/tesseract-ocr/5/tessdata/ara.traineddata
    if [[ ! -r $aff || ! -r $dic || ! -r $model ]]; then
        echo "error: missing: hunspell-ar or tesseract-ocr-ara (Debian: apt-get install hunspell-ar tesseract-ocr-ara)" >&2
        exit 1
    fi
    ninja -C "$dir" -j"$(nproc)" nlp_bench_arabic hunspell_to_arabic make_dictionary
    python3 "$root/tools/tesseract_words.py" "$model" >"$dir/ar.frequent"
    "$dir/tools/hunspell_to_arabic" "$aff" "$dic" "$dir/ar.section" "$dir/ar.forms" \
        --closed-class "$root/tools/ar-closed-class.txt" --frequent "$dir/ar.frequent" \
        --morphology "$root/tools/ar-morphology.txt"
    echo zz >"$dir/ar-words.txt"
    "$dir/tools/make_dictionary" "$dir/ar-words.txt" "$dir/ar-engine.dic" --language-index 18 \
        --engine-section "$dir/ar.section" >/dev/null
    python3 "$root/tools/catalogue_words.py" ar >"$dir/ar-running.txt"
    exec "$dir/bench/arabic" "$aff" "$dic" "$dir/ar-engine.dic" "$dir/ar-running.txt" "$@"
fi
# The Hebrew section: hspell's word list through tools/hspell_to_lexicon,
# ranked by the web-text words of tesseract-ocr-heb; the running text is
# the he message catalogues (tools/catalogue_words.py), which neither reads.
hebrew_data() {
    words=/usr/share/hspell/hebrew.wgz
    zcat "$words" >"$dir/he.words"
    zcat "$words.prefixes" >"$dir/he.prefixes"
    zcat "$words.stems" >"$dir/he.stems"
    python3 "$root/tools/tesseract_words.py" /usr/share/tesseract-ocr/*/tessdata/heb.traineddata >"$dir/he-web.words"
    "$dir/tools/hspell_to_lexicon" "$dir/he.words" "$dir/he.prefixes" "$dir/he.stems" "$dir/he.section" "$dir/he.forms" \
        --frequent "$dir/he-web.words"
    echo zz >"$dir/he-words.txt"
    "$dir/tools/make_dictionary" "$dir/he-words.txt" "$dir/he-engine.dic" --language-index 17 \
        --engine-section "$dir/he.section" >/dev/null
    python3 "$root/tools/catalogue_words.py" he >"$dir/he-text.words"
}
if [[ ${1:-} == hebrew ]]; then
    shift
    ninja -C "$dir" -j"$(nproc)" nlp_bench_hebrew hspell_to_lexicon make_dictionary
    hebrew_data
    exec "$dir/bench/hebrew" "$dir/he-engine.dic" "$dir/he-text.words" "$@"
fi
if [[ ${1:-} == hebrew-analysis ]]; then
    shift
    ninja -C "$dir" -j"$(nproc)" nlp_bench_hebrew_analysis hspell_to_lexicon make_dictionary
    hebrew_data
    exec "$dir/bench/hebrew_analysis" "$dir/he-engine.dic" "$dir/he-text.words" "$@"
fi
if [[ ${1:-} == tamil ]]; then
    shift
    ninja -C "$dir" -j"$(nproc)" nlp_bench_tamil aspell_to_tamil make_dictionary
    zcat /usr/share/aspell/ta.cwl.gz >"$dir/ta.cwl"
    python3 "$root/tools/tesseract_words.py" /usr/share/tesseract-ocr/5/tessdata/tam.traineddata >"$dir/ta.frequent"
    "$dir/tools/aspell_to_tamil" "$dir/ta.cwl" "$dir/ta.section" "$dir/ta-words.txt" \
        --closed-class "$root/tools/ta-closed-class.txt" --frequent "$dir/ta.frequent"
    python3 "$root/tools/catalogue_words.py" ta >"$dir/ta-running.txt"
    echo zz >"$dir/ta-zz.txt"
    "$dir/tools/make_dictionary" "$dir/ta-zz.txt" "$dir/ta-engine.dic" --language-index 36 \
        --engine-section "$dir/ta.section" >/dev/null
    exec "$dir/bench/tamil" "$dir/ta-engine.dic" "$dir/ta-running.txt" "$@"
fi
if [[ ${1:-} == inflection ]]; then
    shift
    aff=/usr/share/hunspell/cs_CZ.aff
    dic=/usr/share/hunspell/cs_CZ.dic
    ninja -C "$dir" -j"$(nproc)" nlp_bench_inflection hunspell_to_inflection make_dictionary
    python3 "$root/tools/tesseract_words.py" /usr/share/tesseract-ocr/5/tessdata/ces.traineddata >"$dir/cs.frequent"
    "$dir/tools/hunspell_to_inflection" "$aff" "$dic" "$dir/cs_CZ.inf" "$dir/cs_CZ.forms" \
        --closed-class "$root/tools/cs-closed-class.txt" --frequent "$dir/cs.frequent"
    echo zz >"$dir/inflection-filler.txt"
    "$dir/tools/make_dictionary" "$dir/inflection-filler.txt" "$dir/cs_CZ.dic" --language-index 33 \
        --engine-section "$dir/cs_CZ.inf" >/dev/null
    python3 "$root/tools/hu_man_tokens.py" /usr/share/man/cs >"$dir/cs-man-words.txt"
    exec "$dir/bench/inflection" "$dir/cs_CZ.dic" "$dir/cs-man-words.txt" "$aff" "$dic" "$@"
fi
if [[ ${1:-} == coverage ]]; then
    lang=$2
    shift 2
    ninja -C "$dir" -j"$(nproc)" nlp_bench_$coverage_program hunspell_to_inflection hunspell_to_arabic aspell_to_tamil \
        make_dictionary
    models=/usr/share/tesseract-ocr/5/tessdata
    ranking=(--closed-class "$root/tools/$lang-closed-class.txt" --frequent "$dir/$lang.frequent")
    case $lang in
        cs) model=ces index=33 peer=(/usr/share/hunspell/cs_CZ.aff /usr/share/hunspell/cs_CZ.dic) ;;
        ar) model=ara index=18 peer=(/usr/share/hunspell/ar.aff /usr/share/hunspell/ar.dic) ;;
        ta) model=tam index=36 peer=() ;;
    esac
    python3 "$root/tools/tesseract_words.py" "$models/$model.traineddata" >"$dir/$lang.frequent"
    case $lang in
        cs)
            "$dir/tools/hunspell_to_inflection" "${peer[@]}" "$dir/cs-ranked.section" "$dir/cs-ranked.forms" \
                "${ranking[@]}"
            python3 "$root/tools/hu_man_tokens.py" /usr/share/man/cs >"$dir/cs-running.txt"
            ;;
        ar)
            "$dir/tools/hunspell_to_arabic" "${peer[@]}" "$dir/ar-ranked.section" "$dir/ar-ranked.forms" "${ranking[@]}" \
                --morphology "$root/tools/ar-morphology.txt"
            python3 "$root/tools/catalogue_words.py" ar >"$dir/ar-running.txt"
            ;;
        ta)
            zcat /usr/share/aspell/ta.cwl.gz >"$dir/ta.cwl"
            "$dir/tools/aspell_to_tamil" "$dir/ta.cwl" "$dir/ta-ranked.section" "$dir/ta-ranked-words.txt" "${ranking[@]}"
            python3 "$root/tools/catalogue_words.py" ta >"$dir/ta-running.txt"
            ;;
    esac
    echo zz >"$dir/coverage-filler.txt"
    "$dir/tools/make_dictionary" "$dir/coverage-filler.txt" "$dir/$lang-ranked.dic" --language-index $index \
        --engine-section "$dir/$lang-ranked.section" >/dev/null
    exec "$dir/bench/$coverage_program" $lang "$dir/$lang-ranked.dic" "$dir/$lang-running.txt" "${peer[@]}" "$@"
fi
if [[ ${1:-} == th ]]; then
    shift
    ninja -C "$dir" -j"$(nproc)" nlp_bench_segment_th
    trietool -p /usr/share/libthai thbrk list | cut -f1 >"$dir/thai-words.txt"
    python3 "$root/tools/th_automaton.py" --quiet --trie /usr/share/libthai/thbrk "$dir/thai.aut"
    exec "$dir/bench/segment_th" --section "$dir/thai.aut" --words "$dir/thai-words.txt" "$@"
fi
if [[ ${1:-} == ko ]]; then
    shift
    ninja -C "$dir" -j"$(nproc)" nlp_bench_analyse_ko make_dictionary
    python3 "$root/tools/ko_from_hunspell.py" "$dir/ko-grammar.txt"
    "$dir/tools/make_dictionary" "$dir/ko.dic" --grammar "$dir/ko-grammar.txt" >/dev/null
    zcat /usr/share/doc/debian/FAQ/debian-faq.ko.txt.gz >"$dir/ko-faq.txt"
    exec "$dir/bench/analyse_ko" "$dir/ko.dic" "$dir/ko-faq.txt" "$@"
fi
if [[ ${1:-} == ja ]]; then
    shift
    ninja -C "$dir" -j"$(nproc)" nlp_bench_segment_ja make_dictionary
    python3 "$root/tools/ja_from_ipadic.py" "$dir/ipadic-grammar.txt" "$dir/ipadic.sec"
    "$dir/tools/make_dictionary" "$dir/ipadic.dic" --grammar "$dir/ipadic-grammar.txt" --engine-section "$dir/ipadic.sec"
    python3 "$root/tools/manpage_sentences.py" "$dir/ja-sentences.txt"
    exec "$dir/bench/segment_ja" --dictionary "$dir/ipadic.dic" --sentences "$dir/ja-sentences.txt" "$@"
fi
if [[ ${1:-} == zh ]]; then
    shift
    ninja -C "$dir" -j"$(nproc)" nlp_bench_segment_zh make_dictionary
    printf 'zz\n' >"$dir/zh-words.txt"
    for variant in zh_CN zh_TW; do
        if [[ $variant == zh_CN ]]; then charset=GB2312 index=28 flag=; else charset=BIG5 index=29 flag=--traditional; fi
        python3 "$root/tools/zh_image.py" "$dir/$variant.img" $flag
        "$dir/tools/make_dictionary" "$dir/zh-words.txt" "$dir/$variant.dic" --language-index $index \
            --engine-section "$dir/$variant.img"
        python3 "$root/tools/manpage_sentences.py" "$dir/$variant-sentences.txt" --dir "/usr/share/man/$variant" --max 5000
        jieba=()
        if [[ $variant == zh_CN ]]; then
            # python3-jieba lives in the system interpreter's packages.
            seconds=$(/usr/bin/python3 "$root/bench/segment_zh_jieba.py" "$dir/$variant-sentences.txt" "$dir/$variant-jieba.txt")
            jieba=(--jieba "$dir/$variant-jieba.txt" --jieba-seconds "$seconds")
        fi
        echo "--- $variant"
        "$dir/bench/segment_zh" --dictionary "$dir/$variant.dic" --image "$dir/$variant.img" \
            --sentences "$dir/$variant-sentences.txt" --charset $charset "${jieba[@]}" "$@"
    done
    exit 0
fi
if [[ ${1:-} == zh-lattice ]]; then
    shift
    ninja -C "$dir" -j"$(nproc)" nlp_bench_segment_zh make_dictionary
    python3 "$root/tools/zh_lattice_grammar.py" "$dir/zh-lattice-grammar.txt"
    "$dir/tools/make_dictionary" "$dir/zh-lattice.dic" --grammar "$dir/zh-lattice-grammar.txt"
    python3 "$root/tools/manpage_sentences.py" "$dir/zh_CN-sentences.txt" --dir /usr/share/man/zh_CN --max 5000
    seconds=$(/usr/bin/python3 "$root/bench/segment_zh_jieba.py" "$dir/zh_CN-sentences.txt" "$dir/zh_CN-jieba.txt")
    exec "$dir/bench/segment_zh" --lattice "$dir/zh-lattice.dic" --sentences "$dir/zh_CN-sentences.txt" \
        --charset GB2312 --jieba "$dir/zh_CN-jieba.txt" --jieba-seconds "$seconds" "$@"
fi
if [[ ${1:-} == automaton ]]; then
    shift
    list=/usr/share/dict/american-english
    if [[ $# -gt 0 && $1 != --* ]]; then
        list=$1
        shift
    fi
    ninja -C "$dir" -j"$(nproc)" nlp_bench_verify
    python3 "$root/tools/th_automaton.py" --quiet --words "$list" "$dir/english.aut"
    exec "$dir/bench/verify" "$list" --automaton "$dir/english.aut" "$@"
fi
if [[ ${1:-} == hu || ${1:-} == hu-suggest ]]; then
    bench=$1
    shift
    ninja -C "$dir" -j"$(nproc)" nlp_bench_hu_verify nlp_bench_hu_suggest make_hu_lexicon
    python3 "$root/tools/hu_man_tokens.py" >"$dir/hu-tokens.txt"
    # The lexicon comes from hunspell-hu alone, never from the man pages.
    python3 "$root/tools/hu_from_hunspell.py" "$dir/hu-stems.txt"
    "$dir/tools/make_hu_lexicon" "$dir/hu-stems.lex" --morphology "$root/tools/hu-morphology.txt" \
        --morphology "$dir/hu-stems.txt"
    aff=/usr/share/hunspell/hu_HU.aff
    if [[ $bench == hu-suggest ]]; then
        exec "$dir/bench/hu_suggest" "$dir/hu-stems.lex" "$dir/hu-tokens.txt" "$aff" "${aff%.aff}.dic" "$@"
    fi
    echo "--- the Hungarian man pages (manpages-hu)"
    "$dir/bench/hu_verify" "$dir/hu-stems.lex" "$dir/hu-tokens.txt" "$aff" "${aff%.aff}.dic" "$@"
    echo "--- the Hungarian message catalogues of the installed packages"
    python3 "$root/tools/catalogue_words.py" hu >"$dir/hu-catalogue-words.txt"
    exec "$dir/bench/hu_verify" "$dir/hu-stems.lex" "$dir/hu-catalogue-words.txt" "$aff" "${aff%.aff}.dic" "$@"
fi
if [[ ${1:-} == tokenise ]]; then
    shift
    ninja -C "$dir" -j"$(nproc)" nlp_bench_tokenise
    exec "$dir/bench/tokenise" "$@"
fi
ninja -C "$dir" -j"$(nproc)" nlp_bench_verify
"$dir/bench/verify" "$@"
