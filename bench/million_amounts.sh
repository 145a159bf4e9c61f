#!/usr/bin/env bash
# Times a redirected run of a million amounts beside cat copying the same
# output, and a short session beside an empty process (/bin/true). Prints
# the figures.
#
# Both figures are paired: each round runs the program and then its
# yardstick, one after the other, and takes the ratio of the two times; the
# figure printed is the median of the rounds' ratios, so a machine whose
# speed drifts (other work starting or stopping) moves both halves of a
# round alike. The program and cat write to files on the same file system
# (a tmpfs where there is one), so both pay the same kernel work per byte.
#
# Usage: bench/million_amounts.sh [path/to/varnhold] [seed]
#   ROUNDS=n   rounds of each pairing (default 21)
#   KEEP=dir   also keep the input and the output in dir
set -euo pipefail
binary=$(realpath "${1:-build/varnhold}")
seed=${2:-7}
rounds=${ROUNDS:-21}
dir=$(dirname "$0")
base=/dev/shm
[[ -d $base && -w $base ]] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/million.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$dir/make_amounts.py" --seed "$seed" "$work/in"
printf '1000\n0\nN\n' > "$work/short"

python3 - "$binary" "$work" "$rounds" <<'PY'
import os, statistics, sys, time

binary, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])

def run(argv, stdin, stdout):
    """Starts argv with the given files as standard input and output and
    waits for it; gives the wall time in seconds."""
    with open(stdin, "rb") as i, open(stdout, "wb") as o:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, i.fileno(), 0),
                                           (os.POSIX_SPAWN_DUP2, o.fileno(), 1)])
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) < 0:
        sys.exit(f"{argv[0]} ended by a signal")
    return elapsed

def paired(a, b, rounds, runs_per_round=1):
    """Median of the per-round ratios of a's time to b's, and the median
    time of each per run."""
    ratios, a_times, b_times = [], [], []
    a(), b()  # warm the page cache and the binaries
    for _ in range(rounds):
        ta = sum(a() for _ in range(runs_per_round)) / runs_per_round
        tb = sum(b() for _ in range(runs_per_round)) / runs_per_round
        ratios.append(ta / tb)
        a_times.append(ta)
        b_times.append(tb)
    return (statistics.median(ratios), statistics.median(a_times),
            statistics.median(b_times), min(ratios), max(ratios))

source, out, copy = f"{work}/in", f"{work}/out", f"{work}/copy"
cat = "/bin/cat" if os.path.exists("/bin/cat") else "/usr/bin/cat"

def program():
    return run([binary], source, out)

def copying():
    return run([cat, out], "/dev/null", copy)

ratio, t_run, t_cat, low, high = paired(program, copying, rounds)
size = os.path.getsize(out)
amounts = 1_000_000
print(f"million amounts: {t_run * 1e3:.1f} ms for {size / 1e6:.1f} MB of output"
      f" ({t_run * 1e9 / amounts:.0f} ns per amount); cat copying it: "
      f"{t_cat * 1e3:.1f} ms; paired ratio {ratio:.2f} "
      f"(median of {rounds} rounds, {low:.2f} to {high:.2f})")

short = f"{work}/short"
true = "/bin/true" if os.path.exists("/bin/true") else "/usr/bin/true"
ratio, t_start, t_true, low, high = paired(
    lambda: run([binary], short, "/dev/null"),
    lambda: run([true], short, "/dev/null"), rounds, runs_per_round=20)
print(f"short session: {t_start * 1e6:.0f} us; empty process (/bin/true): "
      f"{t_true * 1e6:.0f} us; paired ratio {ratio:.2f} "
      f"(median of {rounds} rounds of 20 runs each, {low:.2f} to {high:.2f})")
PY

# The peak of the process itself: a child started from the timing script
# would be charged with the script's own memory.
if [[ -x /usr/bin/time ]]; then
  peak=$( { /usr/bin/time -f %M "$binary" < "$work/in" > /dev/null; } 2>&1 )
  echo "peak resident memory of the million-amount run: $peak KB"
fi

if [[ -n ${KEEP:-} ]]; then
  mkdir -p "$KEEP"
  cp "$work/in" "$work/out" "$KEEP/"
fi
