#!/usr/bin/env bash
# Where a redirected run of a million amounts spends its time, in
# nanoseconds per amount by part of the dialogue: perf samples the real
# build (link-time optimised, so each sample is told apart by the function
# it lands in and the source file of the line, inlined code included).
# bench/cost_by_service.sh counts instructions instead; this counts time,
# which is what the ratio to cat is made of.
#
# The source files and function names of each part are listed at the top
# of the Python part; one that takes no sample stops the script with an
# error.
#
# Usage: bench/time_by_part.sh [path/to/varnhold] [seed]   (needs perf)
set -euo pipefail
if ! command -v perf >/dev/null; then
  echo "bench/time_by_part.sh needs perf, Debian's linux-perf (scripts/install-deps installs it)" >&2
  exit 1
fi
binary=$(realpath "${1:-build/varnhold}")
seed=${2:-7}
dir=$(cd "$(dirname "$0")" && pwd)
base=/dev/shm
[[ -d $base && -w $base ]] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/parts.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 "$dir/make_amounts.py" --seed "$seed" "$work/in"
frequency=20000
perf record -q -o "$work/perf.data" -F "$frequency" "$binary" < "$work/in" > "$work/out" 2> /dev/null
perf report -i "$work/perf.data" --no-children --stdio --sort dso,sym,srcfile \
  -F overhead,sample,dso,sym,srcfile -t '|' 2> /dev/null > "$work/report"
# What the build has, for the names that take no sample on this session:
# the source files of its line table and the functions of its symbol table.
readelf --debug-dump=line "$binary" 2> /dev/null | grep -oE '[A-Za-z0-9_.+-]+$' | sort -u \
  > "$work/files"
nm -C "$binary" | cut -d' ' -f3- > "$work/functions"

python3 - "$work/report" "$frequency" "$work/files" "$work/functions" <<'PY'
import sys

# The parts of the dialogue, first match first: a sample is a part's when
# its source file is one of the part's files or its function's name holds
# one of the part's names (inlined code keeps its own source file). Every
# file must be in the build's line table and every name in its functions
# (or take samples): one that is not (renamed, moved, gone) stops the script
# instead of moving its time to the rest, so keep these lists with the code.
PARTS = [
    ("kernel: write and read calls, page faults (what cat pays too)",
     {"dso": ["kernel"]}),
    ("the ordering and the posting loop",
     {"files": ["ordering.cc"]}),
    ("money field hundredths",
     {"files": ["decimal_digits.cc"]}),
    ("number conversion of the reply",
     {"files": ["number_scan.h", "number_scan.cc", "item_conversion.cc", "extended.h",
                "decimal_scaling.h"]}),
    ("number layout (the one writer)",
     {"files": ["template_field.cc"]}),
    ("console output: prompt, echo, posted lines",
     {"files": ["console.h", "console.cc", "platform.h"]}),
    ("template held, scanned, changed",
     {"files": ["templates.h", "templates.cc", "text_value.cc"]}),
    ("byte scans and copies (runtime/byte_scan.h in the vector unit, libc's memmove)",
     {"files": ["byte_scan.h", "emmintrin.h"], "names": ["memmove"]}),
    ("reading and scanning replies (line editor, input glue)",
     {"names": ["LineEntry::", "PromptedInput::"]}),
    ("the ledger's loop, its comparisons",
     {"names": ["StartAndRunLedger"]}),
]
REST = "start, end and the rest"

report, frequency = sys.argv[1], int(sys.argv[2])
built_files = set(open(sys.argv[3]).read().split())
built_functions = open(sys.argv[4]).read()
amounts = 1_000_000

seen = {}

def part(dso, sym, src):
    for label, match in PARTS:
        for kind, field in (("dso", dso), ("files", src), ("names", sym)):
            for name in match.get(kind, []):
                if (name == field) if kind == "files" else (name in field):
                    seen[name] = True
                    return label
    return REST

samples = {}
rest_by_file = {}
for line in open(report):
    fields = [f.strip() for f in line.split("|")]
    if len(fields) < 5 or not fields[1].isdigit():
        continue
    _, count, dso, sym, src = fields[:5]
    key = part(dso, sym, src)
    samples[key] = samples.get(key, 0) + int(count)
    if key == REST:
        rest_by_file[src] = rest_by_file.get(src, 0) + int(count)

def built(kind, name):
    if kind == "files":
        return name in built_files
    return kind == "names" and name in built_functions

# (The kernel takes no sample where perf may not look at it: no name of ours.)
missing = [name for _, match in PARTS for kind, names in match.items() for name in names
           if kind != "dso" and name not in seen and not built(kind, name)]
if missing:
    sys.exit("time_by_part.sh: not in the build (renamed, moved or gone?): " + ", ".join(missing)
             + "; bring the lists at the top of its Python part up to date")

total = sum(samples.values())
ns_per_sample = 1e9 / frequency
print(f"time per amount by part ({total} samples at {frequency} Hz, "
      f"{total * ns_per_sample / amounts:.0f} ns per amount in all):")
for key, count in sorted(samples.items(), key=lambda kv: -kv[1]):
    print(f"  {count * ns_per_sample / amounts:6.1f} ns  {100 * count / total:5.1f}%  {key}")
# Where the rest's time is, so that a new file finds its part.
largest = sorted(rest_by_file.items(), key=lambda kv: -kv[1])[:4]
print("  the rest's largest source files: " + ", ".join(
    f"{src} {count * ns_per_sample / amounts:.1f} ns" for src, count in largest))
PY
