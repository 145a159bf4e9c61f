#!/usr/bin/env bash
# Times a redirected run of a million amounts beside cat copying the same
# output, and start-up beside an empty process. Prints the figures.
# Usage: bench/million_amounts.sh [path/to/varnhold]
set -euo pipefail
binary=${1:-build/varnhold}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/in" <<'PY'
import random, sys
random.seed(7)
lines = ["1000"]
left = 1_000_000
while left:
    n = min(99, left)
    left -= n
    lines += [f"{random.randint(-99999, 99999) / 100:.2f}" or "1" for _ in range(n)]
    lines += ["0", "y" if left else "N"]
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY

best() {  # best of 5 wall-clock runs of "$@", in seconds
  python3 - "$@" <<'PY'
import subprocess, sys, time
times = []
for _ in range(5):
    start = time.perf_counter()
    subprocess.run(sys.argv[1], shell=True, check=False)
    times.append(time.perf_counter() - start)
print(f"{min(times):.4f}")
PY
}

run=$(best "$binary < $work/in > $work/out")
cat_time=$(best "cat $work/out > $work/copy")
empty=$(best "for i in \$(seq 200); do /bin/true; done")
start=$(best "for i in \$(seq 200); do $binary < /dev/null > /dev/null; done")
size=$(stat -c %s "$work/out")
max_rss=$( { /usr/bin/time -f %M "$binary" < "$work/in" > /dev/null; } 2>&1 )
python3 - <<PY
run, cat, empty, start = $run, $cat_time, $empty, $start
print(f"million amounts: {run:.3f} s for {$size/1e6:.1f} MB of output; cat copying it: {cat:.3f} s; ratio {run/cat:.2f}")
print(f"start-up (200 runs): {start:.3f} s; empty process (200 runs): {empty:.3f} s; ratio {start/empty:.2f}")
print(f"peak resident memory of the million-amount run: {$max_rss} KB")
PY
