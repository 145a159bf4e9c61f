#!/usr/bin/env bash
# The Debian package is the same bytes however it was built: the program is
# built twice, in two folders of different names, once as Release and once
# as RelWithDebInfo (with debugging information), with the options of the
# given build, and both packages, made with SOURCE_DATE_EPOCH set, must be
# identical. Skipped where dpkg-deb is missing (no package is made then).
# Usage: reproducible_test.sh <build dir>
set -euo pipefail
build=$1
if ! command -v dpkg-deb >/dev/null; then
  echo "dpkg-deb is missing: no package is made, so none is compared"
  exit 77
fi
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
source_dir=$(cached varnhold_SOURCE_DIR)
options=(-G "$(cached CMAKE_GENERATOR)" -DCMAKE_CXX_COMPILER="$(cached CMAKE_CXX_COMPILER)"
  -DVARNHOLD_TESTS=OFF -DVARNHOLD_BENCHMARKS=OFF)
for option in CMAKE_TOOLCHAIN_FILE VARNHOLD_STATIC VARNHOLD_STATIC_CXX_RUNTIME \
              VARNHOLD_HARDENING VARNHOLD_LTO; do
  value=$(cached "$option")
  [[ -z $value ]] || options+=("-D$option=$value")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1767139200  # 2026-12-31
for type in Release RelWithDebInfo; do
  dir=$work/build-$type-$RANDOM
  cmake -S "$source_dir" -B "$dir" -DCMAKE_BUILD_TYPE=$type "${options[@]}" >/dev/null
  cmake --build "$dir" --target varnhold -j 4 >/dev/null
  (cd "$dir" && cpack -G DEB -B "$work/$type" >/dev/null 2>"$work/cpack.log") ||
    { cat "$work/cpack.log"; exit 1; }
done
release=$(echo "$work"/Release/varnhold_*.deb)
debug=$(echo "$work"/RelWithDebInfo/varnhold_*.deb)
if cmp -s "$release" "$debug"; then
  echo "the Release and RelWithDebInfo packages are the same $(wc -c < "$release") bytes"
  exit 0
fi
echo "FAIL: the Release and RelWithDebInfo packages differ"
# Where: the file listings (sizes, modes, times), then the programs.
diff <(dpkg-deb -c "$release") <(dpkg-deb -c "$debug") || true
program() { dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/bin/varnhold; }
cmp <(program "$release") <(program "$debug") || true
exit 1
