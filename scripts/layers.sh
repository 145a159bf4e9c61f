# The layering of cmake/layers.txt for the shell scripts that check it;
# sourced, with $root the top of the source tree. Gives:
#   layer_folders      the folders, bottom first
#   layer_below[f]     the folders right below f
#   layer_visible f    f and every folder below it, one a line
#   layer_library f    f's library (varnhold_posix for platform/posix)
#   layer_of path      the folder a source path (or an included path) is in,
#                      empty when it is in none
layer_folders=()
declare -A layer_below=()
while IFS= read -r line; do
  [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
  if ! [[ $line =~ ^([a-z/]+):([a-z/ ]*)$ ]]; then
    echo "cmake/layers.txt: not a layer line: $line" >&2
    exit 1
  fi
  layer_folders+=("${BASH_REMATCH[1]}")
  layer_below[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
done < "$root/cmake/layers.txt"

layer_visible() {
  local folder=$1 below
  echo "$folder"
  for below in ${layer_below[$folder]}; do layer_visible "$below"; done | sort -u
}

layer_library() { echo "varnhold_${1##*/}"; }

layer_of() {
  local dir=${1%/*}
  [[ $dir == "$1" ]] && return 0
  [[ -n ${layer_below[$dir]+x} ]] && echo "$dir"
  return 0
}
