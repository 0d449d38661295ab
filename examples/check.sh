#!/usr/bin/env bash
# Runs an example against a fresh copy of the stand-in (delivery at once, so
# no state or delay leaks between runs) and checks every outcome it prints.
#   check.sh STANDIN_DIR COMMAND...   (COMMAND gets the library dir and the document)
# The folder is the hosts' tests' own: the stand-in, a lumio.conf for the
# demo account and a two-page doc.pdf, so the partial delivery shows as one.
set -euo pipefail
standin=$1; shift
# The command runs in the folder: it gets "." and the document's name in place
# of the folder's path, which a Windows program under wine could not open.
out=$("$(dirname "$0")/../tests/hosts/with_standin.sh" "$standin" -- \
        bash -c '"${@:1:$#-1}" . doc.pdf' check.sh "$@" | tr -d '\r')
printf '%s\n' "$out"
test "$(head -n 1 <<<"$out")" = "job 1: 2 page(s) to 3 numbers"
# The results come in whatever order the service delivers them.
diff <(tail -n +2 <<<"$out" | sort) - <<'EXPECTED'
0000000001: result 51, 0 page(s)
0000000005: result 55, 1 page(s)
0212345678: result 0, 2 page(s)
EXPECTED
