#!/usr/bin/env bash
# Builds the library and the example host in build/release (the same build
# scripts/test-all.sh uses) and runs the host on examples/sample.txt.
#
#   scripts/run-example.sh [function-code]      (default 0x103; 0x102 without post-processing)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=$root/build/release
mkdir -p "$dir"
if ! cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log" >&2
    exit 1
fi
ninja -C "$dir" -j"$(nproc)" nlp_host
"$dir/examples/nlp_host" "${1:-0x103}" <"$root/examples/sample.txt"
