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
# The stand-in reads the page tree as PDF readers do, so the file is a whole PDF.
cat >"$work/doc.pdf" <<'PDF'
%PDF-1.4
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >> endobj
4 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >> endobj
xref
0 5
0000000000 65535 f 
0000000009 00000 n 
0000000058 00000 n 
0000000121 00000 n 
0000000192 00000 n 
trailer << /Size 5 /Root 1 0 R >>
startxref
263
%%EOF
PDF
cd "$work"
"$@" "$work"
