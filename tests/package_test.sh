#!/usr/bin/env bash
# What `cmake --install` and the Debian package put on a machine: exactly
# the program and its manual page, in the usual places (the package adds
# its copyright and changelog and compresses the page), and a program that
# runs from there; the package's relations; the packaged program hardened
# (hardening-check) and the package clean for lintian --pedantic (no error
# or warning). The package part is skipped where dpkg-deb is missing, each
# check where its tool is.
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

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >/dev/null 2>"$work/cpack.log" ||
  { cat "$work/cpack.log"; exit 1; }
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
[[ $(field Suggests) == ncurses-term ]] || fail "Suggests: $(field Suggests)"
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

# Depends: the packages of the shared libraries the program loads, as
# dpkg-shlibdeps reads them off it, and the terminfo library's, which it
# loads by name when a terminal's entry is read (the name is in the
# binary); none for a static program.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
readelf=$(cached CMAKE_READELF)
needed=$("${readelf:-readelf}" -d "$work/unpacked/usr/bin/varnhold" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
loaded=$(grep -ao 'libtinfo\.so\.[0-9]*' "$work/unpacked/usr/bin/varnhold" | sort -u || true)
depends=$(field Depends)
if [[ -z $needed ]]; then
  [[ -z $depends ]] || fail "a static program depends on nothing: Depends: $depends"
else
  [[ $depends =~ (^|, )libc6\ \(\>=\ [0-9.]+\) ]] || fail "Depends without libc6: $depends"
  if grep -q '^libtinfo' <<<"$needed$loaded"; then
    [[ $depends =~ (^|, )libtinfo6\ \(\>=\ [0-9.+]+\) ]] || fail "Depends without libtinfo6: $depends"
  fi
fi

if [[ -n $(cached VARNHOLD_SANITIZE) || $(cached CMAKE_BUILD_TYPE) == Debug ||
      $(cached VARNHOLD_HARDENING) == OFF ]]; then
  echo "a sanitized, Debug or unhardened build: its package is not checked for hardening or lint"
  exit $failed
fi
if ! command -v hardening-check >/dev/null; then
  echo "hardening-check is missing (devscripts): the program's hardening is not checked"
elif [[ -z $needed ]]; then
  echo "a static program: hardening-check reads what it checks from the dynamic symbols, skipped"
else
  skipped=()
  if [[ $architecture == amd64 ]]; then
    # The linker marks a program for control-flow protection only when
    # every object in it is marked, the C library's start files too; where
    # those are not (Debian 12), the program's own code is checked instead:
    # main begins at a landing pad.
    compiler=$(cached CMAKE_CXX_COMPILER)
    start_file=$("$compiler" -print-file-name=Scrt1.o)
    if ! "${readelf:-readelf}" -n "$start_file" | grep -q 'x86 feature: IBT, SHSTK'; then
      echo "$start_file has no IBT/SHSTK marking, so no program linked with it has:" \
           "control-flow protection is checked in the program's own code"
      skipped+=(--nocfprotection)
      objdump=$(cached CMAKE_OBJDUMP)
      "${objdump:-objdump}" -d --no-show-raw-insn "$build/varnhold" > "$work/code"
      [[ $(awk '/<main>:$/ { getline; print $2; exit }' "$work/code") == endbr64 ]] ||
        fail "main does not begin with endbr64: built without -fcf-protection?"
    fi
  else
    skipped+=(--nocfprotection)  # the marking checked is x86's
  fi
  hardening-check "${skipped[@]}" "$work/unpacked/usr/bin/varnhold" > "$work/hardening" 2>&1 ||
    fail "hardening-check: $(cat "$work/hardening")"
fi

if ! command -v lintian >/dev/null; then
  echo "lintian is missing: the package is not linted"
else
  suppressed=()
  # A static program embeds the libraries it links, lintian takes a
  # static-pie one for a shared library and calls a plain static one (the
  # cross builds where the C library has no static-pie) an error: all by
  # design of that build.
  [[ -n $needed ]] ||
    suppressed=(--suppress-tags embedded-library,shared-library-lacks-prerequisites,statically-linked-binary)
  tags=$(lintian --pedantic "${suppressed[@]}" "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)
  [[ -z $tags ]] || fail "lintian --pedantic: $tags"
fi

exit $failed
