// Fuzz target for the picture-template printer: any template and any
// values. It checks
//   - that the hardware and the software arithmetic print the same bytes and
//     raise the same error at the same place;
//   - that the layout writes only into its 34-byte buffer and the template
//     parse reads only the template (both are given buffers of exactly their
//     size on the heap, where the address sanitizer sees a byte past them);
//   - that the digits of a Single or Double are its 16 correctly rounded
//     significant digits within one unit of the last, as the C library
//     prints them, with no trailing zero;
//   - that a number which fits a fixed field takes exactly the field's width;
//   - that a Single laid out from its hundredths (the money fields' digit
//     source) gives the characters its digits give, in any field it takes.
//
// Input: byte 0 chooses the values (bits 0-1: how many, 1 to 3; bits 2-7:
// the kinds, two bits a value: Single, Double, 16-bit or 32-bit integer, or a
// text), then 8 bytes for each value (a text takes its length from the
// first); the rest is the template, at most 64 bytes.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "numbers/arithmetic.h"
#include "numbers/decimal_digits.h"
#include "runtime/error.h"
#include "templates/template_field.h"
#include "templates/templates.h"
#include "tests/machine_rig.h"
#include "text/text_value.h"

namespace varnhold {
namespace {

using Value = std::variant<float, double, int16_t, int32_t, std::string>;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "templates fuzzer: %s\n", what);
  std::abort();
}

struct Printed {
  std::string bytes;
  std::optional<RuntimeErrorCode> error;
};

Printed Print(ArithmeticPath path, std::string_view picture, const std::vector<Value>& values) {
  testing::MachineRig machine({.input_redirected = true, .output_redirected = true, .path = path});
  FakePlatform& platform = machine.platform;
  platform.text_space_room = 4096;
  TemplatePrinter& printer = machine.templates();
  Printed printed;
  try {
    printer.BeginTemplate(TextConstant(picture));
    for (size_t i = 0; i < values.size(); ++i) {
      const ItemEnd end = i + 1 == values.size() ? ItemEnd::kEndLine : ItemEnd::kKeepPosition;
      std::visit(
          [&](const auto& value) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
              printer.PrintTemplatedItem(TextConstant(std::string_view(value)), end);
            } else {
              printer.PrintTemplatedItem(value, end);
            }
          },
          values[i]);
    }
  } catch (const RuntimeError& raised) {
    printed.error = raised.code;
  }
  platform.StandardOutput().Flush();
  printed.bytes = platform.Output();
  return printed;
}

// The digits as a 16-digit significand m (10^15 <= m < 10^16) and the power
// of ten of its last digit.
struct Scaled {
  int64_t significand;
  int exponent;
};

Scaled FromDigits(const DecimalDigits& d) {
  int64_t m = 0;
  for (int i = 0; i < d.count; ++i) m = m * 10 + (d.digits[i] - '0');
  int exponent = d.exponent;
  for (int i = d.count; i < 16; ++i) {
    m *= 10;
    --exponent;
  }
  return {m, exponent};
}

Scaled FromLibrary(double magnitude) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15e", magnitude);  // d.ddddddddddddddde[+-]x
  int64_t m = text[0] - '0';
  for (int i = 2; i < 17; ++i) m = m * 10 + (text[i] - '0');
  return {m, std::atoi(text + 18) - 15};
}

void CheckDigits(const DecimalDigits& d, double value) {
  if (d.count < 1 || d.count > 16) Fail("digit count");
  for (int i = 0; i < d.count; ++i) {
    if (d.digits[i] < '0' || d.digits[i] > '9') Fail("a digit that is not one");
  }
  if (value == 0) {
    if (d.count != 1 || d.digits[0] != '0' || d.exponent != 0 || d.sign != ' ') Fail("zero");
    return;
  }
  if (d.digits[0] == '0' || d.digits[d.count - 1] == '0') Fail("a leading or trailing zero");
  if (d.sign != (value < 0 ? '-' : ' ')) Fail("sign");
  const Scaled ours = FromDigits(d);
  const Scaled library = FromLibrary(std::fabs(value));
  constexpr int64_t kTop = 10'000'000'000'000'000;
  bool close = false;
  if (ours.exponent == library.exponent) {
    close = std::llabs(ours.significand - library.significand) <= 1;
  } else if (ours.exponent == library.exponent + 1) {  // ours rounded up into a new digit
    close = ours.significand == kTop / 10 && library.significand >= kTop - 1;
  } else if (library.exponent == ours.exponent + 1) {
    close = library.significand == kTop / 10 && ours.significand >= kTop - 1;
  }
  if (!close) {
    std::fprintf(stderr, "%.17g: digits %.*s e%d\n", value, d.count, d.digits, d.exponent);
    Fail("digits not those of the value");
  }
}

