#!/bin/sh
# check_install.sh BUILD_DIR WORK_DIR CONSUMER_DIR CC "C_FLAGS" "CMAKE_ARGS" [EMULATOR...]
#
# Installs the build into WORK_DIR/stage, then builds the consumer program in
# CONSUMER_DIR twice against that prefix, once with the compiler and the flags
# pkg-config gives for nlp and once as a CMake project with find_package(nlp),
# and runs each (through EMULATOR when given). C_FLAGS are the build's own
# compiler flags (-m32, sanitizers); CMAKE_ARGS go to the consumer's CMake
# configure (a toolchain file). Fails when any step fails or a consumer does
# not answer as expected.
set -eu
build=$1 work=$2 consumer=$3 cc=$4 cflags=$5 cmake_args=$6
shift 6

rm -rf "$work"
mkdir -p "$work"
stage=$work/stage
cmake --install "$build" --prefix "$stage" >"$work/install.log"

# The installed files a host relies on, and the SONAME the library carries.
for file in include/nlp.h bin/make_dictionary lib/pkgconfig/nlp.pc lib/cmake/nlp/nlpConfig.cmake \
            lib/cmake/nlp/nlpConfigVersion.cmake lib/cmake/nlp/nlpTargets.cmake lib/libnlp.so lib/libnlp.so.1; do
    [ -e "$stage/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
soname=$(readelf -d "$stage/lib/libnlp.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libnlp.so.1 ] || { echo "SONAME is '$soname', not libnlp.so.1" >&2; exit 1; }

check_output() {
    grep -qx 'token: installed' "$1" || { echo "the consumer did not print its tokens:" >&2; cat "$1" >&2; exit 1; }
}

# 1. pkg-config, from the staged prefix alone.
export PKG_CONFIG_PATH="$stage/lib/pkgconfig"
export PKG_CONFIG_LIBDIR="$stage/lib/pkgconfig"
libdir=$(pkg-config --variable=libdir nlp)
# shellcheck disable=SC2046,SC2086
"$cc" $cflags "$consumer/consumer.c" $(pkg-config --cflags --libs nlp) -Wl,-rpath,"$libdir" \
    -o "$work/consumer_pkgconfig"
"$@" "$work/consumer_pkgconfig" >"$work/pkgconfig.out"
check_output "$work/pkgconfig.out"

# 2. find_package(nlp), from the staged prefix alone.
# shellcheck disable=SC2086
cmake -S "$consumer" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$stage" -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_EXE_LINKER_FLAGS="$cflags" $cmake_args >"$work/cmake-configure.log"
cmake --build "$work/cmake" >"$work/cmake-build.log"
"$@" "$work/cmake/nlp_consumer" >"$work/cmake.out"
check_output "$work/cmake.out"
echo "installed into $stage; the consumer built through pkg-config and find_package(nlp) runs"
