#include "templates/templates.h"

#include <algorithm>
#include <cstring>
#include <optional>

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
  if (PrintMoneyLine(value, end)) return;
  PrintNumber(SingleDecimalDigits(arithmetic_, value), 'E', end);
}

// The ledger's every line: a money field with two decimals takes the
// amount's cents from its bits when it is below 2^23 (the same characters
// as from its sixteen digits), and the literals before the field, the amount
// and the literals after it go to the Console in one piece, as they would
// in three. False, with nothing printed and the scan where it was, when any
// of that does not hold; the value then takes the general way, which also
// raises the errors of a template that has no such field.
bool TemplatePrinter::PrintMoneyLine(float value, ItemEnd end) {
  char line[kMoneyLineSize];
  size_t length = 0;
  const TextBytes picture = picture_.Bytes();
  // The literals from token t on into the line; gives the index of the
  // field they stop at, the token count at the end, or nothing when they
  // do not fit.
  auto literals = [&](size_t t) -> std::optional<size_t> {
    for (; t < tokens_.size(); ++t) {
      const TemplateToken& token = tokens_[t];
      if (token.kind == TemplateToken::Kind::kField) return t;
      if (token.length > sizeof line - length) return std::nullopt;
      std::memcpy(line + length, picture.data() + token.start, token.length);
      length += token.length;
    }
    return t;
  };
  // A pending field is the token just before the scan position.
  const std::optional<size_t> field_index =
      pending_ != nullptr ? std::optional<size_t>(next_token_ - 1) : literals(0);
  if (!field_index || *field_index == tokens_.size()) return false;
  const TemplateField& field = tokens_[*field_index].field;
  if (field.kind != FieldKind::kNumeric || field.Width() > TemplateField::kMaxWidth ||
      !field.has_point || field.fraction_digits != 2 ||
      sizeof line - length < kLayoutBufferSize) {
    return false;
  }
  const std::optional<Cents> cents = SingleInCents(value);
  if (!cents) return false;
  char text[kLayoutBufferSize];
  const size_t laid_out = LayoutCents(field, *cents, text);
  if (laid_out == 0) return false;
  std::memcpy(line + length, text, laid_out);
  length += laid_out;
  const std::optional<size_t> next_field = literals(*field_index + 1);
  if (!next_field) return false;

  console_.PutBytes({reinterpret_cast<const uint8_t*>(line), length});
  // The scan stands where Finish leaves it: past the next field, which is
  // pending, or at the end.
  next_token_ = std::min(*next_field + 1, tokens_.size());
  pending_ = *next_field < tokens_.size() ? &tokens_[*next_field].field : nullptr;
  if (end == ItemEnd::kEndLine) console_.EndStatement(end);
  return true;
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
