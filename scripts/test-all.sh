#!/usr/bin/env bash
# Runs the whole test suite in three builds, each in its own directory:
#
#   build/release   x86-64, RelWithDebInfo
#   build/sanitize  x86-64, Debug, AddressSanitizer (with leak detection) and
#                   UndefinedBehaviorSanitizer; any report fails the test.
#                   Locals never set are filled with a byte pattern
#                   (-ftrivial-auto-var-init=pattern), so a read of one
#                   changes an answer instead of passing by luck
#   build/i386      32-bit x86 (-m32, cmake/i386.cmake); every test program
#                   runs under qemu-i386
#
# Each build also builds the example host; warnings are errors in every
# build (NLP_WERROR) and debug sections are compressed (NLP_COMPRESS_DEBUG).
# Build directories are kept, so a rerun only rebuilds what changed, unless
# NLP_DISCARD_BUILDS=1 (set by .ci/run): then each step's build directory is
# removed once the step has passed, so the suite needs room for one build at
# a time. Each step first prints the free space of the disk it builds on.
# Stops at the first failure.
#
# First the tables step: each table generator in tools/ regenerates its
# tables in memory (--check) and fails when tables/ differs from them.
#
# The tsan step (build/tsan, x86-64 with ThreadSanitizer) builds only the
# library and the test of sessions on several threads (threads_test) and
# runs it; any report of ThreadSanitizer fails it.
#
# Then the fuzz step (build/fuzz, clang with libFuzzer, ASan and UBSan): the
# dictionary, user-dictionary, text-export, text word-list, request,
# automaton, grammar-section, inflection, source-reader, Hungarian lexicon, Japanese-section, Arabic-section, Hebrew-section, Hebrew user-list, Tamil-lexicon and Chinese-image fuzz targets share about 120 s (NLP_FUZZ_SECONDS), each on a seed corpus written by its seed program. Any crash or sanitizer report fails
# it; without clang's libFuzzer runtime the step is skipped with a note.
#
#   scripts/test-all.sh                 the tables step, all three builds, the tsan and the fuzz step
#   scripts/test-all.sh release i386    just those (tables, tsan and fuzz name those steps)
#   NLP_JOBS=3 scripts/test-all.sh      builds and runs tests three at a time (default: every core)
#   NLP_DISCARD_BUILDS=1 scripts/test-all.sh
#                                       removes each build directory once its step passed
#   NLP_REQUIRE_DATA=1 scripts/test-all.sh
#                                       a real-data test that misses its Debian data or a
#                                       program its converter runs fails instead of skipping
#                                       (.ci/run sets it)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${NLP_JOBS:-$(nproc)}
builds=("$@")
[[ ${#builds[@]} -gt 0 ]] || builds=(tables release sanitize i386 tsan fuzz)
fuzz_seconds=${NLP_FUZZ_SECONDS:-120}

summaries=()
started=$SECONDS

# Sets args to the configure options of build $1.
configure_args() {
    case $1 in
        release)  args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
        sanitize) args=(-DCMAKE_BUILD_TYPE=Debug -DNLP_SANITIZE=ON) ;;
        i386)     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/i386.cmake") ;;
        tables)   args=() ;;
        tsan)     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNLP_TSAN=ON) ;;
        fuzz)     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNLP_FUZZ=ON -DNLP_BUILD_TESTS=OFF
                        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
        *)        echo "unknown build '$1' (tables, release, sanitize, i386, tsan, fuzz)" >&2; return 1 ;;
    esac
}

# Fails unless every given file is a 32-bit ELF object, so the i386 build
# cannot quietly turn into a second 64-bit one.
require_elf32() {
    local file
    for file in "$@"; do
        if ! [[ $(readelf -h "$file") =~ Class:[[:space:]]*ELF32 ]]; then
            echo "error: $file is not a 32-bit ELF file" >&2
            return 1
        fi
    done
}

# Configures build $1 in build/$1 (warnings are errors); on failure prints
# the configure log and fails.
configure_build() {
    local name=$1 dir=$root/build/$1 args
    configure_args "$name"
    mkdir -p "$dir"
    if ! cmake -S "$root" -B "$dir" -G Ninja -DNLP_WERROR=ON -DNLP_COMPRESS_DEBUG=ON "${args[@]}" \
            >"$dir/configure.log" 2>&1; then
        cat "$dir/configure.log" >&2
        echo "error: configuring build/$name failed" >&2
        return 1
    fi
}