// The layout alone, on every numeric field of the template, in a room of
// exactly its size; for a Single, also from its hundredths in the fields
// of two decimals (the money fields' digit source), which must give the
// same characters wherever it takes the value.
void CheckLayouts(std::string_view picture, const DecimalDigits& digits,
                  std::optional<float> single = std::nullopt) {
  const std::unique_ptr<uint8_t[]> bytes(new uint8_t[picture.size()]);
  std::memcpy(bytes.get(), picture.data(), picture.size());
  const std::span<const uint8_t> template_bytes(bytes.get(), picture.size());
  std::vector<TemplateToken> tokens;
  ParseTemplate(template_bytes, tokens);
  for (const TemplateToken& token : tokens) {
    if (token.kind == TemplateToken::Kind::kLiteral && size_t{token.start} + token.length > picture.size()) {
      Fail("a literal outside the template");
    }
    if (token.kind != TemplateToken::Kind::kField || token.field.kind != FieldKind::kNumeric) continue;
    const TemplateField& field = token.field;
    if (field.Width() > TemplateField::kMaxWidth) continue;
    // The room on the heap, so that a write outside it is caught.
    auto* room = reinterpret_cast<char(*)[kNumberRoom]>(new char[kNumberRoom]);
    const std::unique_ptr<char[]> owner(*room);
    const std::string_view number = LayOutNumber(field, digits, 'E', *room);
    if (number.data() < *room + kLiteralRoom ||
        number.data() + number.size() > *room + kNumberRoom - kLiteralRoom) {
      Fail("a number outside its room, or in its literal rooms");
    }
    const size_t length = number.size();
    const bool overflowed = length > 0 && number[0] == '%';
    if (field.exponent_digits == 0 && !overflowed &&
        length != static_cast<size_t>(field.Width()) + (field.trailing_sign ? 1 : 0)) {
      std::fprintf(stderr, "'%.*s' in a field of %d\n", static_cast<int>(length), number.data(),
                   field.Width());
      Fail("a number that fits does not fill its field");
    }
    if (!single || !field.in_hundredths) continue;
    const std::optional<Cents> cents = SingleInCents(*single);
    if (!cents) continue;
    char cents_room[kNumberRoom];
    const std::string_view laid_out = LayOutCents(field, *cents, cents_room);
    if (!laid_out.empty() && laid_out != number) {
      std::fprintf(stderr, "%.9g: '%.*s' from hundredths, '%.*s' from digits\n",
                   static_cast<double>(*single), static_cast<int>(laid_out.size()),
                   laid_out.data(), static_cast<int>(length), number.data());
      Fail("the hundredths lay out other characters than the digits");
    }
  }
}

bool SameDigits(const DecimalDigits& a, const DecimalDigits& b) {
  return a.sign == b.sign && a.count == b.count && a.exponent == b.exponent &&
         std::memcmp(a.digits, b.digits, a.count) == 0;
}

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace
}  // namespace varnhold

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace varnhold;
  if (size < 1) return 0;
  const size_t count = 1 + (data[0] & 3) % 3;
  if (size < 1 + 8 * count) return 0;
  std::vector<Value> values;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = data + 1 + 8 * i;
    const uint64_t bits = Load64(p);
    switch ((data[0] >> (2 + 2 * i)) & 3) {
      case 0:
        values.emplace_back(std::bit_cast<float>(static_cast<uint32_t>(bits)));
        break;
      case 1:
        values.emplace_back(std::bit_cast<double>(bits));
        break;
      case 2:
        if (p[7] & 1) {
          values.emplace_back(static_cast<int16_t>(bits));
        } else {
          values.emplace_back(static_cast<int32_t>(bits));
        }
        break;
      default:
        values.emplace_back(std::string(reinterpret_cast<const char*>(p + 1), p[0] % 8));
        break;
    }
  }
  const size_t start = 1 + 8 * count;
  const std::string_view picture(reinterpret_cast<const char*>(data + start), std::min<size_t>(size - start, 64));

  const Printed hardware = Print(ArithmeticPath::kHardware, picture, values);
  const Printed software = Print(ArithmeticPath::kSoftware, picture, values);
  if (hardware.bytes != software.bytes || hardware.error != software.error) {
    std::fprintf(stderr, "hardware '%s' (%d) software '%s' (%d)\n", hardware.bytes.c_str(),
                 hardware.error.value_or(0), software.bytes.c_str(), software.error.value_or(0));
    Fail("the two paths print differently");
  }

  for (const Value& value : values) {
    // Infinities and NaNs never reach a template (arithmetic stops first).
    DecimalDigits digits;
    std::optional<float> single;
    if (const float* f = std::get_if<float>(&value)) {
      if (!std::isfinite(*f)) continue;
      digits = SingleDecimalDigits(Arithmetic(ArithmeticPath::kHardware), *f);
      const DecimalDigits soft = SingleDecimalDigits(Arithmetic(ArithmeticPath::kSoftware), *f);
      if (!SameDigits(digits, soft)) Fail("Single digits differ between the paths");
      CheckDigits(digits, *f);
      single = *f;
    } else if (const double* d = std::get_if<double>(&value)) {
      if (!std::isfinite(*d)) continue;
      digits = DoubleDecimalDigits(Arithmetic(ArithmeticPath::kHardware), *d);
      const DecimalDigits soft = DoubleDecimalDigits(Arithmetic(ArithmeticPath::kSoftware), *d);
      if (!SameDigits(digits, soft)) Fail("Double digits differ between the paths");
      CheckDigits(digits, *d);
    } else if (const int16_t* s = std::get_if<int16_t>(&value)) {
      digits = IntegerDecimalDigits(*s);
    } else if (const int32_t* l = std::get_if<int32_t>(&value)) {
      digits = IntegerDecimalDigits(*l);
    } else {
      continue;
    }
    CheckLayouts(picture, digits, single);
  }
  return 0;
}
