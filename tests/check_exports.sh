#!/bin/sh
# check_exports.sh NM LIBRARY
#
# Fails unless the dynamic symbols LIBRARY defines are exactly the entry
# points below: one missing or one extra is an error. Only code and data
# symbols count; the linker's own markers (_init, _fini, _end, ...) and
# absolute version-node symbols are ignored.
set -eu
LC_ALL=C
export LC_ALL

if [ $# -ne 2 ]; then
    echo "usage: $0 NM LIBRARY" >&2
    exit 2
fi
nm=$1
library=$2

expected=$(sort <<'LIST'
NlpEntry
NlpGetNextToken
NlpGetPrevToken
NlpGetTokenType
NlpGetTokenLen
NlpGetContent
NlpGetString
NlpGetStringAddr
NlpGetStringFlag
NlpGetNumTrail
NlpGetBeginType
NlpGetComponent
NlpGetNumComponent
NlpGetFirstProperty
NlpGetNextProperty
NlpGetPval
NlpIsDelimiter
NlpSetDelimTable
NlpQryDelimTable
NlpRegisterCodePage
NlpMixedMode
NlpSetSearchPath
NlpQrySearchPath
NlpSetDictDef
NlpFindDicts
RuxSearchPath
LIST
)

# nm -D --defined-only prints "[address] TYPE NAME[@VERSION]".
listing=$("$nm" -D --defined-only "$library")
actual=$(printf '%s\n' "$listing" |
    awk 'NF >= 2 && $(NF-1) ~ /^[BbDdGgRrSsTtVvWwiu]$/ { sub(/@.*/, "", $NF); print $NF }' |
    grep -Ev '^(_init|_fini|_edata|_end|__bss_start|_DYNAMIC|_GLOBAL_OFFSET_TABLE_)$' |
    sort -u)

if [ "$actual" = "$expected" ]; then
    echo "OK: $library exports exactly the $(printf '%s\n' "$expected" | wc -l) entry points"
    exit 0
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '%s\n' "$expected" >"$tmp/expected"
printf '%s\n' "$actual" >"$tmp/actual"
echo "FAIL: exports of $library differ from the expected list" >&2
comm -23 "$tmp/expected" "$tmp/actual" | sed 's/^/  missing: /' >&2
comm -13 "$tmp/expected" "$tmp/actual" | sed 's/^/  extra:   /' >&2
exit 1
