#!/usr/bin/env bash
# Runs the whole test suite in three builds, each in its own directory:
#
#   build/release   x86-64, RelWithDebInfo
#   build/sanitize  x86-64, Debug, AddressSanitizer (with leak detection) and
#                   UndefinedBehaviorSanitizer; any report fails the test
#   build/i386      32-bit x86 (-m32, cmake/i386.cmake); every test program
#                   runs under qemu-i386
#
# Each build also builds the example host. Build directories are kept, so a
# rerun only rebuilds what changed. Stops at the first failure.
#
#   scripts/test-all.sh                 all three builds
#   scripts/test-all.sh release i386    just those
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
builds=("$@")
[[ ${#builds[@]} -gt 0 ]] || builds=(release sanitize i386)

summaries=()
started=$SECONDS

# Sets args to the configure options of build $1.
configure_args() {
    case $1 in
        release)  args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
        sanitize) args=(-DCMAKE_BUILD_TYPE=Debug -DNLP_SANITIZE=ON) ;;
        i386)     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/i386.cmake") ;;
        *)        echo "unknown build '$1' (release, sanitize, i386)" >&2; return 1 ;;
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

run_build() {
    local name=$1 dir=$root/build/$1 args log begin
    configure_args "$name"
    begin=$SECONDS
    echo "=== $name: configure, build, test (build/$name)"
    mkdir -p "$dir"
    if ! cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >"$dir/configure.log" 2>&1; then
        cat "$dir/configure.log" >&2
        echo "error: configuring build/$name failed" >&2
        return 1
    fi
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
}

for name in "${builds[@]}"; do
    configure_args "$name"
done

for name in "${builds[@]}"; do
    if [[ $name == sanitize ]]; then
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
echo "all ${#builds[@]} builds passed in $((SECONDS - started))s"
