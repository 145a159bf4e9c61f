#!/usr/bin/env bash
# The layering as the build enforces it. Each folder's library compiles
# against a tree of links to its own headers and to those of the folders
# below it in cmake/layers.txt: an include of a folder below is found, one
# of a folder above or beside is not, and no library sees the whole source
# tree.
# Usage: tests/layering_test.sh <c++ compiler> <build dir> <source dir>
set -euo pipefail
cxx=$1
build=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# The layering of cmake/layers.txt, as scripts/check-includes reads it.
root=$source
source "$source/scripts/layers.sh"

# A header of each folder (app has none).
declare -A header_of=()
for folder in "${layer_folders[@]}"; do
  header=$(cd "$source" && ls "$folder"/*.h 2> /dev/null | grep -v '_probe\.h$' | head -1 || true)
  [[ -n $header ]] && header_of[$folder]=$header
done

# Each library finds a header of its own folder and of every folder below
# it, and none of a folder above or beside it.
for folder in "${layer_folders[@]}"; do
  [[ $folder == app ]] && continue
  library=$(layer_library "$folder")
  dir=$build/layer_includes/$library
  visible=" $(layer_visible "$folder" | tr '\n' ' ') "
  for other in "${!header_of[@]}"; do
    header=${header_of[$other]}
    printf '#include "%s"\n' "$header" > "$work/probe.cc"
    if [[ $visible == *" $other "* ]]; then
      if ! "$cxx" -std=c++20 -E -o /dev/null -I"$dir" "$work/probe.cc" 2> "$work/err"; then
        echo "$library cannot include $header:"; cat "$work/err"; status=1
      fi
    elif "$cxx" -std=c++20 -E -o /dev/null -I"$dir" "$work/probe.cc" 2> "$work/err"; then
      echo "$library can include $header, which is not below it"; status=1
    elif ! grep -q 'No such file' "$work/err"; then
      echo "$library including $header fails otherwise than by not finding it:"
      cat "$work/err"; status=1
    fi
  done
done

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
