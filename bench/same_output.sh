#!/usr/bin/env bash
# Checks that two builds of the program write the same bytes: a change made
# for speed must not change a single byte of any run's output. Runs both on
# four sessions of a million amounts (the mixes of make_amounts.py) and on
# the hand-made sessions in bench/inputs/ (half-cent ties, -0.004, the "%"
# overflow form, values at and above 2^23, refused replies, the overflow
# error and the end of input), each on both arithmetic paths, and compares
# standard output with cmp. Exit statuses are shown when they differ.
#
# Usage: bench/same_output.sh path/to/varnhold path/to/reference-varnhold
#   COUNT=n   amounts per generated session (default 1000000)
set -euo pipefail
binary=$(realpath "$1")
reference=$(realpath "$2")
count=${COUNT:-1000000}
dir=$(cd "$(dirname "$0")" && pwd)
base=/dev/shm
[[ -d $base && -w $base ]] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/same.XXXXXX")
trap 'rm -rf "$work"' EXIT

inputs=()
seed=11
for mix in typed wide ties rough; do
  python3 "$dir/make_amounts.py" --mix "$mix" --seed "$seed" --count "$count" \
    "$work/$mix.in"
  inputs+=("$work/$mix.in")
  seed=$((seed + 1))
done
inputs+=("$dir"/inputs/*.txt)

failed=0
for input in "${inputs[@]}"; do
  for path in hardware software; do
    env_args=()
    [[ $path == software ]] && env_args=(NO87=)
    status=0
    env "${env_args[@]}" "$binary" < "$input" > "$work/new" || status=$?
    reference_status=0
    env "${env_args[@]}" "$reference" < "$input" > "$work/old" || reference_status=$?
    name="$(basename "$input") ($path, $(wc -c < "$work/old") bytes)"
    if cmp -s "$work/new" "$work/old"; then
      echo "same:    $name"
    else
      echo "DIFFERS: $name: $(cmp "$work/new" "$work/old" 2>&1 | head -1)"
      failed=1
    fi
    if [[ $status != "$reference_status" ]]; then
      echo "         exit status $status, the reference's $reference_status"
    fi
  done
done
exit $failed
