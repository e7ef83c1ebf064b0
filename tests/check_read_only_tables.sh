#!/bin/sh
# check_read_only_tables.sh OBJDUMP READELF LIBRARY
#
# Fails unless the shipped library keeps its replaceable tables read-only:
# the dispatch table and every other table that the test build lets tests
# change must lie in .rodata or .data.rel.ro (made read-only after
# relocation, GNU_RELRO), and none of the test hooks may be in it at all.
# A table the compiler folded away is fine; the dispatch table must be there.
set -eu
LC_ALL=C
export LC_ALL

if [ $# -ne 3 ]; then
    echo "usage: $0 OBJDUMP READELF LIBRARY" >&2
    exit 2
fi
objdump=$1
readelf=$2
library=$3
status=0

symbols=$("$objdump" -t -C "$library")
tables='g_dispatch|g_routes|g_hooks|gRowHandlers|g_lookups|g_segmenters|gOps|g_rows|kDicUserDictRoutes'
found=$(printf '%s\n' "$symbols" | grep -E "::($tables)\$" || true)
case $found in
    *::g_dispatch*) ;;
    *) echo "the dispatch table g_dispatch is not in $library" >&2; status=1 ;;
esac
writable=$(printf '%s\n' "$found" | awk 'NF && $4 != ".rodata" && $4 != ".data.rel.ro"')
if [ -n "$writable" ]; then
    echo "tables in writable sections of $library:" >&2
    printf '%s\n' "$writable" >&2
    status=1
fi

hooks=$(printf '%s\n' "$symbols" | grep -E 'ForTest|g_failCountdown|g_allocations|g_writesBeforeFailure|g_waitScale|g_dirOverride|g_namedOnly' || true)
if [ -n "$hooks" ]; then
    echo "test hooks in $library:" >&2
    printf '%s\n' "$hooks" >&2
    status=1
fi

if ! "$readelf" -lW "$library" | grep -q GNU_RELRO; then
    echo "$library has no GNU_RELRO segment: .data.rel.ro stays writable" >&2
    status=1
fi
exit $status
