#!/usr/bin/env bash
# Builds the Windows ZIP, checks what it holds, then builds a MinGW host from
# nothing but the ZIP's contents and runs it, and the bundled command with the
# stand-in beside it, under wine.
set -euo pipefail
build=$1 version=$2
src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP -B "$work/pkg" >/dev/null)
zip="$work/pkg/RavoFax-$version-win32.zip"
# File by file: a missing file and a stray one both fail.
diff <(printf '%s\n' README guide.md json.md bin/RavoFax.dll bin/lumio.conf bin/lumioCLIB.dll bin/ravofax.exe \
         bindings/dotnet/RavoFax.cs bindings/python/ravofax.py \
         include/RavoFax.h lib/RavoFax.lib lib/libRavoFax.dll.a | sort) \
     <(cmake -E tar tf "$zip" | grep -v '/$' | sort)
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
# The MSVC import library: short format, one import member per export named
# after the DLL alone, nothing of the build machine inside, and the very file
# the MSVC-style host test links with /SAFESEH.
lib="$work/zip/lib/RavoFax.lib"
test "$(llvm-readobj "$lib" | grep -c '^Format: COFF-import-file')" = 30
test "$(llvm-ar t "$lib" | sort -u)" = RavoFax.dll
! grep -qaF "$(cd "$build" && pwd -P)" "$lib"
! grep -qaF "$(cd "$build/.." && pwd -P)" "$lib"
cmp "$lib" "$build/lib/RavoFax.lib"
i686-w64-mingw32-gcc-posix -std=c89 -pedantic -Werror "$src/main.c" -I"$work/zip/include" \
  -L"$work/zip/lib" -lRavoFax -o "$work/zip/bin/host.exe"
wine "$work/zip/bin/host.exe"
test "$(wine "$work/zip/bin/ravofax.exe" --version | tr -d '\r')" = "ravofax $version"
# No --lib: the command falls back to the stand-in in its own folder.
test "$(cd "$work" && RAVOFAX_USER=demo RAVOFAX_SESSION=demo-session wine "$work/zip/bin/ravofax.exe" --json --quiet jobs | tr -d '\r')" = \
  '{"type":"list","kind":"jobs","items":0,"total":0,"jobs":0}'
echo "zip: ok"
