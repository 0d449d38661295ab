# SQLite for the stand-in's store. Debian's source package is the full tree,
# not the one-file amalgamation: that is generated on the build machine (the
# generator is a Tcl script, hence tclsh), then compiled with the toolchain
# through a small CMake project of our own, so the toolchain's flags apply.
package=sqlite3
version=3.40.1-2+deb12u2
build_dep() {  # source prefix
  local src=$1 prefix=$2 gen=$1/amalgamation
  command -v tclsh >/dev/null || { echo "tclsh is missing: run scripts/setup"; return 1; }
  mkdir -p "$gen"
  (cd "$gen" && "$src/configure" --disable-tcl --disable-readline --disable-editline && make sqlite3.c)
  cat >"$gen/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(sqlite3 C)
add_library(sqlite3 STATIC sqlite3.c)
# No extension loading (nothing is ever loaded from a path at run time), no
# double-quoted string literals, no memory statistics the stand-in never reads.
target_compile_definitions(sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0
  SQLITE_DEFAULT_MEMSTATUS=0)
install(TARGETS sqlite3 ARCHIVE DESTINATION lib)
install(FILES sqlite3.h sqlite3ext.h DESTINATION include)
CMAKE
  cmake -S "$gen" -B "$gen/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --build "$gen/build" -j "$(nproc)"
  cmake --install "$gen/build"
}
