#!/bin/sh
# Cross-builds the launcher's libraries for 32-bit Windows as static
# libraries, from Debian's own source packages: TinyXML (with STL), libcurl
# (HTTP and FTP, TLS through Schannel), GoogleTest/GoogleMock,
# Boost.Filesystem, libsodium, libdeflate and zstd, plus the console 7-Zip program as
# PREFIX/bin/7z.exe. Usage: windows-deps.sh PREFIX. Each is built once; a stamp in
# PREFIX/stamps marks it done.
set -eu
prefix=$1
work="$prefix/../work"
mkdir -p "$prefix/stamps" "$prefix/include" "$prefix/lib" "$work"
prefix=$(cd "$prefix" && pwd)
work=$(cd "$work" && pwd)
host=i686-w64-mingw32
root=$(cd "$(dirname "$0")/.." && pwd)
cc=$host-gcc-posix
cxx=$host-g++-posix
jobs=$(nproc)

# Source packages through a private apt state, so the machine's own sources
# and lists stay untouched.
apt_state="$work/apt"
apt_private() {
  apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_state/parts" \
    -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache="$apt_state/cache" -o Debug::NoLocking=1 "$@"
}
fetch_source() {  # fetch_source PACKAGE -> the unpacked folder in $work
  if [ ! -f "$apt_state/updated" ]; then
    mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
    mkdir -p "$apt_state/parts"
    [ -f /etc/apt/sources.list ] && sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt_state/parts/main.list"
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && sed -n 's/^Types:.*deb\b.*/Types: deb-src/p;/^Types:/!p' "$f" >"$apt_state/parts/${f##*/}"
    done
    apt_private update >/dev/null
    : >"$apt_state/updated"
  fi
  if ! (cd "$work" && apt_private source --download-only "$1" >/dev/null 2>&1); then
    # The mirror may lack the newest upload of a package (a security update
    # whose source it does not carry): the newest version it serves.
    fetched=
    for version in $(apt-cache -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_state/parts" \
        -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache="$apt_state/cache" showsrc "$1" 2>/dev/null |
        sed -n 's/^Version: //p' | sort -rV); do
      if (cd "$work" && apt_private source --download-only "$1=$version" >/dev/null 2>&1); then
        echo "windows-deps: $1 from its source $version" >&2
        fetched=1
        break
      fi
    done
    [ -n "$fetched" ] || { echo "windows-deps: cannot fetch the source of $1" >&2; exit 1; }
  fi
  dsc=$(ls "$work"/"$1"_*.dsc | head -n1)
  out="$work/src-$1"
  rm -rf "$out"
  dpkg-source --no-check -x "$dsc" "$out" >/dev/null
  echo "$out"
}

done_stamp() { [ -f "$prefix/stamps/$1" ]; }
stamp() { : >"$prefix/stamps/$1"; echo "windows-deps: $1 ready" >&2; }

