#!/usr/bin/env bash
# The manual page as built: no warnings from mandoc's lint or from man
# itself, the project's version in its header, the options that the real
# binary's --help lists in SYNOPSIS and OPTIONS, and the redirected example
# of EXAMPLES as the real binary prints it, shown the same in the README.
# Usage: man_page_test.sh <varnhold.1> <varnhold binary> <version> <README.md>
set -euo pipefail
page=$1 binary=$2 version=$3 readme=$4
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if ! command -v mandoc >/dev/null || ! command -v man >/dev/null; then
  echo "mandoc or man is missing (scripts/install-deps installs them)"
  exit 77
fi

lint=$(mandoc -T lint "$page" 2>&1) || true
[[ -z $lint ]] || fail "mandoc -T lint: $lint"

warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man -l failed"
[[ -z $warnings ]] || fail "man -l: $warnings"

header=$(grep '^\.TH ' "$page")
[[ $header == *"\"varnhold $version\""* ]] || fail "header without version $version: $header"

# The options --help lists are those of OPTIONS, each in SYNOPSIS too; the
# exit status of a refused argument is in EXIT STATUS and the README's
# table; --version says the page's version.
help=$("$binary" --help) || fail "--help ended with $?"
listed=$(sed -n 's/^ *\(--[a-z]*\)  .*/\1/p' <<<"$help" | sort)
documented=$(sed -n '/^\.SH OPTIONS$/,/^\.SH /s/^\.B \\-\\-\([a-z]\+\)$/--\1/p' "$page" | sort)
[[ -n $listed && $listed == "$documented" ]] ||
  fail "OPTIONS names $(echo $documented), --help lists $(echo $listed)"
synopsis=$(sed -n '/^\.SH SYNOPSIS$/,/^\.SH /p' "$page" | sed 's/\\-/-/g')
for option in $listed; do
  [[ $synopsis == *"$option"* ]] || fail "SYNOPSIS lacks $option"
done
sed -n '/^\.SH "EXIT STATUS"$/,/^\.SH /p' "$page" | grep -qx '\.B 2' ||
  fail "EXIT STATUS lacks status 2"
grep -q '^| 2 |' "$readme" || fail "README.md's exit-status table lacks status 2"
first=$("$binary" --version | head -n 1)
[[ $first == "varnhold $version" ]] || fail "--version says: $first"

# The example: the lines after the `tail -n N` command up to the end of the
# block, with roff's escaped hyphens as typed.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -n '/^\$ tr .*| tail \\-n [0-9]*$/,/^\.EE$/p' "$page" | sed '1d;$d' | sed 's/\\-/-/g' > "$work/expected"
lines=$(sed -n 's/^\$ tr .*| tail \\-n \([0-9]*\)$/\1/p' "$page")
replies=$(sed -n "s/^\\\$ printf \\\\(aq\(.*\)\\\\(aq > replies.txt$/\1/p" "$page" | sed 's/\\-/-/g; s/\\e/\\/g')
[[ -n $lines && -n $replies ]] || fail "no redirected example found"
printf "$replies" > "$work/replies.txt"
"$binary" < "$work/replies.txt" > "$work/transcript.txt" || fail "example run ended with $?"
tr -d '\r' < "$work/transcript.txt" | tail -n "$lines" > "$work/actual"
diff -u "$work/expected" "$work/actual" || fail "the example's transcript differs from the program's"

# The README shows the same session, indented as a code block.
grep -A "$lines" -F "    \$ tr -d '\r' < transcript.txt | tail -n $lines" "$readme" | sed '1d; s/^    //' \
  > "$work/readme" || true
diff -u "$work/actual" "$work/readme" || fail "README.md's redirected example differs from the program's"

exit $failed
