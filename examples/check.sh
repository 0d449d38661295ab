#!/usr/bin/env bash
# Runs an example against a fresh copy of the stand-in (delivery at once, so
# no state or delay leaks between runs) and checks every outcome it prints.
#   check.sh STANDIN_DIR COMMAND...   (COMMAND gets the library dir and the document)
set -euo pipefail
standin=$1; shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$standin/lumioCLIB.dll" "$work/"
cat >"$work/lumio.conf" <<'CONF'
[service]
delivery_delay_ms = 0
retry_delay_ms = 0
[demo]
user_id = demo
session_id = demo-session
CONF
# Two pages, so the partial delivery shows as one. The stand-in reads the
# page tree as PDF readers do, so the file is a whole PDF.
cat >"$work/two-pages.pdf" <<'PDF'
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
out=$(cd "$work" && "$@" . two-pages.pdf | tr -d '\r')
printf '%s\n' "$out"
test "$(head -n 1 <<<"$out")" = "job 1: 2 page(s) to 3 numbers"
# The results come in whatever order the service delivers them.
diff <(tail -n +2 <<<"$out" | sort) - <<'EXPECTED'
0000000001: result 51, 0 page(s)
0000000005: result 55, 1 page(s)
0212345678: result 0, 2 page(s)
EXPECTED
