#!/usr/bin/env bash
# What `cmake --install` and the Debian package put on a machine: exactly
# the program and its manual page, in the usual places (the package adds
# its copyright and changelog and compresses the page), and a program that
# runs from there. The package part is skipped where dpkg-deb is missing.
# Usage: package_test.sh <build dir> <version>
# VARNHOLD_LAUNCHER, when set, runs the program (an emulator for a build
# for another processor); VARNHOLD_ARCHITECTURE, when set, is the Debian
# architecture the package must name (arm64 for a build for aarch64).
set -euo pipefail
build=$1 version=$2
failed=0
fail() { echo "FAIL: $*"; failed=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every file below a root, as sorted relative paths.
files_below() { (cd "$1" && find . -type f -o -type l | sort); }

DESTDIR=$work/staged cmake --install "$build" --prefix /opt/varnhold >/dev/null
expected_install=$'./opt/varnhold/bin/varnhold\n./opt/varnhold/share/man/man1/varnhold.1'
[[ $(files_below "$work/staged") == "$expected_install" ]] ||
  fail "cmake --install put other files: $(files_below "$work/staged")"

printf '100\r\n25.50\r\n0\r\nN\r\n' > "$work/replies"
${VARNHOLD_LAUNCHER:-} "$work/staged/opt/varnhold/bin/varnhold" < "$work/replies" > "$work/transcript" ||
  fail "the installed program ended with $?"
grep -q $'^Final Total:         \\$125.50\r$' "$work/transcript" ||
  fail "the installed program's transcript lacks its total"

if ! command -v dpkg-deb >/dev/null; then
  echo "dpkg-deb is missing: the package is not checked"
  exit $failed
fi

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null
architecture=$(dpkg-deb -f "$work"/package/varnhold_*.deb Architecture)
deb=$work/package/varnhold_${version}_${architecture}.deb
[[ -f $deb ]] || fail "no package varnhold_${version}_${architecture}.deb: $(ls "$work/package")"
[[ -f $deb ]] || exit 1
[[ -z ${VARNHOLD_ARCHITECTURE:-} || $architecture == "$VARNHOLD_ARCHITECTURE" ]] ||
  fail "the package names the architecture $architecture, not $VARNHOLD_ARCHITECTURE"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == varnhold ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ -z $(field Depends) ]] || fail "a static program depends on nothing: $(field Depends)"
description=$(field Description)
[[ $(head -n 1 <<<"$description") == "balance a bank-account register at the terminal" ]] ||
  fail "Description synopsis: $(head -n 1 <<<"$description")"
(($(wc -l <<<"$description") > 2)) || fail "Description has no long text"

listing=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected_package=$'./usr/bin/varnhold\n./usr/share/doc/varnhold/changelog.gz\n./usr/share/doc/varnhold/copyright\n./usr/share/man/man1/varnhold.1.gz'
[[ $listing == "$expected_package" ]] || fail "package files: $listing"
mode=$(dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/varnhold" { print $1 }')
[[ $mode == -rwxr-xr-x ]] || fail "program mode $mode"

dpkg-deb -x "$deb" "$work/unpacked"
# The manual page as the build made it, compressed as Debian's are.
gzip -dc "$work/unpacked/usr/share/man/man1/varnhold.1.gz" | cmp -s - "$build/varnhold.1" ||
  fail "the packaged manual page is not the built one"
gzip -dc "$work/unpacked/usr/share/doc/varnhold/changelog.gz" |
  grep -q "^varnhold ($version) " || fail "the changelog does not name version $version"
file_type=$(od -An -tx1 -N4 "$work/unpacked/usr/bin/varnhold" | tr -d ' ')
[[ $file_type == 7f454c46 ]] || fail "the packaged program is not an ELF file"

# The copyright file is in Debian's machine-readable form, and its licence
# is the text of LICENSE at the top of the source tree.
copyright=$work/unpacked/usr/share/doc/varnhold/copyright
source_dir=$(sed -n 's/^varnhold_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
[[ $(head -n 1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "copyright file's first line: $(head -n 1 "$copyright")"
grep -qx 'Files: \*' "$copyright" && grep -qx 'License: Expat' "$copyright" ||
  fail "copyright file without its Files stanza under the Expat (MIT) licence"
holders=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qxF "Copyright: $holders" "$copyright" || fail "copyright file does not name $holders"
# The stand-alone licence paragraph, its lines unindented (" ." is an empty
# line), against LICENSE from its permission notice on.
awk '/^License: / { text = "" } /^ / { line = substr($0, 2); text = text (line == "." ? "" : line) "\n" }
     END { printf "%s", text }' "$copyright" > "$work/notice"
sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | cmp -s - "$work/notice" ||
  fail "the copyright file's licence text is not LICENSE's"

exit $failed
