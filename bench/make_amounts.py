#!/usr/bin/env python3
"""Writes a redirected session of a million amounts for the benchmarks and
the output comparisons.

  make_amounts.py [--seed N] [--mix typed|wide|ties|rough] [--count N] FILE

The session is a starting balance, then cycles of amounts, each ended by a
zero, and a continue reply after each; the last reply is N.

  typed  two-decimal amounts below 1,000 in either direction, 99 a cycle:
         what a person types
  wide   amounts from thousandths to beyond the money field (the "%" form),
         zero to four decimals, exponents, cycles of 1 to 100 amounts (a
         100th amount ends a cycle without a zero)
  ties   amounts a Single holds exactly whose cents end in a half (x.125,
         x.375, ...), with the neighbours on either side, at 2^23 and
         above, and tiny ones such as -0.004 that show as zero
  rough  typed amounts with refused replies (words, "1,5", "12%"), blanks
         around and inside them, empty continue replies and lower-case n
         that does not end (nY)
"""
import argparse
import random
import struct


def single(x):
    """x rounded to the nearest Single, as Python's float."""
    return struct.unpack("f", struct.pack("f", x))[0]


def typed(rng):
    v = 0
    while v == 0:
        v = rng.randint(-99999, 99999)
    return f"{v / 100:.2f}"


def wide(rng):
    kind = rng.random()
    sign = rng.choice(["", "-"])
    if kind < 0.1:
        return f"{sign}{rng.randint(1, 9)}E{rng.randint(-3, 9)}"
    magnitude = 10 ** rng.uniform(-3, 10)
    decimals = rng.randint(0, 4)
    text = f"{magnitude:.{decimals}f}"
    if float(text) == 0:
        text = "0.01"
    return sign + text


def ties(rng):
    kind = rng.random()
    sign = rng.choice(["", "-"])
    if kind < 0.5:
        # m/8 with m odd: the cents end in exactly a half.
        m = rng.randrange(1, 8 * 10**rng.randint(1, 7), 2)
        v = m / 8
    elif kind < 0.7:
        # The Single neighbours of such a tie.
        v = single(rng.randrange(1, 8 * 10**6, 2) / 8)
        bits = struct.unpack("I", struct.pack("f", v))[0]
        bits += rng.choice([-1, 1])
        v = struct.unpack("f", struct.pack("I", bits))[0]
        return sign + repr(v)
    elif kind < 0.85:
        # At and above 2^23, where a Single has no fraction left.
        v = 2**23 + rng.choice([-1.5, -0.5, 0, 0.5, 1, 3]) * rng.choice([1, 2, 4])
        v *= rng.choice([1, 1, 2, 16, 100])
    elif kind < 0.95:
        return sign + rng.choice(["0.004", "0.005", "0.0049", "0.006", "0.015",
                                  "0.025", "0.995", "9.995", "0.125"])
    else:
        return sign + f"{rng.uniform(1e8, 1e10):.2f}"
    return sign + repr(v)


def rough(rng):
    kind = rng.random()
    if kind < 0.05:
        return " " + typed(rng) + " "
    if kind < 0.08:
        text = typed(rng)
        return text[:1] + " " + text[1:]
    return typed(rng)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--mix", default="typed",
                        choices=["typed", "wide", "ties", "rough"])
    parser.add_argument("--count", type=int, default=1_000_000)
    parser.add_argument("file")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    make = {"typed": typed, "wide": wide, "ties": ties, "rough": rough}[args.mix]

    lines = ["1000"]
    left = args.count
    while left:
        if args.mix == "typed":
            n = 99
        else:
            n = rng.choice([rng.randint(1, 100), 99, 100])
        n = min(n, left)
        left -= n
        for _ in range(n):
            text = make(rng)
            lines.append(text)
            if args.mix == "rough" and rng.random() < 0.05:
                # A refused reply is asked for again: the next line is its
                # replacement, which must not be zero.
                lines[-1] = rng.choice(["abc", "1,5", "12%", "--3", "1e",
                                        "1.2.3", "$4", "1 2 3x"])
                lines.append(typed(rng))
        if n < 100:
            lines.append(rng.choice(["0", "", "0.00"]) if args.mix != "typed" else "0")
        if left:
            lines.append(rng.choice(["y", "", "Y", "nY", " yes"])
                         if args.mix == "rough" else "y")
        else:
            lines.append(" n " if args.mix == "rough" else "N")
    with open(args.file, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
