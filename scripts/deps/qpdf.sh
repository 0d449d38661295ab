# qpdf, for the stand-in's page counts: the static library alone, with its
# native crypto (encrypted documents open without GnuTLS or OpenSSL),
# Debian's zlib for mingw and the libjpeg-turbo recipe.
package=qpdf
version=11.3.0-1+deb12u1
build_dep() {  # source prefix
  local jpeg
  jpeg=$(dep_prefix libjpeg-turbo)
  # Its configure checks link "Advapi32", which only a case-blind file
  # system finds; as spelt here every check would fail.
  sed -i 's/CMAKE_REQUIRED_LIBRARIES Advapi32/CMAKE_REQUIRED_LIBRARIES advapi32/' "$1/CMakeLists.txt"
  # pkg-config sees the cross libraries only, never the build machine's.
  PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR="$jpeg/lib/pkgconfig:/usr/i686-w64-mingw32/lib/pkgconfig" \
  cmake -S "$1" -B "$1/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_DOC=OFF \
    -DUSE_IMPLICIT_CRYPTO=OFF -DREQUIRE_CRYPTO_NATIVE=ON \
    -DINSTALL_EXAMPLES=OFF -DINSTALL_MANUAL=OFF
  # The library is all the stand-in links; the programs and tests are left out.
  cmake --build "$1/build" --target libqpdf -j "$(nproc)"
  cmake --install "$1/build" --component dev
}
