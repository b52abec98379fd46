#!/usr/bin/env bash
# Writes cmake/start_order.txt: the client's own functions that run from its
# start until a second after the login page's first paint (callgrind lists
# every function that ran), which an optimised link places side by side
# (lld --symbol-ordering-file), so the start pages in a few hundred kilobytes
# of code instead of most of the program. Names that no longer exist are
# skipped by the link; run this again after the start changes.
#   benchmarks/startup/write_start_order.sh build/release/src/quorvel
set -euo pipefail
client=$(readlink -f "${1:?the client program of an optimised build}")
out="$(cd "$(dirname "$0")/../.." && pwd)/cmake/start_order.txt"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
QT_QPA_PLATFORM=offscreen QUORVEL_EXIT_AFTER_FIRST_PAINT=1000 \
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$home/start.callgrind" "$client" >/dev/null 2>&1
callgrind_annotate --threshold=100 "$home/start.callgrind" \
  | grep -F "[$client]" \
  | sed -E 's/^ *[0-9,]+ +//; s/ +\[[^]]*\]$//; s/^.*:([^:]+)$/\1/' \
  | grep '^_Z' | sort -u >"$out"
echo "$(wc -l <"$out") functions in $out"
