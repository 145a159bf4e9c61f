#!/usr/bin/env python3
"""Prints the table of powers of ten in the extended format.

Each entry is 10^n rounded to nearest (ties to even) to a 64-bit significand
with an explicit leading bit, written as the significand and the 16-bit
sign/exponent field (bias 16383). The work is done on exact integers, so the
output does not depend on any floating-point hardware. The same check is a
unit test of the table (numbers/powers_of_ten_test.cc).
"""

BIAS = 16383


def round_to_extended(numerator, denominator):
    """The positive rational numerator/denominator rounded to 64 bits."""
    # Find e with 2^63 <= value / 2^e < 2^64.
    e = numerator.bit_length() - denominator.bit_length() - 64
    while True:
        if e >= 0:
            num, den = numerator, denominator << e
        else:
            num, den = numerator << -e, denominator
        q, r = divmod(num, den)
        if q >= 1 << 64:
            e += 1
        elif q < 1 << 63:
            e -= 1
        else:
            break
    if 2 * r > den or (2 * r == den and q & 1):
        q += 1
        if q == 1 << 64:
            q >>= 1
            e += 1
    # value = q * 2^e; the leading bit of q has weight 2^(e + 63).
    return q, e + 63 + BIAS


def powers():
    exponents = list(range(1, 8)) + list(range(8, 57, 8)) + [64, 128, 192, 256]
    for n in exponents:
        yield n, round_to_extended(10 ** n, 1)
    for n in exponents + [320]:
        yield -n, round_to_extended(1, 10 ** n)


if __name__ == "__main__":
    for n, (significand, biased) in powers():
        print(f"    {{{n}, 0x{significand:016X}u, 0x{biased:04X}}},  // 10^{n}")
