# cpp-httplib, for the stand-in's loopback file server. Debian's
# libcpp-httplib-dev ships the header split from its implementation, which
# lives in a Linux shared library; for Windows the implementation is compiled
# here the same way, as a static library without HTTPS or compression.
package=cpp-httplib
version=0.11.4+ds-1+deb12u1
build_dep() {  # source prefix
  cmake -S "$1" -B "$1/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" \
    -DHTTPLIB_COMPILE=ON -DBUILD_SHARED_LIBS=OFF \
    -DHTTPLIB_USE_OPENSSL_IF_AVAILABLE=OFF -DHTTPLIB_USE_ZLIB_IF_AVAILABLE=OFF \
    -DHTTPLIB_USE_BROTLI_IF_AVAILABLE=OFF
  cmake --build "$1/build" -j "$(nproc)"
  cmake --install "$1/build"
}
