# libtiff, for the stand-in's page counts: the static C library with its
# built-in codecs (CCITT G3/G4 among them). Counting pages reads only the
# image directories, so no outside codec library is linked.
package=tiff
version=4.5.0-6+deb12u4
build_dep() {  # source prefix
  cmake -S "$1" -B "$1/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" \
    -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
    -Dcxx=OFF -Dzlib=OFF -Dlibdeflate=OFF -Dpixarlog=OFF -Djpeg=OFF -Dold-jpeg=OFF -Djbig=OFF \
    -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dsphinx=OFF
  cmake --build "$1/build" -j "$(nproc)"
  cmake --install "$1/build"
}
