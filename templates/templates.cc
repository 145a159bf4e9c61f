#include "templates/templates.h"

#include <algorithm>

#include "runtime/error.h"

namespace varnhold {

TemplatePrinter::TemplatePrinter(Console& console, TextSpace& space,
                                 const Arithmetic& arithmetic)
    : console_(console), space_(space), arithmetic_(arithmetic),
      picture_(space) {}

void TemplatePrinter::BeginTemplate(TextOperand picture) {
  if (!std::ranges::equal(picture.Bytes(), picture_.Bytes())) scanned_count_ = 0;
  TextAssign(space_, std::move(picture), picture_);
  console_.SetFormattedOutput(true);
  field_pending_ = false;
  RestartScan();
}

const TemplateToken& TemplatePrinter::NextToken() {
  if (token_index_ < scanned_count_) {
    const ScannedToken& scanned = scanned_[token_index_++];
    position_ = scanned.next_position;
    return scanned.token;
  }
  token_ = NextTemplateToken(picture_.Bytes(), position_);
  if (token_index_ == scanned_count_ && scanned_count_ < kScannedTokenCount) {
    scanned_[scanned_count_++] = {token_, position_};
  }
  ++token_index_;
  return token_;
}

void TemplatePrinter::ScanToField() {
  for (;;) {
    const TemplateToken& token = NextToken();
    switch (token.kind) {
      case TemplateToken::Kind::kEnd:
        return;
      case TemplateToken::Kind::kLiteral:
        console_.PutBytes(picture_.Bytes().subspan(token.start, token.length));
        break;
      case TemplateToken::Kind::kField:
        field_ = token.field;
        field_pending_ = true;
        return;
    }
  }
}

const TemplateField& TemplatePrinter::FieldForValue() {
  if (!field_pending_) {
    if (picture_.Length() == 0) RaiseError(error::kIllegalFunctionCall);
    RestartScan();
    ScanToField();
    if (!field_pending_) RaiseError(error::kIllegalFunctionCall);
  }
  return field_;
}

void TemplatePrinter::Finish(ItemEnd end) {
  field_pending_ = false;
  ScanToField();
  if (end == ItemEnd::kEndLine) console_.EndStatement(end);
}

void TemplatePrinter::PrintNumber(const DecimalDigits& digits,
                                  char exponent_letter, ItemEnd end) {
  const TemplateField& field = FieldForValue();
  if (field.kind != FieldKind::kNumeric) RaiseError(error::kTypeMismatch);
  if (field.Width() > TemplateField::kMaxWidth) {
    RaiseError(error::kIllegalFunctionCall);
  }
  char text[kLayoutBufferSize];
  const size_t length = LayoutNumber(field, digits, exponent_letter, text);
  console_.PutBytes({reinterpret_cast<const uint8_t*>(text), length});
  Finish(end);
}

void TemplatePrinter::PrintTemplatedItem(float value, ItemEnd end) {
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
