#!/usr/bin/env bash
# The layering as the build enforces it. Each folder's library compiles
# against a tree of links to its own headers and to those of the folders
# below it: an include of a folder below is found, one of a folder above or
# beside is not, and no library sees the whole source tree.
# Usage: tests/layering_test.sh <c++ compiler> <build dir> <source dir>
set -euo pipefail
cxx=$1
build=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# A library, a header it may include, and one it may not.
while read -r library allowed refused; do
  dir=$build/layer_includes/$library
  printf '#include "%s"\n' "$allowed" > "$work/down.cc"
  if ! "$cxx" -std=c++20 -fsyntax-only -I"$dir" "$work/down.cc" 2> "$work/err"; then
    echo "$library cannot include $allowed:"; cat "$work/err"; status=1
  fi
  printf '#include "%s"\n' "$refused" > "$work/up.cc"
  if "$cxx" -std=c++20 -fsyntax-only -I"$dir" "$work/up.cc" 2> "$work/err"; then
    echo "$library can include $refused, which is not below it"; status=1
  elif ! grep -q 'No such file' "$work/err"; then
    echo "$library including $refused fails otherwise than by not finding it:"
    cat "$work/err"; status=1
  fi
done <<'CASES'
varnhold_platform platform/text_screen.h runtime/run_state.h
varnhold_runtime runtime/error.h text/text_value.h
varnhold_numbers numbers/arithmetic.h text/text_value.h
varnhold_text text/text_value.h numbers/arithmetic.h
varnhold_console console/console.h templates/templates.h
varnhold_console platform/platform.h platform/posix/posix_platform.h
varnhold_templates templates/templates.h ledger/ledger.h
varnhold_ledger ledger/ordering.h program/startup.h
varnhold_program program/startup.h platform/posix/posix_platform.h
varnhold_posix platform/posix/renderer.h console/console.h
CASES

# No library's compile line names the source tree itself as a place to
# look for headers.
python3 - "$build/compile_commands.json" "$source" <<'PY' || status=1
import json, shlex, sys
commands, source = sys.argv[1], sys.argv[2].rstrip("/")
bad = []
for entry in json.load(open(commands)):
    words = shlex.split(entry.get("command", ""))
    if not any("/varnhold_" in w and w.endswith(".o") for w in words):
        continue
    for i, w in enumerate(words):
        path = w[2:] if w.startswith("-I") and len(w) > 2 else (words[i + 1] if w in ("-I", "-isystem") else None)
        if path is not None and path.rstrip("/") == source:
            bad.append(entry["file"])
for file in bad:
    print(f"{file} is compiled with the whole source tree on its include path")
sys.exit(1 if bad else 0)
PY
exit $status
