#!/usr/bin/env bash
# Builds the libraries the web build links, for WebAssembly, from Debian's own
# source packages: build/web-deps/prefix holds their headers and static libraries.
# Everything is reused when present; delete build/web-deps to start over.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
DEPS="$ROOT/build/web-deps"
PREFIX="$DEPS/prefix"
JOBS="${JOBS:-5}"
mkdir -p "$DEPS/src" "$PREFIX"
# emcc runs JavaScript tools that Debian installs as node modules outside node's own path.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# Source packages come from the archives this machine already installs from:
# every enabled "deb" entry becomes a "deb-src" entry in a private apt tree.
apt_tree() {
  local etc="$DEPS/apt/etc" lists="$DEPS/apt/lists"
  mkdir -p "$etc/sources.list.d" "$lists/partial" "$DEPS/apt/cache/archives/partial"
  : >"$etc/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' /etc/apt/sources.list >"$etc/sources.list"
  fi
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk 'BEGIN{RS="";ORS="\n\n"} /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/(^|\n)Enabled:[ ]*no/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" \
      >"$etc/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$f" >"$etc/sources.list.d/$(basename "$f")"
  done
  APT_OPTS=(-o "Dir::Etc::SourceList=$etc/sources.list" -o "Dir::Etc::SourceParts=$etc/sources.list.d"
            -o "Dir::State::Lists=$lists" -o "Dir::Cache=$DEPS/apt/cache" -o "Debug::NoLocking=1")
  if [ ! -e "$DEPS/apt/updated" ]; then
    apt-get "${APT_OPTS[@]}" update -qq
    touch "$DEPS/apt/updated"
  fi
}

# fetch <source package>: unpacks it once into src/<package>, prints the folder.
fetch() {
  local pkg="$1" dir="$DEPS/src/$1"
  if [ ! -e "$dir/.fetched" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get "${APT_OPTS[@]}" source -qq "$pkg" >/dev/null 2>"$dir/fetch.log") ||
      { cat "$dir/fetch.log" >&2; echo "web deps: cannot fetch the source of $pkg" >&2; exit 1; }
    touch "$dir/.fetched"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1
}

# cmake_dep <name> <source package> [cmake options...]
cmake_dep() {
  local name="$1" pkg="$2"; shift 2
  [ -e "$DEPS/$name.done" ] && return 0
  local src; src="$(fetch "$pkg")"
  echo "web deps: building $name"
  emcmake cmake -S "$src" -B "$DEPS/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$DEPS/$name.log" 2>&1 &&
    cmake --build "$DEPS/build/$name" -j"$JOBS" >>"$DEPS/$name.log" 2>&1 &&
    cmake --install "$DEPS/build/$name" >>"$DEPS/$name.log" 2>&1 ||
    { tail -n 30 "$DEPS/$name.log" >&2; echo "web deps: $name failed, see $DEPS/$name.log" >&2; exit 1; }
  touch "$DEPS/$name.done"
}

# SQLite: the amalgamation is generated from the source tree with tclsh.
sqlite_dep() {
  [ -e "$DEPS/sqlite.done" ] && return 0
  local src; src="$(fetch sqlite3)"
  echo "web deps: building sqlite"
  local b="$DEPS/build/sqlite"
  mkdir -p "$b" "$PREFIX/include" "$PREFIX/lib"
  (cd "$b" && "$src/configure" --disable-tcl --disable-readline >"$DEPS/sqlite.log" 2>&1 &&
     make sqlite3.c >>"$DEPS/sqlite.log" 2>&1 &&
     emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
       -DSQLITE_DEFAULT_MEMSTATUS=0 >>"$DEPS/sqlite.log" 2>&1 &&
     emar rcs "$PREFIX/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h sqlite3ext.h "$PREFIX/include/") ||
    { tail -n 30 "$DEPS/sqlite.log" >&2; echo "web deps: sqlite failed" >&2; exit 1; }
  touch "$DEPS/sqlite.done"
}

apt_tree
# Fetch every source at once; builds follow in dependency order.
for p in libsdl2 libsdl2-ttf libsdl2-mixer freetype box2d sqlite3 libxml2; do fetch "$p" >/dev/null & done
wait
cmake_dep sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
cmake_dep freetype freetype -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_ZLIB=ON
cmake_dep sdl2_ttf libsdl2-ttf -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
cmake_dep sdl2_mixer libsdl2-mixer -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON
cmake_dep box2d box2d -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
sqlite_dep
cmake_dep libxml2 libxml2 -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_LZMA=OFF \
  -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_THREADS=ON -DLIBXML2_WITH_HTTP=OFF \
  -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF
# JSON is header-only: Debian's headers, copied so no host include folder is searched.
[ -d "$PREFIX/include/nlohmann" ] || cp -r /usr/include/nlohmann "$PREFIX/include/"
echo "web deps: ready in $PREFIX"
