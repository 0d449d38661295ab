#!/usr/bin/env bash
# Builds the Windows ZIP, then a MinGW host from nothing but the ZIP's
# contents, and runs it under wine.
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP -B "$work/pkg" >/dev/null)
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$work"/pkg/RavoFax-*-win32.zip)
i686-w64-mingw32-gcc-posix -std=c89 -pedantic -Werror "$src/main.c" -I"$work/zip/include" \
  -L"$work/zip/lib" -lRavoFax -o "$work/zip/bin/host.exe"
wine "$work/zip/bin/host.exe"
