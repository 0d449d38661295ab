#!/usr/bin/env bash
# Runs a host in a fresh folder with a copy of the stand-in, a lumio.conf that
# delivers at once (account demo / demo-session, own number 0299990000) and a
# two-page doc.pdf; the folder goes afterwards.
#   with_standin.sh STANDIN_DIR [--copy FILE]... -- COMMAND...
# Files named with --copy are copied in beside the stand-in (a Windows host
# and RavoFax.dll, so that the loader finds them together). The command runs
# in the folder and gets its path as a last argument.
set -euo pipefail
standin=$1; shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$standin/lumioCLIB.dll" "$work/"
while [ "$1" = --copy ]; do cp "$2" "$work/"; shift 2; done
[ "$1" = -- ] && shift
cat >"$work/lumio.conf" <<'CONF'
[service]
own_number = 0299990000
delivery_delay_ms = 0
retry_delay_ms = 0
[demo]
user_id = demo
session_id = demo-session
CONF
printf '%%PDF-1.4\n1 0 obj << /Type /Page >> endobj\n2 0 obj << /Type /Page >> endobj\n%%%%EOF\n' >"$work/doc.pdf"
cd "$work"
"$@" "$work"
