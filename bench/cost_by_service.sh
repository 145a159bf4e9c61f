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
# The functions each service is counted by are listed at the top of the
# Python part; a name the run does not have stops the script with an error.
#
# Usage: bench/cost_by_service.sh [source dir] [amounts]
#   (default: this tree, 200000 amounts; needs valgrind)
set -euo pipefail
if ! command -v valgrind >/dev/null; then
  echo "bench/cost_by_service.sh needs valgrind (scripts/install-deps installs it)" >&2
  exit 1
fi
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

# The services by the functions that make them up, as callgrind names them
# (without "varnhold::" and the arguments); counts are inclusive, so a part
# "less" another subtracts the one called inside it. Every name must be a
# function of the run: one that is not there (renamed, inlined, gone) stops
# the script instead of moving its cost to the rest, so keep these lists
# with the code. "A|B" takes either, for builds from before a rename.
READ = ["PromptedInput::InputBegin", "PromptedInput::InputItemSingle",
        "PromptedInput::InputEnd"]
CONVERSION = ["ConvertSingleItem"]
ORDERING = ["OrderAmounts"]
POSTING = ["PostAmounts"]
HELD = ["TemplatePrinter::BeginOtherConstant", "TemplatePrinter::BeginOtherTemplate"]
LAYOUT = ["LayOutCents|MoneyLine::LayOut"]
DIGITS = ["SingleInCents"]
# The request's text is inline in the ledger's loop (PrintTextItem), so
# with the rest.
NUMBER = ["Console::PrintIntItem"]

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

missing = []

def cost(names):
    found = 0
    for name in names:
        present = [n for n in name.split("|") if "varnhold::" + n in inclusive]
        if not present:
            missing.append(name)
        found += sum(inclusive["varnhold::" + n] for n in present)
    return found

reply = cost(READ)
conversion = cost(CONVERSION)
begin = cost(HELD)
layout = cost(LAYOUT)
digits = cost(DIGITS)
posting = cost(POSTING)
parts = [
    ("the reply read, echoed and ended (InputBegin..InputEnd, less conversion)",
     reply - conversion),
    ("the reply's conversion to a Single", conversion),
    ("the ordering (OrderAmounts)", cost(ORDERING)),
    ("the posting loop and its lines to the Console (PostAmounts less the next three)",
     max(posting - begin - layout - digits, 0)),
    ("a money field's hundredths (SingleInCents)", digits),
    ("a money field's layout from them (LayOutCents)", layout),
    ("another template taken up (BeginOtherConstant, BeginOtherTemplate)", begin),
    ("the entry number (PrintIntItem)", cost(NUMBER)),
]
if missing:
    sys.exit("cost_by_service.sh: not a function of this run (renamed, inlined or gone?): "
             + ", ".join(missing) + "; bring the lists at the top of its Python part up to date")
named = sum(c for _, c in parts)
parts.append(("the rest (the ledger's loop with the request's text, start, end)",
              total - named))
print(f"instructions per amount, {amounts} typed amounts, built without LTO:")
for label, c in parts:
    print(f"  {c / amounts:7.0f}  {100 * c / total:5.1f}%  {label}")
print(f"  {total / amounts:7.0f}  100.0%  in all")
PY
