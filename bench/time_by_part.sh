#!/usr/bin/env bash
# Where a redirected run of a million amounts spends its time, in
# nanoseconds per amount by part of the dialogue: perf samples the real
# build (link-time optimised, so each sample is told apart by the function
# it lands in and the source file of the line, inlined code included).
# bench/cost_by_service.sh counts instructions instead; this counts time,
# which is what the ratio to cat is made of.
#
# Usage: bench/time_by_part.sh [path/to/varnhold] [seed]   (needs perf)
set -euo pipefail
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

python3 - "$work/report" "$frequency" <<'PY'
import sys

report, frequency = sys.argv[1], int(sys.argv[2])
amounts = 1_000_000
conversion_files = ("number_scan.h", "number_scan.cc", "item_conversion.cc",
                    "extended.h", "decimal_scaling.h", "powers_of_ten.h")
output_files = ("console.h", "console.cc", "platform.h", "charconv.h", "span")
held_files = ("templates.h", "templates.cc", "text_space.cc", "text_value.cc",
              "text_value.h")

def part(dso, sym, src):
    if "kernel" in dso:
        return "kernel: write and read calls, page faults (what cat pays too)"
    if "Order" in sym and "Wide" in sym:
        return "the exchange sort's ranks and passes"
    if src in ("decimal_digits.cc", "decimal_digits.h"):
        return "money line hundredths"
    if src in conversion_files:
        return "number conversion of the reply"
    if "MoneyLine::" in sym or "LayoutCents" in sym or src == "template_field.cc":
        return "money line layout"
    if src in output_files or "Console::" in sym:
        return "console output: prompt, echo, posted lines"
    if "TemplatePrinter::" in sym or src in held_files:
        return "template held, scanned, changed"
    if "LineEntry::" in sym or "PromptedInput::" in sym:
        return "reading and scanning replies (line editor, input glue)"
    if "LedgerMain" in sym or "StartAndRunLedger" in sym:
        return "the ledger's loop, posting additions, comparisons"
    return "start, end and the rest"

samples = {}
for line in open(report):
    fields = [f.strip() for f in line.split("|")]
    if len(fields) < 5 or not fields[1].isdigit():
        continue
    _, count, dso, sym, src = fields[:5]
    key = part(dso, sym, src)
    samples[key] = samples.get(key, 0) + int(count)

total = sum(samples.values())
ns_per_sample = 1e9 / frequency
print(f"time per amount by part ({total} samples at {frequency} Hz, "
      f"{total * ns_per_sample / amounts:.0f} ns per amount in all):")
for key, count in sorted(samples.items(), key=lambda kv: -kv[1]):
    print(f"  {count * ns_per_sample / amounts:6.1f} ns  {100 * count / total:5.1f}%  {key}")
PY