# Prints the free space where the builds go, so a log shows how close a
# step came to filling the disk.
report_disk() {
    mkdir -p "$root/build"
    echo "disk: $(df -h --output=avail "$root/build" | tail -1 | tr -d ' ') free under build/, $(df -h --output=avail "${TMPDIR:-/tmp}" | tail -1 | tr -d ' ') under ${TMPDIR:-/tmp}"
}

# Removes build directory $1 after its step passed when NLP_DISCARD_BUILDS=1.
discard_build() {
    if [[ ${NLP_DISCARD_BUILDS:-0} == 1 ]]; then
        rm -rf "${root:?}/build/$1"
    fi
}

run_build() {
    local name=$1 dir=$root/build/$1 log begin
    begin=$SECONDS
    echo "=== $name: configure, build, test (build/$name)"
    report_disk
    configure_build "$name"
    ninja -C "$dir" -j"$jobs"
    if [[ $name == i386 ]]; then
        local programs
        mapfile -t programs < <(find "$dir/tests" -type f -name '*_test' -perm -u+x)
        require_elf32 "$dir/libnlp.so" "$dir/examples/nlp_host" "${programs[@]}"
    fi
    log=$dir/ctest.log
    ctest --test-dir "$dir" -j"$jobs" --output-on-failure --no-tests=error --timeout 300 \
        2>&1 | tee "$log"
    summaries+=("$(printf '%-9s %s  (%ds)' "$name:" \
        "$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)" $((SECONDS - begin)))")
    discard_build "$name"
}

for name in "${builds[@]}"; do
    configure_args "$name"
done

# True when clang can link a libFuzzer program (the runtime comes with
# Debian's libclang-rt-14-dev).
have_libfuzzer() {
    local probe
    command -v clang++ >/dev/null 2>&1 || return 1
    probe=$(mktemp -d)
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
        >"$probe/probe.cpp"
    if clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
        rm -rf "$probe"
        return 0
    fi
    rm -rf "$probe"
    return 1
}