if ! done_stamp tinyxml; then
  src=$(fetch_source tinyxml)
  b="$work/build-tinyxml"; rm -rf "$b"; mkdir -p "$b"
  for f in tinyxml.cpp tinystr.cpp tinyxmlerror.cpp tinyxmlparser.cpp; do
    $cxx -O2 -DTIXML_USE_STL -c "$src/$f" -o "$b/${f%.cpp}.o"
  done
  $host-ar rcs "$prefix/lib/libtinyxml.a" "$b"/*.o
  cp "$src"/tinyxml.h "$src"/tinystr.h "$prefix/include/"
  stamp tinyxml
fi

cmake_cross() {  # cmake_cross SOURCE BUILD [options...]
  s=$1; b=$2; shift 2
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DLAUNCHER_WIN32_DEPS="$prefix" \
    -DCMAKE_CROSSCOMPILING_EMULATOR= "$@" >/dev/null
  cmake --build "$b" -j"$jobs" >/dev/null
  cmake --install "$b" >/dev/null
}

if ! done_stamp curl; then
  src=$(fetch_source curl)
  cmake_cross "$src" "$work/build-curl" -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF \
    -DCURL_USE_LIBPSL=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DENABLE_MANUAL=OFF \
    -DHTTP_ONLY=OFF -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DCURL_DISABLE_TELNET=ON \
    -DCURL_DISABLE_DICT=ON -DCURL_DISABLE_FILE=ON -DCURL_DISABLE_TFTP=ON -DCURL_DISABLE_RTSP=ON \
    -DCURL_DISABLE_POP3=ON -DCURL_DISABLE_IMAP=ON -DCURL_DISABLE_SMTP=ON -DCURL_DISABLE_GOPHER=ON \
    -DCURL_DISABLE_MQTT=ON -DCURL_DISABLE_SMB=ON -DENABLE_UNIX_SOCKETS=OFF
  stamp curl
fi

if ! done_stamp gtest; then
  src=$(fetch_source googletest)
  cmake_cross "$src" "$work/build-gtest" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
  stamp gtest
fi

if ! done_stamp boost; then
  src=$(fetch_source boost1.74)
  # Debian's repacked tarball lacks the generated parser of the build tool.
  (cd "$src/tools/build/src/engine" && [ -f jamgram.cpp ] || bison -y -d -o jamgram.cpp jamgram.y >/dev/null 2>&1 || true)
  (cd "$src" && ./bootstrap.sh --with-libraries=filesystem,system >/dev/null 2>&1)
  echo "using gcc : mingw : $cxx ;" >"$work/user-config.jam"
  (cd "$src" && ./b2 -q -j"$jobs" --user-config="$work/user-config.jam" toolset=gcc-mingw \
    target-os=windows address-model=32 architecture=x86 threading=multi link=static runtime-link=static \
    variant=release --with-filesystem --with-system --prefix="$prefix" --layout=system install >/dev/null 2>&1)
  stamp boost
fi

if ! done_stamp libsodium; then
  src=$(fetch_source libsodium)
  b="$work/build-libsodium"; rm -rf "$b"; mkdir -p "$b"
  # Debian's source carries no generated configure.
  (cd "$src" && autoreconf -fi >/dev/null 2>&1)
  # Stack protection would pull in libssp, which the static programs lack.
  (cd "$b" && "$src/configure" --host=$host --prefix="$prefix" --disable-shared --enable-static \
    --disable-ssp --with-pic=no CC=$cc >/dev/null && make -j"$jobs" >/dev/null && make install >/dev/null)
  stamp libsodium
fi

if ! done_stamp libdeflate; then
  src=$(fetch_source libdeflate)
  b="$work/build-libdeflate"; rm -rf "$b"; mkdir -p "$b"
  # Plain C whose own Makefile is not worth running here: the portable code and the x86 paths.
  for f in "$src"/lib/*.c "$src"/lib/x86/*.c; do
    $cc -O2 -I"$src" -c "$f" -o "$b/$(basename "$f" .c).o"
  done
  $host-ar rcs "$prefix/lib/libdeflate.a" "$b"/*.o
  cp "$src"/libdeflate.h "$prefix/include/"
  stamp libdeflate
fi

if ! done_stamp zstd; then
  src=$(fetch_source libzstd)
  b="$work/build-zstd"; rm -rf "$b"; mkdir -p "$b"
  # The library's compressor and decompressor, single-threaded, without the
  # x86-64 assembly.
  for f in "$src"/lib/common/*.c "$src"/lib/compress/*.c "$src"/lib/decompress/*.c; do
    $cc -O2 -DZSTD_DISABLE_ASM -c "$f" -o "$b/$(basename "$f" .c).o"
  done
  $host-ar rcs "$prefix/lib/libzstd.a" "$b"/*.o
  cp "$src"/lib/zstd.h "$src"/lib/zstd_errors.h "$prefix/include/"
  stamp zstd
fi

if ! done_stamp 7zip; then
  src=$(fetch_source 7zip)
  log="$work/build-7zip.log"
  # Alone2 is the bundle with every format built in, as Debian's own 7zz; Debian's source has no RAR
  # code. Upstream's gcc makefile links statically for MinGW but expects to run on Windows itself,
  # hence the explicit tool names and mkdir.
  if ! (cd "$src/CPP/7zip/Bundles/Alone2" && make -j"$jobs" -f ../../cmpl_gcc.mak IS_MINGW=1 DISABLE_RAR=1 \
      CC=$cc CXX=$cxx RC=$host-windres MY_MKDIR="mkdir -p" LFLAGS_STRIP=-s >"$log" 2>&1); then
    tail -n 40 "$log" >&2
    exit 1
  fi
  mkdir -p "$prefix/bin"
  cp "$src/CPP/7zip/Bundles/Alone2/b/g/7zz.exe" "$prefix/bin/7z.exe"
  stamp 7zip
fi
