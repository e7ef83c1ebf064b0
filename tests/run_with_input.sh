#!/bin/sh
# run_with_input.sh INPUT COMMAND [ARG...]
# Runs COMMAND with INPUT as its standard input and passes on its exit status.
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 INPUT COMMAND [ARG...]" >&2
    exit 2
fi
input=$1
shift
exec "$@" <"$input"