# Runs fuzz target $1 for $3 seconds in build/fuzz/$1 on the seeds that
# program $2 writes.
fuzz_one() {
    local dir=$root/build/fuzz target=$1 seeder=$2 seconds=$3 work
    work=$dir/$target
    rm -rf "$work"
    mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
    "$dir/fuzz/$seeder" "$work/seeds"
    cp "$work"/seeds/* "$work/corpus/"
    (cd "$work" && "$dir/fuzz/$target" "$work/corpus" -max_total_time="$seconds" -max_len=16384 \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
        >"$work/fuzz.log" 2>&1) || {
        tail -40 "$work/fuzz.log" >&2
        echo "error: the fuzz target $target failed; inputs are in build/fuzz/$target/artifacts" >&2
        return 1
    }
    summaries+=("$(printf '%-9s %s %s' "fuzz:" "$target" "$(grep -E '^Done [0-9]+ runs' "$work/fuzz.log" | tail -1)")")
}

# Builds the fuzz targets and their seed writers and fuzzes each for its
# share of $fuzz_seconds seconds in build/fuzz.
run_fuzz() {
    local dir=$root/build/fuzz begin share
    begin=$SECONDS
    share=$(( (fuzz_seconds + 15) / 16 ))
    report_disk
    echo "=== fuzz: dictionary loader, user-dictionary store, text export, text word lists, requests, automaton, grammar sections, inflection control block, source readers, the Hungarian lexicon, Japanese sections, Arabic sections, Hebrew sections, Hebrew user word lists, Tamil lexicons and Chinese images, ${share}s each (build/fuzz)"
    if ! have_libfuzzer; then
        echo "note: clang with its libFuzzer runtime is missing (clang, libclang-rt-14-dev): fuzz step skipped"
        summaries+=("$(printf '%-9s %s' "fuzz:" "skipped: no libFuzzer runtime")")
        return 0
    fi
    configure_build fuzz
    ninja -C "$dir" -j"$jobs" dict_load_fuzz dict_seed_corpus add_open_fuzz add_seed_corpus \
        text_export_fuzz export_seed_corpus text_list_fuzz text_list_seed_corpus request_fuzz request_seed_corpus \
        automaton_fuzz automaton_seed_corpus ana_sections_fuzz ana_seed_corpus inf_load_fuzz inf_seed_corpus \
        source_read_fuzz source_seed_corpus \
        hu_lexicon_fuzz hu_lexicon_seed_corpus \
        ja_section_fuzz ja_seed_corpus \
        ar_load_fuzz ar_seed_corpus \
        he_section_fuzz he_seed_corpus \
        he_userlist_fuzz he_userlist_seed_corpus \
        ta_lexicon_fuzz ta_seed_corpus \
        zh_image_fuzz zh_seed_corpus
    fuzz_one dict_load_fuzz dict_seed_corpus "$share"
    fuzz_one add_open_fuzz add_seed_corpus "$share"
    fuzz_one text_export_fuzz export_seed_corpus "$share"
    fuzz_one text_list_fuzz text_list_seed_corpus "$share"
    fuzz_one request_fuzz request_seed_corpus "$share"
    fuzz_one automaton_fuzz automaton_seed_corpus "$share"
    fuzz_one ana_sections_fuzz ana_seed_corpus "$share"
    fuzz_one inf_load_fuzz inf_seed_corpus "$share"
    fuzz_one source_read_fuzz source_seed_corpus "$share"
    fuzz_one hu_lexicon_fuzz hu_lexicon_seed_corpus "$share"
    fuzz_one ja_section_fuzz ja_seed_corpus "$share"
    fuzz_one ar_load_fuzz ar_seed_corpus "$share"
    fuzz_one he_section_fuzz he_seed_corpus "$share"
    fuzz_one he_userlist_fuzz he_userlist_seed_corpus "$share"
    fuzz_one ta_lexicon_fuzz ta_seed_corpus "$share"
    fuzz_one zh_image_fuzz zh_seed_corpus "$share"
    summaries+=("$(printf '%-9s %ds in all' "fuzz:" $((SECONDS - begin)))")
    discard_build fuzz
}

# Builds the library and threads_test with ThreadSanitizer in build/tsan and
# runs the test; a data race (or any other report) stops it and fails the step.
run_tsan() {
    local dir=$root/build/tsan begin=$SECONDS log
    echo "=== tsan: the library and threads_test with ThreadSanitizer (build/tsan)"
    report_disk
    configure_build tsan
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    ninja -C "$dir" -j"$jobs" threads_test
    log=$dir/threads_test.log
    if ! "$dir/tests/core/threads_test" 2>&1 | tee "$log"; then
        unset TSAN_OPTIONS
        echo "error: threads_test failed under ThreadSanitizer (build/tsan/threads_test.log)" >&2
        return 1
    fi
    unset TSAN_OPTIONS
    summaries+=("$(printf '%-9s %s  (%ds)' "tsan:" "$(grep -E '^\[  PASSED  \]' "$log" | tail -1)" $((SECONDS - begin)))")
    discard_build tsan
}

# Runs every table generator's --check (without writing bytecode into tools/).
run_tables() {
    local begin=$SECONDS generator
    echo "=== tables: the generators' checks against tables/"
    for generator in "$root"/tools/gen_*.py; do
        PYTHONDONTWRITEBYTECODE=1 python3 "$generator" --check >/dev/null
    done
    summaries+=("$(printf '%-9s %s  (%ds)' "tables:" "tables/ matches its generators" $((SECONDS - begin)))")
}

for name in "${builds[@]}"; do
    if [[ $name == tables ]]; then
        run_tables
    elif [[ $name == fuzz ]]; then
        run_fuzz
    elif [[ $name == tsan ]]; then
        run_tsan
    elif [[ $name == sanitize ]]; then
        # Exported for the build too: test discovery runs the test programs.
        # Leak checking is on; UBSan stops at its first report (the code is
        # also compiled with -fno-sanitize-recover), so the test fails.
        export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1
        export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
        run_build "$name"
        unset ASAN_OPTIONS UBSAN_OPTIONS
    else
        run_build "$name"
    fi
done
echo
echo "=== summary"
printf '%s\n' "${summaries[@]}"
echo "all ${#builds[@]} steps passed in $((SECONDS - started))s"
