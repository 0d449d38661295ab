#!/usr/bin/env bash
# Fails unless the DLL imports Windows system DLLs only: the libraries it
# is built with are linked into it, so a host ships it alone.
#   check_imports.sh OBJDUMP DLL
set -euo pipefail
imports=$("$1" -p "$2" | sed -n 's/^\s*DLL Name: //p')
echo "$2 imports: $(echo $imports)"
for dll in $imports; do
  case "${dll,,}" in
    kernel32.dll | msvcrt.dll | advapi32.dll | ws2_32.dll | user32.dll) ;;
    *) echo "not a system DLL: $dll" >&2; exit 1 ;;
  esac
done
