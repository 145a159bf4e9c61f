#include "templates/templates.h"

#include <algorithm>

#include "runtime/error.h"

namespace varnhold {

TemplatePrinter::TemplatePrinter(Console& console, TextSpace& space,
                                 const Arithmetic& arithmetic)
    : console_(console), space_(space), arithmetic_(arithmetic),
      picture_(space) {}

void TemplatePrinter::BeginTemplate(TextOperand picture) {
  // The statements of a loop give the same template again and again: a
  // copy of the same bytes is the copy already held, with the same tokens,
  // so only other bytes are copied and parsed. (A temporary given here is
  // released as `picture` goes, copied or not.)
  if (!std::ranges::equal(picture.Bytes(), picture_.Bytes())) {
    TextAssign(space_, std::move(picture), picture_);
    ParseTemplate(picture_.Bytes(), tokens_);
  }
  pending_ = nullptr;
  next_token_ = 0;
}

void TemplatePrinter::ScanToField() {
  while (next_token_ < tokens_.size()) {
    const TemplateToken& token = tokens_[next_token_++];
    if (token.kind == TemplateToken::Kind::kField) {
      pending_ = &token.field;
      return;
    }
    console_.PutBytes(picture_.Bytes().subspan(token.start, token.length));
  }
}

const TemplateField& TemplatePrinter::FieldForValue() {
  if (pending_ == nullptr) {
    if (tokens_.empty()) RaiseError(error::kIllegalFunctionCall);
    next_token_ = 0;
    ScanToField();
    if (pending_ == nullptr) RaiseError(error::kIllegalFunctionCall);
  }
  return *pending_;
}

void TemplatePrinter::Finish(ItemEnd end) {
  pending_ = nullptr;
  ScanToField();
  if (end == ItemEnd::kEndLine) console_.EndStatement(end);
}

const TemplateField& TemplatePrinter::NumericField() {
  const TemplateField& field = FieldForValue();
  if (field.kind != FieldKind::kNumeric) RaiseError(error::kTypeMismatch);
  if (field.Width() > TemplateField::kMaxWidth) {
    RaiseError(error::kIllegalFunctionCall);
  }
  return field;
}

void TemplatePrinter::PrintLaidOut(const char* text, size_t length, ItemEnd end) {
  console_.PutBytes({reinterpret_cast<const uint8_t*>(text), length});
  Finish(end);
}

void TemplatePrinter::PrintNumber(const DecimalDigits& digits,
                                  char exponent_letter, ItemEnd end) {
  const TemplateField& field = NumericField();
  char text[kLayoutBufferSize];
  PrintLaidOut(text, LayoutNumber(field, digits, exponent_letter, text), end);
}

void TemplatePrinter::PrintTemplatedItem(float value, ItemEnd end) {
  // A money field with two decimals, the ledger's every line, takes the
  // amount's cents from its bits when it is below 2^23: the same
  // characters without the sixteen digits.
  const TemplateField& field = NumericField();
  if (field.has_point && field.fraction_digits == 2) {
    if (const std::optional<DecimalDigits> cents = SingleDecimalDigitsInCents(value)) {
      char text[kLayoutBufferSize];
      if (const size_t length = LayoutRoundedNumber(field, *cents, text)) {
        PrintLaidOut(text, length, end);
        return;
      }
    }
  }
  PrintNumber(SingleDecimalDigits(arithmetic_, value), 'E', end);
}
void TemplatePrinter::PrintTemplatedItem(double value, ItemEnd end) {
  PrintNumber(DoubleDecimalDigits(arithmetic_, value), 'D', end);
}
void TemplatePrinter::PrintTemplatedItem(int16_t value, ItemEnd end) {
  PrintNumber(IntegerDecimalDigits(value), 'E', end);
}
void TemplatePrinter::PrintTemplatedItem(int32_t value, ItemEnd end) {
  PrintNumber(IntegerDecimalDigits(value), 'E', end);
}

void TemplatePrinter::PrintTemplatedItem(TextOperand value, ItemEnd end) {
  const TemplateField& field = FieldForValue();
  if (field.kind != FieldKind::kString) RaiseError(error::kTypeMismatch);
  const TextBytes text = value.Bytes();
  if (field.whole_text) {
    console_.PutBytes(text);
  } else {
    const size_t shown = std::min<size_t>(text.size(), field.string_length);
    console_.PutBytes(text.first(shown));
    for (size_t i = shown; i < field.string_length; ++i) console_.PutChar(' ');
  }
  Finish(end);
}

}  // namespace varnhold
