#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds and runs a host
# against it with find_package and with pkg-config; then checks what the .deb
# and the tarball hold, and that the command and the stand-in work from the
# unpacked tarball.
set -euo pipefail
build=$1 version=$2
src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$src" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
LD_LIBRARY_PATH="$work/prefix/lib" "$work/cmake/consumer"
export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
cc "$src/main.c" $(pkg-config --cflags --libs ravofax) -o "$work/pc-consumer"
LD_LIBRARY_PATH="$work/prefix/lib" "$work/pc-consumer"

# The packages, file by file: a missing file and a stray one both fail.
(cd "$build" && cpack -G "DEB;TGZ" -B "$work/pkg" >/dev/null)
expected() {
  printf '%s\n' bin/ravofax include/RavoFax.h lib/libRavoFax.so lib/libRavoFax.so.0 "lib/libRavoFax.so.$version" \
    lib/cmake/RavoFax/RavoFaxConfig.cmake lib/cmake/RavoFax/RavoFaxConfigVersion.cmake \
    lib/cmake/RavoFax/RavoFaxTargets.cmake lib/pkgconfig/ravofax.pc \
    lib/ravofax/standin/lumioCLIB.dll lib/ravofax/standin/lumio.conf share/doc/RavoFax/README share/doc/RavoFax/guide.md share/doc/RavoFax/json.md \
    share/RavoFax/bindings/dotnet/RavoFax.cs share/RavoFax/bindings/python/ravofax.py \
    share/man/man1/ravofax.1.gz share/bash-completion/completions/ravofax share/zsh/vendor-completions/_ravofax
}
files() { grep -v '/$' | grep -v 'RavoFaxTargets-.*\.cmake$' | sed "s#^$1##" | sort; }
diff <(expected | sort) <(tar tzf "$work/pkg/RavoFax-$version-linux-x86_64.tar.gz" | files "RavoFax-$version-linux-x86_64/")
diff <(expected | sort) <(dpkg-deb -c "$work/pkg/ravofax_${version}_amd64.deb" | awk '!/^d/ {print $6}' | files ./usr/)

mkdir "$work/tgz"
tar xzf "$work/pkg/RavoFax-$version-linux-x86_64.tar.gz" -C "$work/tgz"
tree="$work/tgz/RavoFax-$version-linux-x86_64"
readelf -d "$tree/lib/libRavoFax.so.$version" | grep -q "SONAME.*\[libRavoFax.so.${version%%.*}\]"
# No LD_LIBRARY_PATH: the command finds the module and the stand-in by itself.
test "$("$tree/bin/ravofax" --version)" = "ravofax $version"
test "$(cd "$work" && RAVOFAX_USER=demo RAVOFAX_SESSION=demo-session "$tree/bin/ravofax" --json --quiet jobs)" = \
  '{"type":"list","kind":"jobs","items":0,"total":0,"jobs":0}'
# The Python binding as shipped, loading the module of the same tree.
RAVOFAX_LIBRARY="$tree/lib/libRavoFax.so.$version" python3 -B -c '
import sys; sys.path.insert(0, sys.argv[1]); import ravofax
assert ravofax.lib().VelomaIsInit() == 0' "$tree/share/RavoFax/bindings/python"

# The .deb's man page as man shows it, and its bash completion completing.
mkdir "$work/deb"
dpkg-deb -x "$work/pkg/ravofax_${version}_amd64.deb" "$work/deb"
MANPAGER=cat man -M "$work/deb/usr/share/man" ravofax | grep -q -- '--to-file'
test "$(bash -c "source '$work/deb/usr/share/bash-completion/completions/ravofax'
  COMP_WORDS=(ravofax inb); COMP_CWORD=1; _ravofax; echo \"\${COMPREPLY[*]}\"")" = inbox
echo "packages: ok"
