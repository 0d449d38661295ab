# cpp-httplib, header-only: Debian's binary package splits it into a shared
# library for the host, so the win32 build takes the single header from the
# source package. The tests' loopback file server uses it.
package=cpp-httplib
version=0.11.4+ds-1+deb12u1
build_dep() {  # source prefix
  cmake -S "$1" -B "$1/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" \
    -DHTTPLIB_COMPILE=OFF -DHTTPLIB_USE_OPENSSL_IF_AVAILABLE=OFF -DHTTPLIB_USE_ZLIB_IF_AVAILABLE=OFF \
    -DHTTPLIB_USE_BROTLI_IF_AVAILABLE=OFF -DHTTPLIB_REQUIRE_OPENSSL=OFF
  cmake --build "$1/build"
  cmake --install "$1/build"
}
