#!/bin/sh
# check_layers.sh SOURCE_DIR
#
# Fails when a library source includes a header of a layer above its own.
# The layers, bottom first, are the folders in the order the top-level
# CMakeLists.txt adds them; a file may include from its own folder and from
# any folder before it ("nlp.h" and the system headers from anywhere).
set -eu
root=${1:?usage: check_layers.sh SOURCE_DIR}
cd "$root"
layers=$(sed -n 's/^add_subdirectory(\([a-z_]*\))$/\1/p' CMakeLists.txt |
         grep -v -x -e examples -e tools -e bench -e fuzz -e tests)
# shellcheck disable=SC2086
grep -H '^#include "[^"]*/' $(for layer in $layers; do ls "$layer"/*.h "$layer"/*.cpp 2>/dev/null; done) |
awk -v layers="$layers" '
    BEGIN { n = split(layers, order, /[ \n]+/); for (i = 1; i <= n; i++) rank[order[i]] = i }
    {
        file = $0; sub(/:.*/, "", file)
        own = file; sub(/\/.*/, "", own)
        inc = $0; sub(/^[^"]*"/, "", inc); sub(/\/.*/, "", inc)
        if (!(inc in rank) || rank[inc] > rank[own]) {
            printf "%s includes from %s/, which is not below %s/\n", file, inc, own
            bad = 1
        }
    }
    END { exit bad }'
