/*
 * Prints values under a stored picture: BeginTemplate keeps the picture and switches the console
 * to formatted output, and each numeric item then writes the picture's leading text and the amount
 * right-aligned in the rest. The integer and float forms widen to double and share that one
 * layout, while a text item goes out as its own bytes. BeginTemplate must come first, since
 * numeric items read the stored picture.
 */
#include "console/templates.h"

#include <cstdio>
#include <string_view>

#include "runtime/error.h"

namespace varnhold {

TemplatePrinter::TemplatePrinter(Console& console, TextSpace& space,
                                 const Arithmetic& arithmetic)
    : console_(console), space_(space), arithmetic_(arithmetic),
      picture_(space) {}

void TemplatePrinter::BeginTemplate(TextOperand picture) {
  TextAssign(space_, std::move(picture), picture_);
  console_.SetFormattedOutput(true);
}

// A first, simple layout: the literal text before the field, then the value
// with two decimals right-aligned in the field's width.
void TemplatePrinter::PrintTemplatedItem(double value, ItemEnd end) {
  TextBytes bytes = picture_.Bytes();
  std::string_view picture(reinterpret_cast<const char*>(bytes.data()),
                           bytes.size());
  // In "CREDIT: $$###,###.##" the field starts at index 8 and is 12 wide, so $67.09, six
  // characters, gets six blanks before it.
  size_t field = picture.find_first_of("$#");
  // Raised before any byte goes out, so a picture without a field prints nothing.
  if (field == std::string_view::npos) RaiseError(error::kIllegalFunctionCall);
  console_.PutBytes(bytes.first(field));
  char text[64];
  int length = std::snprintf(text, sizeof text, "%*s",
                             static_cast<int>(picture.size() - field), "");
  char number[48];
  // The sign is split off so that it precedes the dollar sign: -5 gives -$5.00.
  std::snprintf(number, sizeof number, "%s$%.2f", value < 0 ? "-" : "",
                value < 0 ? -value : value);
  std::string_view digits(number);
  if (digits.size() >= static_cast<size_t>(length)) {
    console_.PutBytes({reinterpret_cast<const uint8_t*>(number), digits.size()});
  } else {
    console_.PutBytes({reinterpret_cast<const uint8_t*>(text),
                       static_cast<size_t>(length) - digits.size()});
    console_.PutBytes({reinterpret_cast<const uint8_t*>(number), digits.size()});
  }
  console_.EndStatement(end);
}

void TemplatePrinter::PrintTemplatedItem(float value, ItemEnd end) {
  PrintTemplatedItem(static_cast<double>(value), end);
}
void TemplatePrinter::PrintTemplatedItem(int16_t value, ItemEnd end) {
  PrintTemplatedItem(static_cast<double>(value), end);
}
void TemplatePrinter::PrintTemplatedItem(int32_t value, ItemEnd end) {
  PrintTemplatedItem(static_cast<double>(value), end);
}
void TemplatePrinter::PrintTemplatedItem(TextOperand value, ItemEnd end) {
  console_.PutBytes(value.Bytes());
  console_.EndStatement(end);
}

}  // namespace varnhold
