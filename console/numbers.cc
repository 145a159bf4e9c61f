#include "console/numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/error.h"

namespace varnhold {

namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

// A plain decimal scan: sign, digits, point, exponent.
ScanReport ScanNumber(const Arithmetic&, const uint8_t* text, size_t length,
                      Radix) {
  ScanReport report;
  std::string number;
  size_t i = 0;
  if (i < length && (text[i] == '+' || text[i] == '-')) number += char(text[i++]);
  bool digits = false;
  while (i < length && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) {
    digits = digits || text[i] != '.';
    number += char(text[i++]);
  }
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    number += 'e';
    ++i;
    if (i < length && (text[i] == '+' || text[i] == '-')) number += char(text[i++]);
    while (i < length && text[i] >= '0' && text[i] <= '9') number += char(text[i++]);
  }
  report.StopPosition = i;
  report.Value = digits ? std::strtod(number.c_str(), nullptr) : 0.0;
  report.OverflowFlag = std::isinf(report.Value);
  return report;
}

NumericValue ConvertNumericItem(const Arithmetic& arithmetic, ItemType type,
                                const uint8_t* line, size_t length,
                                size_t& position) {
  while (position < length && IsBlank(line[position])) ++position;
  ScanReport report = ScanNumber(arithmetic, line + position, length - position,
                                 Radix::kDecimal);
  position += report.StopPosition;
  while (position < length && IsBlank(line[position])) ++position;
  if (report.OverflowFlag) RaiseError(error::kOverflow);
  NumericValue value;
  value.type = type;
  switch (type) {
    case ItemType::kSingle: {
      float single = static_cast<float>(report.Value);
      if (std::isinf(single)) RaiseError(error::kOverflow);
      value.single = single;
      break;
    }
    case ItemType::kDouble:
      value.dbl = report.Value;
      break;
    case ItemType::kInt16: {
      double rounded = std::nearbyint(report.Value);
      if (rounded < -32768 || rounded > 32767) RaiseError(error::kOverflow);
      value.int16 = static_cast<int16_t>(rounded);
      break;
    }
    case ItemType::kInt32:
    default: {
      double rounded = std::nearbyint(report.Value);
      if (rounded < -2147483648.0 || rounded > 2147483647.0) {
        RaiseError(error::kOverflow);
      }
      value.int32 = static_cast<int32_t>(rounded);
      break;
    }
  }
  return value;
}

}  // namespace varnhold
