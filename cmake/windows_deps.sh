#!/usr/bin/env bash
# Builds the Windows build's dependencies as static i686 libraries from Debian's own source
# packages: cmake/windows_deps.sh PREFIX [NAME...]. The prefix has the usual layout (include/,
# lib/, lib/pkgconfig/). A library already built by the same recipe is skipped: a stamp in
# PREFIX/.built names it.
# Sources come through a private apt configuration next to the prefix, made from the system's
# Debian archive entries as deb-src (the security archive serves no sources). To add a library,
# write one build_NAME function and add NAME to `libraries`.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mkdir -p "$1" && cd "$1" && pwd)
shift
work=$prefix.src
toolchain=$top/cmake/i686-mingw.cmake
host=i686-w64-mingw32
jobs=${XOLM_DEPS_JOBS:-$(nproc)}
# x264 (GPL-2-or-later) behind libavcodec's H.264 encoder: XOLM_WITH_X264=OFF leaves it out, as
# the CMake option of that name does.
with_x264=${XOLM_WITH_X264:-ON}
libraries=(openssl libffi googletest benchmark libpng libjpeg soxr x264 ffmpeg libtiff giflib libwebp)
[ "$with_x264" = ON ] || libraries=(openssl libffi googletest benchmark libpng libjpeg soxr ffmpeg libtiff giflib libwebp)
[ $# -gt 0 ] && libraries=("$@")

# Cross tools under the names autoconf-style builds look for.
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/$host/lib/pkgconfig

apt_dir=$work/apt
apt_private() {
  apt-get -q -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/parts" \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
    -o APT::Sandbox::User=root -o Debug::NoLocking=true "$@"
}

# The Debian archive entries of the system's apt sources, as deb-src.
write_source_list() {
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /debian-archive-keyring/ && !/Suites:[^\n]*-security/ {
           gsub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done >"$apt_dir/parts/debian.sources"
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    grep -E '^deb[[:space:]]' | grep -v -- '-security' | grep '/debian' |
    sed -E 's/^deb[[:space:]]/deb-src /' >"$apt_dir/sources.list" || true
}

# Fetches and unpacks Debian's source package PACKAGE; prints the unpacked folder.
fetch_source() {
  local package=$1
  if [ ! -f "$apt_dir/updated" ]; then
    write_source_list
    apt_private update >&2
    touch "$apt_dir/updated"
  fi
  local dir=$work/$package
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt_private source "$package" >&2)
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# cmake_static SOURCE BUILD [cmake args...]: configures a CMake project for the cross build.
cmake_static() {
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DXOLM_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@"
}

build_openssl() {
  local src
  src=$(fetch_source openssl)
  # Debian's pic.patch makes the x86 assembly position-independent in an ELF-only way.
  if [ -f "$src/debian/patches/pic.patch" ] && [ ! -f "$src/.pic-reverted" ]; then
    patch -d "$src" -R -p1 -s <"$src/debian/patches/pic.patch"
    touch "$src/.pic-reverted"
  fi
  # Only libcrypto: the suite uses the cipher library, not TLS.
  (cd "$src" &&
    ./Configure mingw no-shared no-tests --cross-compile-prefix=$host- \
      --prefix="$prefix" --libdir=lib CC=gcc-posix CXX=g++-posix AR=ar RANLIB=ranlib &&
    make -j"$jobs" build_generated &&
    make -j"$jobs" libcrypto.a libcrypto.pc &&
    mkdir -p "$prefix/include/openssl" "$prefix/lib/pkgconfig" &&
    cp include/openssl/*.h "$prefix/include/openssl/" &&
    cp libcrypto.a "$prefix/lib/" && cp libcrypto.pc "$prefix/lib/pkgconfig/")
}

build_libffi() {
  local src
  src=$(fetch_source libffi)
  (cd "$src" && mkdir -p win && cd win &&
    ../configure --host=$host --prefix="$prefix" --disable-shared --enable-static --disable-docs \
      --disable-multi-os-directory &&
    make -j"$jobs" && make install)
}

build_googletest() {
  local src
  src=$(fetch_source googletest)
  cmake_static "$src" "$src/win" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  cmake --build "$src/win" -j "$jobs" && cmake --install "$src/win"
}

build_benchmark() {
  local src
  src=$(fetch_source benchmark)
  # Debian's copy does not ask git for its version: "0.0.0" makes it take the project's own.
  cmake_static "$src" "$src/win" -DGIT_VERSION=0.0.0 -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF
  cmake --build "$src/win" -j "$jobs" && cmake --install "$src/win"
}

build_libpng() {
  local src
  src=$(fetch_source libpng1.6)
  cmake_static "$src" "$src/win" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=OFF
  cmake --build "$src/win" -j "$jobs" --target png_static
  cmake --install "$src/win"
}

build_libjpeg() {
  local src
  src=$(fetch_source libjpeg-turbo)
  cmake_static "$src" "$src/win" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_JAVA=OFF -DCMAKE_ASM_NASM_COMPILER=nasm
  # Only the library: the command-line programs and tests are not needed.
  cmake --build "$src/win" -j "$jobs" --target jpeg-static
  local b=$src/win
  mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
  cp "$b/libjpeg.a" "$prefix/lib/"
  cp "$b/jconfig.h" "$src/jerror.h" "$src/jmorecfg.h" "$src/jpeglib.h" "$prefix/include/"
  sed "s|^prefix=.*|prefix=$prefix|; s|^libdir=.*|libdir=$prefix/lib|; s|^includedir=.*|includedir=$prefix/include|" \
    "$b/pkgscripts/libjpeg.pc" >"$prefix/lib/pkgconfig/libjpeg.pc"
}

build_soxr() {
  local src
  src=$(fetch_source libsoxr)
  cmake_static "$src" "$src/win" -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DWITH_OPENMP=OFF \
    -DWITH_LSR_BINDINGS=OFF -DWITH_VR32=OFF
  cmake --build "$src/win" -j "$jobs" && cmake --install "$src/win" &&
    # The source package installs no pkg-config file; qtlayer finds soxr through one.
    printf '%s\n' "prefix=$prefix" 'libdir=${prefix}/lib' 'includedir=${prefix}/include' '' \
      'Name: soxr' 'Description: high-quality one-dimensional sample-rate conversion' \
      "Version: $(dpkg-parsechangelog -l "$src/debian/changelog" -S Version | cut -d- -f1)" \
      'Libs: -L${libdir} -lsoxr' 'Cflags: -I${includedir}' >"$prefix/lib/pkgconfig/soxr.pc"
}

# The H.264 encoder library behind libavcodec's libx264: the library alone, with its assembly
# (nasm) and Windows threads.
build_x264() {
  local src
  src=$(fetch_source x264)
  (cd "$src" && mkdir -p win && cd win &&
    ../configure --prefix="$prefix" --host=$host --cross-prefix=$host- --enable-static \
      --disable-cli --disable-opencl --bit-depth=8 --chroma-format=all &&
    make -j"$jobs" && make install)
}

# Decoders, and the few encoders the suite writes with: libavcodec with the movie and sound codecs
# the suite reads, the IMA4 sound encoder, the MPEG-4 video encoder and (with x264) the H.264 one;
# libswscale, libavutil, and libavformat without any format or protocol (for its codec tag
# tables). zlib for the PNG decoder. libavfilter with only the buffer source and sink and the two
# filters that make the GIF exporter's palette (the later --enable-avfilter overrides the
# --disable in the shared list).
build_ffmpeg() {
  local src x264=()
  src=$(fetch_source ffmpeg)
  [ "$with_x264" = ON ] && x264=(--enable-gpl --enable-libx264 --enable-encoder=libx264)
  (cd "$src" && mkdir -p win && cd win &&
    ../configure --prefix="$prefix" --enable-cross-compile --cross-prefix=$host- --cc="$CC" \
      --cxx="$CXX" --arch=x86 --target-os=mingw32 --pkg-config=pkg-config --enable-static \
      --disable-shared --disable-programs --disable-doc --disable-debug --disable-autodetect \
      --enable-w32threads --disable-network --disable-everything --enable-avformat \
      --disable-avdevice --disable-avfilter --disable-swresample --disable-postproc \
      --enable-avcodec --enable-avutil --enable-swscale \
      --enable-zlib --enable-decoder=h264,hevc,mpeg4,mpeg2video,prores,mjpeg,qtrle,rawvideo,png \
      --enable-decoder=adpcm_ima_qt --enable-encoder=adpcm_ima_qt \
      --enable-decoder=mpeg1video \
      --enable-parser=h264,hevc,mpeg4video,mpegvideo,mjpeg,png \
      --enable-avfilter --enable-filter=buffer,buffersink,palettegen,paletteuse \
      --enable-encoder=mpeg4 \
      "${x264[@]}" &&
    make -j"$jobs" && make install)
}

# libtiff with its built-in codecs only (no JPEG, zlib or other outside codecs): the TIFF exporter
# writes uncompressed and LZW strips.
build_libtiff() {
  local src
  src=$(fetch_source tiff)
  cmake_static "$src" "$src/win" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
    -Dtiff-docs=OFF -Dcxx=OFF -Djpeg=OFF -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF \
    -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF -Dzlib=OFF -Dpixarlog=OFF
  cmake --build "$src/win" -j "$jobs" && cmake --install "$src/win"
}

# giflib builds with a plain Makefile; only the library and its header are installed.
build_giflib() {
  local src
  src=$(fetch_source giflib)
  (cd "$src" && make -j"$jobs" CC="$CC" AR="$AR" libgif.a &&
    mkdir -p "$prefix/include" "$prefix/lib" &&
    cp gif_lib.h "$prefix/include/" && cp libgif.a "$prefix/lib/")
}

build_libwebp() {
  local src
  src=$(fetch_source libwebp)
  cmake_static "$src" "$src/win" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
    -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
    -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
    -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_USE_THREAD=OFF
  cmake --build "$src/win" -j "$jobs" && cmake --install "$src/win"
}

mkdir -p "$prefix" "$work"
for library in "${libraries[@]}"; do
  # The stamp names the build function's text too, so that a changed recipe builds again.
  stamp="$library $(declare -f "build_$library" | md5sum | cut -c1-12)"
  [ "$library" = ffmpeg ] && [ "$with_x264" != ON ] && stamp+=" without-x264"
  grep -qxF "$stamp" "$prefix/.built" 2>/dev/null && continue
  echo "windows deps: building $library" >&2
  start=$SECONDS
  log=$work/$library.log
  if ! "build_$library" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "windows deps: $library failed; the whole log is $log" >&2
    exit 1
  fi
  echo "$stamp" >>"$prefix/.built"
  echo "windows deps: $library took $((SECONDS - start)) s" >&2
done
