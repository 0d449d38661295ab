# libjpeg-turbo, for qpdf (which links a JPEG library whether or not a
# document needs it): the static library only, without the SIMD code (no
# assembler needed; the stand-in never decodes an image).
package=libjpeg-turbo
version=1:2.1.5-2
build_dep() {  # source prefix
  cmake -S "$1" -B "$1/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JAVA=OFF
  cmake --build "$1/build" -j "$(nproc)"
  cmake --install "$1/build"
}
