#!/usr/bin/env bash
# Where a redirected run's instructions go, by the service the ledger calls:
# instructions per amount for each, counted by callgrind on a session of
# typed amounts. The figures say which part of the dialogue to make cheaper;
# bench/million_amounts.sh says how fast the whole run is.
#
# The program is built again for this without link-time optimisation, so
# that each service stays a function whose cost callgrind can add up (with
# it the services melt into the ledger's loop). Its total is within a few
# per cent of the real build's; the per-service shares are what to read.
#
# Usage: bench/cost_by_service.sh [source dir] [amounts]
#   (default: this tree, 200000 amounts; needs valgrind)
set -euo pipefail
dir=$(cd "$(dirname "$0")" && pwd)
source=$(realpath "${1:-$dir/..}")
amounts=${2:-200000}
work=$(mktemp -d "${TMPDIR:-/tmp}/cost.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake -S "$source" -B "$work/build" -G Ninja -DVARNHOLD_LTO=OFF -DVARNHOLD_TESTS=OFF \
  -DVARNHOLD_BENCHMARKS=OFF > "$work/configure.log"
cmake --build "$work/build" --target varnhold > "$work/build.log"
python3 "$dir/make_amounts.py" --seed 7 --count "$amounts" "$work/in"
valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$work/build/varnhold" \
  < "$work/in" > /dev/null 2> "$work/valgrind.log"
callgrind_annotate --inclusive=yes --threshold=100 "$work/cg" > "$work/annotated"

python3 - "$work/annotated" "$amounts" <<'PY'
import re, sys

annotated, amounts = sys.argv[1], int(sys.argv[2])
# The inclusive count of each function, by its name without arguments.
inclusive = {}
total = 0
for line in open(annotated):
    m = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+(\S.*)$", line)
    if not m:
        continue
    count = int(m.group(1).replace(",", ""))
    where = m.group(2)
    if where.startswith("PROGRAM TOTALS"):
        total = count
        continue
    name = where.split(":", 1)[-1].split("(", 1)[0]
    inclusive[name] = max(inclusive.get(name, 0), count)

def cost(*names):
    return sum(inclusive.get("varnhold::" + n, 0) for n in names)

reply = cost("PromptedInput::InputBegin", "PromptedInput::InputItemSingle",
             "PromptedInput::InputEnd")
conversion = cost("ConvertNumericItem")
begin = cost("TemplatePrinter::BeginTemplate", "TemplatePrinter::BeginOtherConstant",
             "TemplatePrinter::BeginOtherTemplate")
printed = cost("TemplatePrinter::PrintTemplatedItem")
layout = cost("MoneyLine::LayOutInPlace", "MoneyLine::LayOut", "LayoutCents")
digits = cost("SingleInCents")
posting = cost("PostAmounts")
parts = [
    ("the reply read, echoed and ended (InputBegin..InputEnd, less conversion)",
     reply - conversion),
    ("the reply's conversion to a Single", conversion),
    ("the ordering (OrderAmounts)", cost("OrderAmounts")),
    ("the posting loop itself (PostAmounts less its money lines)",
     max(posting - begin - printed, 0)),
    ("a money line's hundredths (SingleInCents)", digits),
    ("a money line's layout (MoneyLine)", layout),
    ("the template held or changed (BeginTemplate)", begin),
    ("a money line to the Console (PrintTemplatedItem less the two above)",
     max(printed - layout - digits, 0)),
    ("entry number and request (PrintIntItem, PrintTextItem)",
     cost("Console::PrintIntItem", "Console::PrintTextItem")),
]
named = sum(c for _, c in parts)
parts.append(("the rest (the ledger's loop, start, end)", total - named))
print(f"instructions per amount, {amounts} typed amounts, built without LTO:")
for label, c in parts:
    print(f"  {c / amounts:7.0f}  {100 * c / total:5.1f}%  {label}")
print(f"  {total / amounts:7.0f}  100.0%  in all")
PY
