// The powers of ten of the number scan and of the decimal digits, as exact
// constants: each entry is the power of ten rounded once to the extended
// format (nearest, ties to even). scripts/powers_of_ten.py writes the table
// from exact integers, and powers_of_ten_test.cc checks every entry the same
// way; nothing here is computed by repeated multiplication.
//
// The entries: 10^1 to 10^7, 10^8 to 10^56 in steps of 8, 10^64 to 10^256 in
// steps of 64, the same with negative exponents, and 10^-320.
#ifndef VARNHOLD_CONSOLE_POWERS_OF_TEN_H_
#define VARNHOLD_CONSOLE_POWERS_OF_TEN_H_

#include <cstdint>
#include <span>

#include "console/arithmetic.h"
#include "console/extended.h"

namespace varnhold {

struct PowerOfTenEntry {
  int16_t power;
  uint64_t significand;
  uint16_t sign_exponent;

  Extended Value() const { return {significand, sign_exponent}; }
};

// Every entry, for the check of the table.
std::span<const PowerOfTenEntry> PowerOfTenTable();

// The table entry for 10^power. REQUIRES: the table has it.
Extended PowerOfTen(int power);

// value x 10^power, one multiplication per non-zero octal digit of |power|,
// lowest first: with |power| = d0 + 8 d1 + 64 d2, by the entries 10^(d0),
// 10^(8 d1), 10^(64 d2) (or their reciprocal entries for a negative power),
// each product rounded to the extended format. Beyond the table (a positive
// power with d2 = 5) the last factor is taken as 10^256 and then 10^64.
// REQUIRES: -383 <= power <= 383.
Extended MultiplyByPowerOfTen(ArithmeticPath path, Extended value, int power);

}  // namespace varnhold

#endif  // VARNHOLD_CONSOLE_POWERS_OF_TEN_H_
